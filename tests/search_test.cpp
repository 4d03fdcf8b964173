// The search agrees with plain trial division, and knows the prime counts of large ranges.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "primes/search.hpp"
#include "tests/support/reference.hpp"

namespace sosu::primes {
namespace {

using sosu::testing::reference_primes;

// Runs one range through the search and through trial division. The two lists must match element
// for element, so order and duplicates count too, while the bound may exceed the number found but
// never fall below it.
void expect_agreement(int x, int y) {
    SCOPED_TRACE(std::to_string(x) + " to " + std::to_string(y));
    const PrimeList found = find_primes(x, y);
    EXPECT_EQ(std::vector<int>(found.begin(), found.end()), reference_primes(x, y));
    EXPECT_GE(prime_count_bound(x, y), found.size());
}

TEST(Search, AgreesWithTrialDivisionOnEverySmallRange) {
    for (int x = -12; x <= 110; ++x) {
        // Starting at x - 3 brings in reversed ranges: for x = 10, the ends 7, 8 and 9 lie below
        // the start, and the search must agree with the reference there as well.
        for (int y = x - 3; y <= 110; ++y) {
            expect_agreement(x, y);
        }
    }
}

TEST(Search, AgreesWithTrialDivisionOnWiderRangesAndAtTheEndsOfInt) {
    struct Range {
        int x, y;
    };
    // INT_MAX is itself prime and INT_MAX - 1 is even, so these one-number ranges expect one prime
    // and none. 46340 is the largest int whose square still fits in an int, so the last range
    // straddles that limit.
    for (Range range : {Range{60000, 200000}, Range{1000003, 1400000}, Range{INT_MAX - 300000, INT_MAX},
                        Range{INT_MAX, INT_MAX}, Range{INT_MAX - 1, INT_MAX - 1},
                        Range{INT_MIN, 50}, Range{INT_MIN, INT_MIN + 10}, Range{46340, 46350}}) {
        expect_agreement(range.x, range.y);
    }
}

TEST(Search, AgreesWithAPlainSieveOnRangesOfManySegments) {
    struct Range {
        int x, y;
    };
    for (Range range : {Range{-5, 40000000}, Range{1000000007, 1033000000}, Range{INT_MAX - 33000000, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        const PrimeList found = find_primes(range.x, range.y);
        // Comparing inside EXPECT_TRUE reports only that the lists differ, without printing
        // elements from lists this long.
        EXPECT_TRUE(std::vector<int>(found.begin(), found.end()) == sosu::testing::reference_sieve(range.x, range.y));
    }
}

TEST(Search, KnownPrimeCounts) {
    struct Count {
        int x, y;
        std::size_t primes;
    };
    // Negative numbers add nothing: -10 to 10 holds just 2, 3, 5 and 7. In the last range y - x
    // would overflow an int.
    for (Count known : {Count{1, 30, 10}, Count{-10, 10, 4}, Count{1, 1000000, 78498},
                        Count{1, 1000000000, 50847534}, Count{INT_MIN, INT_MAX, 105097565}}) {
        SCOPED_TRACE(std::to_string(known.x) + " to " + std::to_string(known.y));
        const PrimeList found = find_primes(known.x, known.y);
        EXPECT_EQ(found.size(), known.primes);
        EXPECT_GE(prime_count_bound(known.x, known.y), found.size());
    }
}

}  // namespace
}  // namespace sosu::primes
