#include "engine/kept_sieve.hpp"

#include <algorithm>
#include <array>

#include "engine/segment_sieve.hpp"
#include "engine/two_workers.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

/// Bytes of the kept bits: each block whole, the last one up to a whole word.
std::size_t kept_bytes(std::int64_t low, std::int64_t high) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(high) / wheel::span - static_cast<std::uint64_t>(low) / wheel::span + 1;
    return static_cast<std::size_t>((bytes + 7) / 8 * 8);
}

}  // namespace

bool fits_kept(std::int64_t low, std::int64_t high) {
    return kept_bytes(low, high) <= kept_bytes_limit;
}

KeptSieve keep_sieve(std::int64_t low, std::int64_t high, unsigned workers) {
    const SieveRange range = plan_sieve(low, high);
    KeptSieve kept{low, high, range.first_byte, std::vector<std::uint8_t>(kept_bytes(low, high))};
    std::array<BlockSieve, 2> sieves;
    // Each block is sieved straight into its own place, in whatever order the workers take them.
    share_blocks(workers, block_count(range), [&](std::size_t block, unsigned w) {
        sieve_block(range, block, sieves[w], std::span<std::uint8_t>(kept.bits).subspan(block * block_bytes));
    });
    return kept;
}

bool holds(const KeptSieve& kept, std::int64_t low, std::int64_t high) {
    return !kept.bits.empty() && kept.low == low && kept.high == high;
}

std::size_t kept_blocks(const KeptSieve& kept) {
    return (kept.bits.size() + block_bytes - 1) / block_bytes;
}

std::span<const std::uint8_t> kept_block(const KeptSieve& kept, std::size_t block) {
    const std::size_t at = block * block_bytes;
    return std::span<const std::uint8_t>(kept.bits).subspan(at, std::min(block_bytes, kept.bits.size() - at));
}

std::uint64_t kept_block_first_byte(const KeptSieve& kept, std::size_t block) {
    return kept.first_byte + block * block_bytes;
}

}  // namespace sosu::engine
