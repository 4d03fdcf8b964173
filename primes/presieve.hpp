#pragma once
// The multiples of the smallest primes repeat with a short period, so a segment starts as a
// copy of one pattern instead of being struck out prime by prime.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sosu::primes {

/// The primes whose multiples the pattern already strikes out.
inline constexpr std::uint32_t presieved_primes[] = {7, 11, 13, 17, 19};

/// Fills `segment`, whose first byte is sieve byte `first_byte`, with the candidates left
/// once the multiples of 2, 3, 5 and the presieved primes are gone (those primes included).
void presieve(std::span<std::uint8_t> segment, std::uint64_t first_byte);

}  // namespace sosu::primes
