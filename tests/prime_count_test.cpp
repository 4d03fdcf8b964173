// The count of a range's primes agrees with trial division, with the sieve's own output and
// with the known values of pi, by Lucy's method and by the sieve alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>

#include "engine/prime_count.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/sieve_count.hpp"

#ifdef SOSU_HAVE_PRIMECOUNT  // an independent oracle where the build found it
#include <primecount.h>
#endif

namespace sosu::engine {
namespace {

using sosu::testing::count_primes_by_sieve;
using sosu::testing::is_prime_by_trial_division;

TEST(PrimeCount, PiAgreesWithTrialDivisionUpToAFewThousand) {
    std::uint32_t expected = 0;
    for (std::uint32_t n = 0; n <= 5000; ++n) {
        expected += is_prime_by_trial_division(n) ? 1U : 0U;
        ASSERT_EQ(prime_pi(n), expected) << "n = " << n;
    }
}

TEST(PrimeCount, KnownValuesOfPi) {
    struct Known {
        std::uint32_t n, pi;
    };
    for (Known known : {Known{10, 4}, Known{100, 25}, Known{1000, 168}, Known{10000, 1229}, Known{100000, 9592},
                        Known{1000000, 78498}, Known{10000000, 664579}, Known{100000000, 5761455},
                        Known{1000000000, 50847534}, Known{INT_MAX, 105097565}, Known{UINT32_MAX, 203280221}}) {
        EXPECT_EQ(prime_pi(known.n), known.pi) << "n = " << known.n;
    }
}

TEST(PrimeCount, EveryRangeNearZero) {
    for (int x = -40; x <= 120; ++x) {
        for (int y = x - 3; y <= 120; ++y) {
            const auto expected = static_cast<std::int64_t>(sosu::testing::reference_primes(x, y).size());
            ASSERT_EQ(count_primes(x, y, 1), expected) << x << " to " << y;
            ASSERT_EQ(count_primes_by_sieve(x, y, 1), expected) << x << " to " << y;
        }
    }
}

// Both ways of counting, with one worker and two, against each other, on narrow ranges and on
// wide ones.
TEST(PrimeCount, RandomRangesAgreeWithTheSieve) {
    std::mt19937_64 random(20261214);
    auto range_of = [&](std::int64_t from, std::int64_t to, std::int64_t widest) {
        std::uniform_int_distribution<std::int64_t> start(from, to);
        std::uniform_int_distribution<std::int64_t> width(0, widest);
        const std::int64_t x = start(random);
        return std::pair{static_cast<int>(x), static_cast<int>(std::min<std::int64_t>(INT_MAX, x + width(random)))};
    };
    std::vector<std::pair<int, int>> ranges;
    for (int i = 0; i < 12; ++i) {
        ranges.push_back(range_of(INT_MAX - 2000000, INT_MAX, 2000000));   // narrow, at the top of int
        ranges.push_back(range_of(INT_MIN, -1, std::int64_t{3} << 30));   // crossing 0
        ranges.push_back(range_of(1, INT_MAX, std::int64_t{1} << 26));    // anywhere, some wide
    }
    ranges.push_back({INT_MAX - (1 << 28), INT_MAX});  // Lucy's method for both ends
    ranges.push_back({1000000000, 1000000000 + (1 << 28)});
    for (auto [x, y] : ranges) {
        SCOPED_TRACE(std::to_string(x) + " to " + std::to_string(y));
        const std::int64_t by_sieve = count_primes_by_sieve(x, y, 1);
        EXPECT_EQ(count_primes(x, y, 1), by_sieve);
        EXPECT_EQ(count_primes(x, y, 2), by_sieve);
        EXPECT_EQ(count_primes_by_sieve(x, y, 2), by_sieve);
#ifdef SOSU_HAVE_PRIMECOUNT
        if (y >= 2) {
            EXPECT_EQ(primecount_pi(y) - primecount_pi(std::max(x, 2) - 1), by_sieve) << "primecount";
        }
#endif
    }
}

TEST(PrimeCount, WholeRanges) {
    EXPECT_EQ(count_primes(INT_MIN, INT_MAX, 2), 105097565);
    EXPECT_EQ(count_primes(INT_MIN, INT_MAX, 1), 105097565);
    EXPECT_EQ(count_primes(1, 1000000000, 2), 50847534);
    EXPECT_EQ(count_primes_by_sieve(INT_MIN, INT_MAX, 2), 105097565);
    EXPECT_EQ(count_primes(INT_MAX, INT_MIN, 2), 0);
}

// The bytes of a wide range's prime lines, which the count reckons from pi at its ends: against
// the sieve's counts of the primes of each length in it, and the known totals of the lines that
// primesieve prints (`primesieve 1 N -p | wc -c`, one byte more a line for the CR).
TEST(PrimeCount, TheBytesOfAWideRangesLines) {
    auto by_sieve = [](int x, int y) {
        std::int64_t bytes = 0;
        std::int64_t power = 1;
        for (int digits = 1; digits <= 10; ++digits, power *= 10) {
            const std::int64_t low = std::max<std::int64_t>(x, power);
            const std::int64_t high = std::min<std::int64_t>(y, 10 * power - 1);
            if (low <= high) {
                bytes += (digits + 2) * count_primes_by_sieve(static_cast<int>(low), static_cast<int>(high), 2);
            }
        }
        return bytes;
    };
    struct Range {
        int x, y;
    };
    for (Range range : {Range{1, 100000000}, Range{-7, 70000000}, Range{10000000, 99999999}, Range{99999999, 170000000},
                        Range{960000000, 1040000000}, Range{INT_MAX - 70000000, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        const RangeCount counted = count_and_keep(range.x, range.y, 2);
        ASSERT_TRUE(counted.line_bytes.has_value()) << "counted by its sieve";
        EXPECT_EQ(*counted.line_bytes, static_cast<std::uint64_t>(by_sieve(range.x, range.y)));
    }
    EXPECT_EQ(count_and_keep(1, 1000000000, 1).line_bytes, std::uint64_t{501959790} + 50847534);
    EXPECT_EQ(count_and_keep(INT_MIN, INT_MAX, 2).line_bytes, std::uint64_t{1098710131} + 105097565);
}

}  // namespace
}  // namespace sosu::engine
