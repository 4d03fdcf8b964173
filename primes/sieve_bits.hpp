#pragma once
// The primes that a sieved block holds: one bit for each number coprime to 30, set where the
// number is prime.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sosu::primes {

/// How many primes `bits` holds; its size is a multiple of eight.
std::size_t count_bits(std::span<const std::uint8_t> bits);

/// Writes the primes of `bits`, whose first byte is sieve byte `first_byte`, ascending from
/// `out` on: exactly `count` of them, and nothing past them.
void extract(std::span<const std::uint8_t> bits, std::uint64_t first_byte, int* out, std::size_t count);

}  // namespace sosu::primes
