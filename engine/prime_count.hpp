#pragma once
// How many primes a range holds, without listing them: pi(y) - pi(x - 1) by Lucy's method for
// wide ranges, a pass of the sieve for narrow ones, whose bits are kept for the listing.
// Run time: O(y^(3/4) / log y) by Lucy's method, O(w log log y) by the sieve for a width w /
// Memory: O(sqrt(y)), and the kept bits, at most kept_bytes_limit.

#include <cstdint>

#include "engine/kept_sieve.hpp"

namespace sosu::engine {

/// Whether [low, high] is cheaper to count with the sieve: its cost grows with the width,
/// Lucy's with high^(3/4): the two cost the same near a width of 2^25 at high = 2^31.
bool counts_faster_by_sieve(std::int64_t low, std::int64_t high);

/// The number of primes up to n, n < 2^32, by Lucy's method.
std::uint32_t prime_pi(std::uint32_t n);

/// A range's count, and its sieve's bits where they were small enough to keep.
struct RangeCount {
    std::int64_t count = 0;
    KeptSieve kept;  ///< the bits of [max(x, 7), y], or none
};

/// The number of primes from x to y, both included; 0 when x > y. A range whose bits fit in
/// kept_bytes_limit is sieved and its bits kept; with 2 `workers`, the blocks of the sieve or
/// the two ends of Lucy's method are done side by side.
RangeCount count_and_keep(int x, int y, unsigned workers);

/// The same count, the bits not kept.
std::int64_t count_primes(int x, int y, unsigned workers);

/// The same as count_primes, always with the sieve, its blocks shared by the `workers`; also
/// the check of the counting method.
std::int64_t count_primes_by_sieve(int x, int y, unsigned workers);

}  // namespace sosu::engine
