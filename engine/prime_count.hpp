#pragma once
// How many primes a range holds, without listing them: pi(y) - pi(x - 1) by Lucy's method for
// wide ranges, a pass of the sieve for narrow ones, whose bits are kept for the listing.
// Lucy's method is the one Lucy_Hedgehog posted in the forum of Project Euler's problem 10,
// on the odd numbers alone as Min_25 arranged it; primecount's pi_legendre counts the same
// pi(n) by Legendre's formula, and its tests check pi against known values as ours do.
// A narrow range's sieve bits are kept from its count for its listings, so that the range is
// sieved once and its count is a count of bits.
// Run time: per function below / Memory: O(sqrt(y)), and the kept bits, at most kept_bytes_limit.

#include <cstdint>
#include <optional>

#include "engine/range_bits.hpp"

namespace sosu::engine {

/// The number of primes up to n, n < 2^32, by Lucy's method.
/// Run time: O(n^(3/4) / log n) / Memory: O(sqrt(n)).
std::uint32_t prime_pi(std::uint32_t n);

/// A range's count, and its blocks for the listing, their bits kept where they were few enough.
struct RangeCount {
    std::int64_t count = 0;
    RangeBits bits;
    /// The bytes of the range's prime lines, each prime's digits and line end, where its count
    /// tells them: a range counted by Lucy's method, from pi at its two ends.
    std::optional<std::uint64_t> line_bytes;
};

/// What Lucy's method tells of a range from pi at its two ends: how many primes it holds, and
/// the bytes of their lines, each prime's digits and line end.
struct EndCount {
    std::int64_t count = 0;
    std::uint64_t line_bytes = 0;
};

/// The count and lines' bytes of `range`, which holds candidates, by Lucy's method, its two ends
/// side by side where `workers` is 2 or more.
/// Run time: O(y^(3/4) / log y), whatever the width.
EndCount count_from_ends(const WheelSplit& range, unsigned workers);

/// Whether count_and_keep counts the range of `bits` by Lucy's method: it holds candidates, too
/// many for their bits to be kept. O(1).
bool counted_from_ends(const RangeBits& bits);

/// The number of primes from x to y, both included; 0 when x > y. A range whose bits fit in
/// kept_bytes_limit is sieved and its bits kept, its blocks shared by up to `workers`; a wider
/// one is counted by Lucy's method, its two ends side by side where `workers` is 2 or more, and
/// the bytes of its prime lines reckoned from them.
/// Either way the blocks are planned for as many of `workers` as they can keep busy.
/// Run time: O(w log log y) for a kept width w, else that of count_primes.
RangeCount count_and_keep(int x, int y, unsigned workers);

/// The same for the range of `planned`, as plan_bits(x, y, workers) gave it.
RangeCount count_and_keep(RangeBits planned, unsigned workers);

/// The same count by Lucy's method alone, the two ends side by side where `workers` is 2 or
/// more: what count_and_keep does for a range too wide to keep.
/// Run time: O(y^(3/4) / log y), whatever the width.
std::int64_t count_primes(int x, int y, unsigned workers);

}  // namespace sosu::engine
