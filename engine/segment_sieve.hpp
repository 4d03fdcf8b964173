#pragma once
// The sieve of a range, one block at a time: a segmented sieve of Eratosthenes on the wheel of
// 30, whose blocks are shared by workers in lanes: block b is sieved in lane b % lanes, whose
// primes' places move on past the other lanes' blocks between two of its own.
// Run time: O(n log log n) for n numbers / Memory: O(sqrt(high) / log(high)) primes and one block.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/sieving_prime.hpp"

namespace sosu::engine {

/// Sieve bytes in a block: 128 KiB, which stays in the second-level cache while its primes strike
/// it; the benchmark `sieve` of bench/engine_benchmark.cpp measures the choice.
inline constexpr std::size_t block_bytes = std::size_t{128} << 10;

/// A range [low, high], 7 <= low <= high <= 2^31 - 1, cut into blocks of the sieve, shared by
/// `lanes` lanes; the primes 2, 3 and 5 have no bits and are the caller's. The empty range
/// (bytes 0) has no blocks.
struct SieveRange {
    std::int64_t low = 0;
    std::int64_t high = -1;
    std::uint64_t first_byte = 0;         ///< the sieve byte of low
    std::size_t bytes = 0;                ///< sieve bytes from low's to high's
    unsigned lanes = 1;
    std::vector<std::uint32_t> primes;    ///< the primes that strike, ordered for strike()
    std::size_t small_primes = 0;         ///< how many of them, from the first, are small
    std::vector<std::uint32_t> skips;     ///< the other lanes' blocks' bytes modulo each of them
};

/// The sieve of one lane: its primes' places.
struct BlockSieve {
    std::vector<SievingPrime> striking;
    std::size_t next_block = 0;  ///< the block the primes' places stand at
    bool started = false;
};

/// Finds and orders the primes that strike [low, high], its blocks shared by `lanes` lanes
/// (1 to 1024): O(sqrt(high)).
SieveRange plan_sieve(std::int64_t low, std::int64_t high, unsigned lanes = 1);

/// The sieve bytes from low's to high's (7 <= low <= high). O(1), as are the two below.
std::size_t sieve_bytes(std::int64_t low, std::int64_t high);

/// How many blocks `bytes` sieve bytes take.
constexpr std::size_t blocks_for(std::size_t bytes) {
    return (bytes + block_bytes - 1) / block_bytes;
}

/// How many blocks the range takes.
std::size_t block_count(const SieveRange& range);

/// The sieve byte where block `block` starts.
std::uint64_t block_first_byte(const SieveRange& range, std::size_t block);

/// Sieves block `block` of `range` with `sieve` into `bits`, which has room for the block's
/// bytes up to a whole word (block_bytes always will do), and gives the part it filled: a bit
/// for each number coprime to 30 from the block's first byte on, set where the number is a prime
/// of the range, as whole 64-bit words (the last filled up with zeros). O(block log log high),
/// and a pass over the primes to skip the other lanes' blocks when `sieve` sieved the block
/// `range.lanes` before this one; any other block sets the primes' places afresh, a division
/// each.
std::span<const std::uint8_t> sieve_block(const SieveRange& range, std::size_t block, BlockSieve& sieve,
                                          std::span<std::uint8_t> bits);

/// How many primes `bits` holds; its size is a multiple of eight. O(size), a call into libgcc
/// a word where the processor's baseline has no POPCNT.
std::size_t count_bits(std::span<const std::uint8_t> bits);

}  // namespace sosu::engine
