// The sieve's bits agree with plain trial division and a plain sieve, whether its blocks are
// sieved in order, in lanes that take turns, or out of order.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/presieve.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/sieving_prime.hpp"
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

/// A stretch of the sieve that one prime strikes as a worker's blocks do: from sieve byte
/// `first_byte` on, blocks of `block` bytes, each in a buffer of its own and struck `part` bytes
/// at a time, and the blocks between skipped.
struct StrikePlan {
    std::uint64_t first_byte;
    std::size_t block;
    std::size_t part;
};

/// The plans for `prime`: blocks shorter than two cycles, just as long and longer, their parts
/// shorter than a cycle or not; the square in the first block, in the blocks skipped, behind.
std::vector<StrikePlan> strike_plans(std::uint32_t prime) {
    const std::uint64_t square_byte = std::uint64_t{prime} * prime / wheel::span;
    const std::size_t p = prime;
    std::vector<StrikePlan> plans;
    for (std::size_t block : {2 * p - 1, 2 * p, 2 * p + 1, 3 * p + 7}) {
        for (std::size_t part : {block, p / 2 + 3}) {
            for (std::uint64_t first_byte : {square_byte - std::min<std::uint64_t>(square_byte, block + 5),
                                             square_byte - std::min<std::uint64_t>(square_byte, 9 * block + 3),
                                             std::uint64_t{INT_MAX / 30} - 40 * block}) {
                plans.push_back({first_byte, block, part});
            }
        }
    }
    return plans;
}

/// Where the multiples of a prime lie in the sieve, to check what the prime struck alone.
class Multiples {
public:
    explicit Multiples(std::uint32_t prime) : prime_(prime), of_byte_(prime) {
        for (std::uint32_t byte = 0; byte < prime; ++byte) {
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((wheel::span * byte + wheel::residues[bit]) % prime == 0) {
                    of_byte_[byte] = static_cast<std::uint8_t>(of_byte_[byte] | 1U << bit);
                }
            }
        }
        const auto square_residue = static_cast<std::uint32_t>(square_ % wheel::span);
        for (unsigned bit = 0; bit < 8; ++bit) {
            const unsigned from = wheel::residues[bit] >= square_residue ? 1U << bit : 0U;
            from_square_ = static_cast<std::uint8_t>(from_square_ | from);
        }
    }

    /// How many bytes of `bits`, the sieve bytes from `first_byte` on, are wrong: a bit struck
    /// that is no multiple of the prime, or is the prime itself, or a multiple from the square
    /// on left.
    std::size_t wrongly_struck(std::span<const std::uint8_t> bits, std::uint64_t first_byte) const {
        const std::uint64_t square_byte = square_ / wheel::span;
        const auto own_bit = static_cast<std::uint8_t>(1U << wheel::bit_of(prime_ % wheel::span));
        std::size_t wrong = 0;
        auto residue = static_cast<std::size_t>(first_byte % prime_);
        for (std::size_t at = 0; at < bits.size(); ++at) {
            const std::uint64_t byte = first_byte + at;
            const auto struck = static_cast<std::uint8_t>(~bits[at]);
            const std::uint8_t multiples = of_byte_[residue];
            residue = residue + 1 == prime_ ? 0 : residue + 1;
            const std::uint8_t due = byte > square_byte    ? multiples
                                     : byte == square_byte ? multiples & from_square_
                                                           : 0;
            const std::uint8_t spared = byte == prime_ / wheel::span ? own_bit : 0;
            wrong += (struck & ~multiples) != 0 || (due & ~struck) != 0 || (struck & spared) != 0 ? 1 : 0;
        }
        return wrong;
    }

private:
    std::uint32_t prime_;
    std::uint64_t square_ = std::uint64_t{prime_} * prime_;
    std::vector<std::uint8_t> of_byte_;  ///< the multiples' bits of a byte, by the byte modulo the prime
    std::uint8_t from_square_ = 0;       ///< the bits of the square's byte from the square on
};

// Each multiple of a prime from its square on is struck, and nothing else but multiples below
// the square: whatever the cut of the blocks and their parts, across one skipped block or
// sixteen, the last block short, and never a byte outside a block.
TEST(SievingPrime, StrikesItsMultiplesInAnyCutAndSkipsAnyNumberOfBlocks) {
    constexpr std::array<std::size_t, 5> sieved_blocks{0, 1, 3, 20, 21};
    for (std::uint32_t prime : {167U, 173U, 179U, 181U, 191U, 193U, 199U, 277U, 8191U, 8209U, 8219U, 8231U,
                                8233U, 8237U, 8243U, 8287U, 46237U, 46261U, 46337U}) {
        const Multiples multiples(prime);
        for (const StrikePlan& plan : strike_plans(prime)) {
            SCOPED_TRACE(std::to_string(prime) + " from byte " + std::to_string(plan.first_byte) + ", blocks of " +
                         std::to_string(plan.block) + " in parts of " + std::to_string(plan.part));
            std::array<SievingPrime, 1> striking{{{prime, 0}}};
            for (std::size_t i = 0; i < sieved_blocks.size(); ++i) {
                const std::size_t block = sieved_blocks[i];
                const std::uint64_t first_byte = plan.first_byte + block * plan.block;
                if (i == 0) {
                    start_striking(striking, first_byte);
                } else if (const std::size_t skipped = block - sieved_blocks[i - 1] - 1; skipped > 0) {
                    const std::size_t skipped_bytes = skipped * plan.block;
                    const std::array<std::uint32_t, 1> skip{static_cast<std::uint32_t>(skipped_bytes % prime)};
                    skip_segment(striking, skip, static_cast<std::int32_t>(skipped_bytes));
                }
                // The block, and a prime's bytes on either side that no strike may reach.
                const std::size_t bytes = i + 1 < sieved_blocks.size() ? plan.block : plan.block / 2 + 1;
                std::vector<std::uint8_t> room(prime + bytes + prime, 0xFF);
                const std::span<std::uint8_t> bits = std::span<std::uint8_t>(room).subspan(prime, bytes);
                for (std::size_t at = 0; at < bytes; at += plan.part) {
                    strike(bits.subspan(at), std::min(plan.part, bytes - at), striking);
                }
                const auto untouched = [](std::uint8_t byte) { return byte == 0xFF; };
                EXPECT_TRUE(std::all_of(room.data(), bits.data(), untouched)) << "before block " << block;
                EXPECT_TRUE(std::all_of(bits.data() + bytes, room.data() + room.size(), untouched))
                    << "after block " << block;
                EXPECT_EQ(multiples.wrongly_struck(bits, first_byte), 0U) << "block " << block;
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
