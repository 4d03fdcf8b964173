#pragma once
// The prime lines of a listing, "%d" and a line end each, made for speed: a listing can run to
// a hundred million lines.

#include <cstddef>
#include <span>

namespace sosu::primes {

/// The most bytes one line takes: ten digits and CR LF.
inline constexpr std::size_t longest_line = 12;

/// Room that format_lines may write past its last line.
inline constexpr std::size_t format_slack = 8;

/// Writes each of `primes` (ascending, none negative) as decimal digits and CR LF from `out`
/// on, and gives the end of what it wrote. `out` must have room for
/// longest_line * primes.size() + format_slack bytes.
char* format_lines(std::span<const int> primes, char* out);

}  // namespace sosu::primes
