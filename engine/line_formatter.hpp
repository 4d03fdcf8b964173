#pragma once
// The prime lines of a listing, "%d" and CR LF each, made for speed straight from the sieve's
// bits: a listing can run to a hundred million lines.
// Run time: O(words + primes); the benchmark `format` of bench/engine_benchmark.cpp measures it
// / Memory: O(1), 68 KB of tables made at compile time.

#include <cstddef>
#include <cstdint>
#include <span>

namespace sosu::engine {

/// Room that the formatters may write past their last line.
inline constexpr std::size_t format_slack = 8;

/// The room that `count` lines of numbers up to `largest` (>= 0) take, slack included. O(1).
std::size_t lines_room(std::size_t count, std::uint32_t largest);

/// Writes `n` and CR LF from `out` on and gives the end of what it wrote, in O(1); `out` must have
/// room for lines_room(1, n).
char* format_line(std::uint32_t n, char* out);

/// Writes a line for each set bit of `bits`, whose first byte is sieve byte `first_byte` (the
/// numbers 30 * first_byte + 1 to 30 * first_byte + 29), in ascending order from `out` on, and
/// gives the end of what it wrote. The size of `bits` is a multiple of eight; its numbers are
/// below 2^32 - 10^4; `out` must have room for lines_room(set bits, largest number).
/// O(words + primes): the cost of a listing beside the sieve's.
char* format_primes(std::span<const std::uint8_t> bits, std::uint64_t first_byte, char* out);

}  // namespace sosu::engine
