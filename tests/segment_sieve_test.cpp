// The sieve's bits agree with plain trial division and a plain sieve, whether its blocks are
// sieved in order, in lanes that take turns, or out of order.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presieve.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/wheel.hpp"
#include "tests/support/reference.hpp"

namespace sosu::engine {
namespace {

using sosu::testing::reference_primes;
using sosu::testing::reference_sieve;

/// In which order the blocks are sieved: by lanes that take turns (each lane its blocks in
/// order), or each lane its blocks from the last to the first.
enum class Order { lanes, backwards };

/// The primes of [x, y] as the sieve finds them: block by block, lane 0 taking the blocks
/// 0, lanes, 2 lanes ... and then lane 1 the blocks 1, 1 + lanes ..., each with its own
/// places of the primes, and 2, 3 and 5 from the caller's side.
std::vector<int> sieved_primes(int x, int y, unsigned lanes, Order order = Order::lanes) {
    const std::int64_t low = std::max(x, 2);
    std::vector<int> primes;
    for (int prime : {2, 3, 5}) {
        if (low <= prime && prime <= y) {
            primes.push_back(prime);
        }
    }
    const std::int64_t wheel_low = std::max<std::int64_t>(low, 7);
    if (wheel_low > y) {
        return primes;
    }
    const SieveRange range = plan_sieve(wheel_low, y, lanes);
    std::vector<std::vector<int>> blocks(block_count(range));
    for (std::size_t lane = 0; lane < lanes; ++lane) {
        BlockSieve sieve;
        std::vector<std::uint8_t> room(block_bytes);
        std::vector<std::size_t> own;
        for (std::size_t block = lane; block < blocks.size(); block += lanes) {
            own.push_back(block);
        }
        if (order == Order::backwards) {
            std::reverse(own.begin(), own.end());
        }
        for (std::size_t block : own) {
            std::fill(room.begin(), room.end(), std::uint8_t{0xA5});  // whatever the room held before
            const std::span<const std::uint8_t> bits = sieve_block(range, block, sieve, room);
            EXPECT_EQ(bits.size() % 8, 0U);
            std::size_t count = 0;
            for (std::size_t byte = 0; byte < bits.size(); ++byte) {
                for (unsigned bit = 0; bit < 8; ++bit) {
                    if ((unsigned{bits[byte]} >> bit) & 1U) {
                        const std::uint64_t sieve_byte = block_first_byte(range, block) + byte;
                        blocks[block].push_back(static_cast<int>(wheel::span * sieve_byte + wheel::residues[bit]));
                        ++count;
                    }
                }
            }
            EXPECT_EQ(count_bits(bits), count);
        }
    }
    for (const std::vector<int>& block : blocks) {
        primes.insert(primes.end(), block.begin(), block.end());
    }
    return primes;
}

TEST(SegmentSieve, AgreesWithTrialDivisionOnEverySmallRange) {
    for (int x = -12; x <= 110; ++x) {
        for (int y = x - 3; y <= 110; ++y) {
            SCOPED_TRACE(std::to_string(x) + " to " + std::to_string(y));
            EXPECT_EQ(sieved_primes(x, y, 1), reference_primes(x, y));
        }
    }
}

TEST(SegmentSieve, AgreesWithTrialDivisionOnWiderRangesAndAtTheEndsOfInt) {
    struct Range {
        int x, y;
    };
    for (Range range : {Range{60000, 200000}, Range{1000003, 1400000}, Range{INT_MAX - 300000, INT_MAX},
                        Range{INT_MAX, INT_MAX}, Range{INT_MAX - 1, INT_MAX - 1},
                        Range{INT_MIN, 50}, Range{INT_MIN, INT_MIN + 10}, Range{46340, 46350}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        EXPECT_EQ(sieved_primes(range.x, range.y, 1), reference_primes(range.x, range.y));
    }
}

// Lanes skip the blocks of the others, as many as there are other lanes at once, and a lane
// that goes back sets its primes afresh: each must strike exactly what a plain sieve strikes,
// at every block edge.
TEST(SegmentSieve, AgreesWithAPlainSieveOnRangesOfManyBlocksWhateverTheOrder) {
    struct Range {
        int x, y;
    };
    for (Range range : {Range{-5, 40000000}, Range{1000000007, 1033000000}, Range{INT_MAX - 33000000, INT_MAX}}) {
        const std::vector<int> expected = reference_sieve(range.x, range.y);
        for (unsigned lanes : {1U, 2U, 3U, 7U}) {
            for (Order order : {Order::lanes, Order::backwards}) {
                SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y) + ", " + std::to_string(lanes) +
                             " lanes" + (order == Order::backwards ? ", backwards" : ""));
                EXPECT_TRUE(sieved_primes(range.x, range.y, lanes, order) == expected);
            }
        }
    }
}

// A short segment is presieved prime by prime, a long one from the patterns: the two give the
// same bytes wherever the segment starts, the first bytes, which hold the presieved primes, too.
TEST(SegmentSieve, ShortAndLongSegmentsArePresievedAlike) {
    std::vector<std::uint8_t> longer(2 * 4096);
    for (std::uint64_t first_byte : {0ULL, 1ULL, 5ULL, 6ULL, 1234567ULL, INT_MAX / 30ULL - 8192}) {
        SCOPED_TRACE(first_byte);
        presieve(longer, first_byte);
        for (std::size_t size : {1U, 7U, 64U, 4095U}) {
            std::vector<std::uint8_t> shorter(size);
            presieve(shorter, first_byte);
            EXPECT_TRUE(std::equal(shorter.begin(), shorter.end(), longer.begin())) << size;
        }
    }
}

}  // namespace
}  // namespace sosu::engine
