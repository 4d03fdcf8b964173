#pragma once
// The sieve's bits of a narrow range, kept from its count for its listings, so that the range is
// sieved once and its count is a count of bits.
// Run time: O(n log log n) for n numbers, once / Memory: n / 30 bytes, never more than kept_bytes_limit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

/// Whether the bits of [low, high] (7 <= low <= high) fit in kept_bytes_limit. O(1).
bool fits_kept(std::int64_t low, std::int64_t high);

/// Sieves [low, high] (7 <= low <= high, fits_kept), its blocks shared by the `workers`, and
/// keeps its bits. O(n log log n) for n numbers.
KeptSieve keep_sieve(std::int64_t low, std::int64_t high, unsigned workers);

/// Whether `kept` holds the bits of [low, high]. O(1), as are the three below.
bool holds(const KeptSieve& kept, std::int64_t low, std::int64_t high);

/// How many blocks the kept bits hold.
std::size_t kept_blocks(const KeptSieve& kept);

/// The bits of block `block`, as whole 64-bit words, and the sieve byte where they start.
std::span<const std::uint8_t> kept_block(const KeptSieve& kept, std::size_t block);
std::uint64_t kept_block_first_byte(const KeptSieve& kept, std::size_t block);

}  // namespace sosu::engine
