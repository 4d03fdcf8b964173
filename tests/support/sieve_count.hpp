#pragma once
// The count of a range's primes by the engine's sieve alone, block by block: the check of
// Lucy's method (engine/prime_count), with which it shares no code.
// Run time: O(w log log y) for a width w / Memory: O(sqrt(y) / log y) and a block a worker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/segment_sieve.hpp"
#include "engine/two_workers.hpp"
#include "engine/wheel.hpp"

namespace sosu::testing {

/// The number of primes from x to y, both included, its blocks shared by the `workers`.
inline std::int64_t count_primes_by_sieve(int x, int y, unsigned workers) {
    using namespace sosu::engine;
    const WheelSplit range = split_at_wheel(x, y);
    if (holds_no_candidate(range)) {
        return 0;
    }
    std::int64_t count = count_unwheeled(range);
    if (!has_wheel_part(range)) {
        return count;
    }
    const SieveRange sieve = plan_sieve(range.wheel_low, range.high);
    std::array<BlockSieve, 2> sieves;
    std::array<std::vector<std::uint8_t>, 2> bits;
    std::array<std::int64_t, 2> found{};
    share_blocks(workers, block_count(sieve), [&](std::size_t block, unsigned w) {
        bits[w].resize(block_bytes);
        found[w] += static_cast<std::int64_t>(count_bits(sieve_block(sieve, block, sieves[w], bits[w])));
    });
    return count + found[0] + found[1];
}

}  // namespace sosu::testing
