// A listing is its count line and then every prime of its range, in order, whichever worker
// sieved and formatted each block, and whether it sieved them or took the bits its count kept.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "engine/prime_count.hpp"
#include "engine/wheel.hpp"
#include "dialogue/calculation.hpp"
#include "tests/support/deadline.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/reference.hpp"

namespace sosu::dialogue {
namespace {

std::string listing_of(const Listing& listing) {
    const testing::MemoryFile file;
    platform::BufferedOutput out(file.fd());
    sosu::testing::within(std::chrono::seconds(60), "a listing", [&] { write_listing(out, listing); });
    EXPECT_TRUE(out.flush());
    return file.contents();
}

TEST(Listing, CountLineThenEveryPrimeInOrder) {
    struct Range {
        int x, y;
    };
    for (Range range : {Range{-10, 1}, Range{-10, 2}, Range{1, 30}, Range{5, 7}, Range{7, 7}, Range{-3, 40000000},
                        Range{INT_MAX - 9000000, INT_MAX}, Range{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        std::string expected = "count line\r\n";
        for (int prime : sosu::testing::reference_sieve(range.x, range.y)) {
            expected += std::to_string(prime) + "\r\n";
        }
        EXPECT_TRUE(listing_of({"count line\n", engine::plan_bits(range.x, range.y, 2), std::nullopt}) == expected);
        Listing counted{"count line\n", engine::count_and_keep(range.x, range.y, 2).bits, std::nullopt};
        EXPECT_TRUE(listing_of(counted) == expected) << "from the count's bits";
    }
}

// At the edge of what the count keeps: the widest range it keeps lists from its bits, one
// number more is sieved again, and both list the same primes.
TEST(Listing, TheSameAtTheEdgeOfTheKeptBits) {
    const int edge = static_cast<int>(engine::wheel::span * (INT_MAX / engine::wheel::span + 1 - engine::kept_bytes_limit));
    const std::vector<int> primes = sosu::testing::reference_sieve(edge - 1, INT_MAX);
    for (int x : {edge, edge - 1}) {
        SCOPED_TRACE(x);
        std::string expected = "count line\r\n";
        for (int prime : primes) {
            if (prime >= x) {
                expected += std::to_string(prime) + "\r\n";
            }
        }
        engine::RangeCount counted = engine::count_and_keep(x, INT_MAX, 2);
        EXPECT_EQ(counted.bits.kept.empty(), x < edge);
        // A range counted by Lucy's method tells its lines' bytes; one whose bits were kept does not.
        EXPECT_EQ(counted.line_bytes.value_or(0),
                  x < edge ? expected.size() - std::string_view("count line\r\n").size() : 0);
        EXPECT_EQ(counted.count, static_cast<std::int64_t>(std::count_if(primes.begin(), primes.end(), [&](int p) { return p >= x; })));
        EXPECT_TRUE(listing_of({"count line\n", std::move(counted.bits), std::nullopt}) == expected);
    }
}

}  // namespace
}  // namespace sosu::dialogue
