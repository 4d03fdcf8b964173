#pragma once
// How many primes a range holds, without listing them: pi(y) - pi(x - 1) by Lucy's method for
// wide ranges, a pass of the sieve for narrow ones, whose bits are kept for the listing.
// Lucy's method is the one Lucy_Hedgehog posted in the forum of Project Euler's problem 10,
// on the odd numbers alone as Min_25 arranged it; primecount's pi_legendre counts the same
// pi(n) by Legendre's formula, and its tests check pi against known values as ours do.
// A narrow range's sieve bits are kept from its count for its listings, so that the range is
// sieved once and its count is a count of bits.
// Run time: per function below / Memory: O(sqrt(y)), and the kept bits, at most kept_bytes_limit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/two_workers.hpp"

namespace sosu::engine {

/// The most sieve bytes kept: 2 MiB, the bits of about 6 * 10^7 numbers. With the workers'
/// lines beside them, a listing stays under 6 MiB.
inline constexpr std::size_t kept_bytes_limit = std::size_t{2} << 20;

/// The bits of [low, high] (7 <= low) as sieve_block gives them, block after block; no bits when
/// none were kept.
struct KeptSieve {
    std::int64_t low = 0;
    std::int64_t high = -1;
    std::uint64_t first_byte = 0;
    std::vector<std::uint8_t> bits;
};

/// Whether `kept` holds the bits of [low, high]. O(1), as are the three below.
bool holds(const KeptSieve& kept, std::int64_t low, std::int64_t high);

/// How many blocks the kept bits hold.
std::size_t kept_blocks(const KeptSieve& kept);

/// The bits of block `block`, as whole 64-bit words, and the sieve byte where they start.
std::span<const std::uint8_t> kept_block(const KeptSieve& kept, std::size_t block);
std::uint64_t kept_block_first_byte(const KeptSieve& kept, std::size_t block);

/// The number of primes up to n, n < 2^32, by Lucy's method.
/// Run time: O(n^(3/4) / log n) / Memory: O(sqrt(n)).
std::uint32_t prime_pi(std::uint32_t n);

/// A range's count, and its sieve's bits where they were small enough to keep.
struct RangeCount {
    std::int64_t count = 0;
    KeptSieve kept;  ///< the bits of [max(x, 7), y], or none
};

/// The number of primes from x to y, both included; 0 when x > y. A range whose bits fit in
/// kept_bytes_limit is sieved and its bits kept; with 2 `workers`, the blocks of the sieve or
/// the two ends of Lucy's method are done side by side.
/// Run time: O(w log log y) for a kept width w, else that of count_primes.
RangeCount count_and_keep(int x, int y, unsigned workers = worker_count());

/// The same count by Lucy's method alone, the two ends side by side with 2 `workers`: what
/// count_and_keep does for a range too wide to keep.
/// Run time: O(y^(3/4) / log y), whatever the width.
std::int64_t count_primes(int x, int y, unsigned workers);

}  // namespace sosu::engine
