// A range's lines come out whole and in order, with one worker or two, sieved anew or from the
// bits its count kept, however slowly the output takes them; a refusal or an exception stops
// them where it arose.

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <new>
#include <string>
#include <string_view>
#include <thread>

#include "engine/prime_count.hpp"
#include "engine/listing_scheduler.hpp"
#include "tests/support/reference.hpp"

namespace sosu::engine {
namespace {

struct Range {
    int x, y;
};

std::string reference_lines(Range range) {
    std::string lines;
    for (int prime : sosu::testing::reference_sieve(range.x, range.y)) {
        lines += std::to_string(prime) + "\r\n";
    }
    return lines;
}

std::string lines_of(Range range, const KeptSieve& kept, unsigned workers) {
    std::string lines;
    write_prime_lines(
        range.x, range.y, kept,
        [&](std::string_view piece) {
            lines += piece;
            return true;
        },
        workers);
    return lines;
}

class ListingScheduler : public ::testing::TestWithParam<unsigned> {};

TEST_P(ListingScheduler, EveryPrimeInOrderSievedOrFromTheKeptBits) {
    const unsigned workers = GetParam();
    // Ranges of one block and of many more blocks than are held at once, at both ends of int.
    for (Range range : {Range{INT_MIN, 1}, Range{-10, 2}, Range{1, 30}, Range{5, 7}, Range{7, 7}, Range{1, 40000000},
                        Range{INT_MAX - 20000000, INT_MAX}, Range{INT_MAX, INT_MAX}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        const std::string expected = reference_lines(range);
        EXPECT_TRUE(lines_of(range, {}, workers) == expected);
        const KeptSieve kept = count_and_keep(range.x, range.y, workers).kept;
        if (!kept.bits.empty()) {
            EXPECT_TRUE(lines_of(range, kept, workers) == expected) << "from the kept bits";
        }
    }
}

// An output slower than the workers fills every piece they may hold: they wait, and nothing
// comes out of order.
TEST_P(ListingScheduler, ASlowOutputGetsEveryLineInOrder) {
    const Range range{1, 20000000};
    std::string lines;
    int calls = 0;
    write_prime_lines(
        range.x, range.y, {},
        [&](std::string_view piece) {
            if (++calls % 3 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
            lines += piece;
            return true;
        },
        GetParam());
    EXPECT_TRUE(lines == reference_lines(range));
}

// The output refuses, or throws, at its first call and further on: nothing more is given to it,
// what it took is the beginning of the listing in whole lines, and the exception reaches the caller.
TEST_P(ListingScheduler, ARefusalOrAnExceptionStopsTheLinesWhereItArose) {
    const Range range{1, 30000000};
    const std::string expected = reference_lines(range);
    for (bool throws : {false, true}) {
        for (int last : {1, 2, 9, 40}) {
            SCOPED_TRACE((throws ? "throws at call " : "refuses at call ") + std::to_string(last));
            std::string lines;
            int calls = 0;
            auto write = [&] {
                write_prime_lines(
                    range.x, range.y, {},
                    [&](std::string_view piece) {
                        EXPECT_LT(calls, last) << "a call after the last";
                        lines += piece;
                        if (++calls == last && throws) {
                            throw std::bad_alloc();
                        }
                        return calls < last;
                    },
                    GetParam());
            };
            if (throws) {
                EXPECT_THROW(write(), std::bad_alloc);
            } else {
                write();
            }
            EXPECT_EQ(calls, last);
            EXPECT_EQ(expected.compare(0, lines.size(), lines), 0);
            EXPECT_TRUE(lines.ends_with("\r\n"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, ListingScheduler, ::testing::Values(1U, 2U));

}  // namespace
}  // namespace sosu::engine
