#pragma once
// The lines of a range's primes, "%d" and CR LF each, in ascending order: the whole of a listing
// but its count line, for any output. The workers of the range's plan sieve blocks and format
// pieces of them side by side, and the pieces are handed to the output strictly in order, by
// one worker at a time, while the others go on ahead.
// Run time: O(n log log n) for n numbers sieved, or O(n) from kept bits, shared by the workers;
// a line a prime / Memory: O(sqrt(high)) for the sieving primes, and, a worker, about a block of
// bits, a lane of the primes' places and two pieces of lines: under 1 MB a worker.

#include <functional>
#include <span>
#include <string_view>

#include "engine/range_bits.hpp"

namespace sosu::engine {

/// Takes the next lines of a listing, in one or more pieces of whole lines that follow one
/// another, to be written with one call where the output can; gives false when it wants no more.
using LineOutput = std::function<bool(std::span<const std::string_view> pieces)>;

/// Gives `output` a line for each prime of the range of `bits` (none when x > y), in ascending
/// order, in pieces of whole lines, until it refuses some: up to a mebibyte of them at a time,
/// the next only once the last have been taken; the lines of 2, 3 and 5 come with the first of
/// the sieve's, so that an output that waits before its first lines (for their count) waits
/// while the workers make them. As many workers as `bits` was planned for share
/// the work, one of them on this thread; one worker starts no thread. An exception in any
/// worker (std::bad_alloc, or one out of `output`) stops them all and is thrown again here;
/// nothing after the point where it arose has been given to `output`.
void write_prime_lines(const RangeBits& bits, const LineOutput& output);

}  // namespace sosu::engine
