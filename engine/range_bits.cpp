#include "engine/range_bits.hpp"

#include <algorithm>

#include "engine/worker_threads.hpp"

namespace sosu::engine {
namespace {

/// The kept bits of a range: each block whole, the last one up to a whole word.
std::size_t kept_bytes(const SieveRange& sieve) {
    return (sieve.bytes + 7) / 8 * 8;
}

}  // namespace

std::size_t block_count(int x, int y) {
    const WheelSplit split = split_at_wheel(x, y);
    return has_wheel_part(split) ? blocks_for(sieve_bytes(split.wheel_low, split.high)) : 0;
}

RangeBits plan_bits(int x, int y, unsigned workers) {
    RangeBits bits{split_at_wheel(x, y), {}, {}};
    if (has_wheel_part(bits.split)) {
        // More lanes would skip more bytes at a time than a sieving prime's places hold.
        const std::size_t lanes = std::clamp<std::size_t>(std::min<std::size_t>(workers, block_count(x, y)), 1, 1024);
        bits.sieve = plan_sieve(bits.split.wheel_low, bits.split.high, static_cast<unsigned>(lanes));
    }
    return bits;
}

bool fits_kept(const RangeBits& bits) {
    return kept_bytes(bits.sieve) <= kept_bytes_limit;
}

void sieve_and_keep(RangeBits& bits) {
    const SieveRange& sieve = bits.sieve;
    bits.kept.assign(kept_bytes(sieve), 0);
    const std::span<std::uint8_t> kept(bits.kept);
    // Each lane's blocks on a worker of their own, straight into their places.
    run_workers(sieve.lanes, [&](unsigned lane) {
        BlockSieve places;
        for (std::size_t block = lane; block < block_count(sieve); block += sieve.lanes) {
            sieve_block(sieve, block, places, kept.subspan(block * block_bytes));
        }
    });
}

std::span<const std::uint8_t> block_bits(const RangeBits& bits, std::size_t block, BlockSieve& sieve,
                                         std::vector<std::uint8_t>& room) {
    if (bits.kept.empty()) {
        room.resize(block_bytes);
        return sieve_block(bits.sieve, block, sieve, room);
    }
    const std::size_t at = block * block_bytes;
    return std::span<const std::uint8_t>(bits.kept).subspan(at, std::min(block_bytes, bits.kept.size() - at));
}

}  // namespace sosu::engine
