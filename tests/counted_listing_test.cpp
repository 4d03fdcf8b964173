// A range's count comes once, ahead of every line of it, and is the count alone's; the lines
// that follow are the plain sieve's: for ranges counted by Lucy's method beside their listing
// (from 1, and with a second end to count), for narrow ones listed from the bits their count
// kept, on one worker and on several.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/counted_listing.hpp"
#include "engine/prime_count.hpp"
#include "engine/range_bits.hpp"
#include "tests/support/deadline.hpp"
#include "tests/support/listing_model.hpp"

namespace sosu::engine {
namespace {

using namespace std::chrono_literals;

struct Case {
    int x, y;
    bool wide;  ///< counted by Lucy's method, its bits not kept
};

TEST(CountedListing, TheCountComesOnceAheadOfTheLinesAndIsTheCountAlones) {
    const std::vector<Case> cases{
        {1, 70000000, true},               // wider than the bits a count keeps, from 1
        {INT_MAX - 70000000, INT_MAX, true},  // with pi below its bottom to count too
        {1, 10000000, false},
        {3, 6, false},  // the primes without bits alone
        {10, 1, false},
    };
    for (const Case& range : cases) {
        const sosu::testing::ListingModel model(range.x <= range.y ? range.x : 1, range.x <= range.y ? range.y : 1);
        const std::string_view expected = range.x <= range.y ? model.lines(range.x, range.y) : std::string_view();
        const RangeCount alone = count_and_keep(range.x, range.y, 2);
        for (unsigned workers : {1U, 2U, 5U}) {
            SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y) + " on " + std::to_string(workers));
            int counts = 0;
            std::int64_t count = -1;
            std::optional<std::uint64_t> line_bytes;
            std::string lines;
            bool lines_before_count = false;
            RangeCount counted;
            sosu::testing::within(60s, "a counted listing", [&] {
                counted = count_and_list(
                    range.x, range.y, workers,
                    [&](std::int64_t given, std::optional<std::uint64_t> bytes) {
                        ++counts;
                        count = given;
                        line_bytes = bytes;
                    },
                    [&](std::span<const std::string_view> pieces) {
                        lines_before_count = lines_before_count || counts == 0;
                        for (std::string_view piece : pieces) {
                            lines += piece;
                        }
                        return true;
                    });
            });
            EXPECT_EQ(counts, 1);
            EXPECT_FALSE(lines_before_count);
            EXPECT_EQ(count, alone.count);
            EXPECT_EQ(count, range.x <= range.y ? model.count(range.x, range.y) : 0);
            EXPECT_EQ(line_bytes, alone.line_bytes);
            EXPECT_TRUE(lines == expected) << lines.size() << " bytes of lines, not " << expected.size();
            // What it returns lists the range again, as the result file does.
            EXPECT_EQ(counted.count, count);
            EXPECT_EQ(counted.line_bytes, line_bytes);
            EXPECT_EQ(counted.bits.kept.empty(), range.wide || range.x > range.y || !has_wheel_part(counted.bits.split));
        }
    }
}

// An output that refuses the first lines stops the listing there; the count came before them.
TEST(CountedListing, ARefusalOfTheFirstLinesStopsTheRest) {
    for (unsigned workers : {2U, 5U}) {
        int calls = 0;
        int counts = 0;
        sosu::testing::within(60s, "a counted listing refused", [&] {
            count_and_list(
                1, 70000000, workers, [&](std::int64_t, std::optional<std::uint64_t>) { ++counts; },
                [&](std::span<const std::string_view>) {
                    EXPECT_EQ(counts, 1);
                    ++calls;
                    return false;
                });
        });
        EXPECT_EQ(calls, 1) << workers << " workers";
        EXPECT_EQ(counts, 1) << workers << " workers";
    }
}

}  // namespace
}  // namespace sosu::engine
