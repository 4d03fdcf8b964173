#pragma once
// A range's sieve bits, block by block, where its listing takes them from: the bits its count
// kept, for a narrow range, or each block sieved when it is asked for. The listing asks for
// block after block in the same way, wherever the bits come from.
// Run time: O(sqrt(y)) to plan; a block O(1) from kept bits, else its sieve's / Memory:
// O(sqrt(y) / log y) primes, and the kept bits, at most kept_bytes_limit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/segment_sieve.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {

/// The most sieve bytes a count keeps: 2 MiB, the bits of about 6 * 10^7 numbers, which the
/// listing then formats without sieving again.
inline constexpr std::size_t kept_bytes_limit = std::size_t{2} << 20;

struct RangeBits {
    WheelSplit split;                 ///< the range [x, y]; 2, 3 and 5 have no bits
    SieveRange sieve;                 ///< its part on the wheel, [max(x, 7), y], in blocks
    std::vector<std::uint8_t> kept;   ///< every block's bits, when they were kept; else none
};

/// How many blocks of the sieve [x, y] takes: none when it has no part on the wheel. O(1).
std::size_t block_count(int x, int y);

/// The blocks of [x, y], shared by as many of `workers` lanes as it has blocks (one at least),
/// none of them sieved yet.
RangeBits plan_bits(int x, int y, unsigned workers);

/// Whether the bits of the range's part on the wheel fit in kept_bytes_limit. O(1).
bool fits_kept(const RangeBits& bits);

/// Sieves every block of the range into `bits.kept`, its lanes side by side, a worker each:
/// O(n log log n) for n numbers.
void sieve_and_keep(RangeBits& bits);

/// The bits of block `block`: the kept ones, or sieved with `sieve` into `room` as sieve_block
/// does, `room` made a block long the first time it is sieved into. Either way whole 64-bit
/// words, from the block's first byte.
std::span<const std::uint8_t> block_bits(const RangeBits& bits, std::size_t block, BlockSieve& sieve,
                                         std::vector<std::uint8_t>& room);

}  // namespace sosu::engine
