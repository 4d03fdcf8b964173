// The count and the lines of a range against a plain sieve, for every range near zero and for
// ranges whose ends lie on and beside each edge that the machinery has for large numbers: a
// prime put back, dropped or let in at any of those edges changes the count or the lines of a
// range here. Each range's count is the one the program shows; its lines are made from the bits
// that count kept, and sieved anew, as the console and the result file take them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/listing_scheduler.hpp"
#include "engine/presieve.hpp"
#include "engine/prime_count.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/wheel.hpp"
#include "tests/support/deadline.hpp"
#include "tests/support/listing_model.hpp"
#include "tests/support/reference.hpp"

namespace sosu::engine {
namespace {

using sosu::testing::is_prime_by_trial_division;

using Model = sosu::testing::ListingModel;

std::string lines_of(const RangeBits& bits) {
    std::string lines;
    write_prime_lines(bits, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            lines += piece;
        }
        return true;
    });
    return lines;
}

/// Checks the count and the lines of each range of `ranges` against `model`, whose window holds
/// them all, with `workers` workers: the lines from the bits the count kept, as the program
/// makes them, and where it kept some and `also_sieved`, the lines sieved anew. Gives what was
/// wrong, a line a range.
std::vector<std::string> wrong_ranges(const Model& model, const std::set<std::pair<int, int>>& ranges, unsigned workers,
                                      bool also_sieved) {
    std::vector<std::string> wrong;
    // Workers that wait for each other forever fail the test rather than hang it.
    sosu::testing::within(std::chrono::seconds(120), "the listings of the ranges", [&] {
        for (const auto& [x, y] : ranges) {
            const std::string range = std::to_string(x) + " to " + std::to_string(y) + ": ";
            const RangeCount counted = count_and_keep(x, y, workers);
            const std::string_view expected = model.lines(x, y);
            if (counted.count != model.count(x, y)) {
                wrong.push_back(range + "counted " + std::to_string(counted.count) + ", not " + std::to_string(model.count(x, y)));
            }
            if (lines_of(counted.bits) != expected) {
                wrong.push_back(range + (counted.bits.kept.empty() ? "the lines" : "the lines from the count's bits"));
            }
            if (also_sieved && !counted.bits.kept.empty() && lines_of(plan_bits(x, y, workers)) != expected) {
                wrong.push_back(range + "the lines sieved anew");
            }
        }
    });
    return wrong;
}

/// What wrong_ranges found, a few of them, for the failure message.
std::string first_of(const std::vector<std::string>& wrong) {
    std::string said = std::to_string(wrong.size()) + " ranges wrong:";
    for (std::size_t i = 0; i < std::min<std::size_t>(wrong.size(), 20); ++i) {
        said += "\n  " + wrong[i];
    }
    return said;
}

std::int64_t previous_prime(std::int64_t n) {
    do {
        --n;
    } while (!is_prime_by_trial_division(static_cast<std::uint32_t>(n)));
    return n;
}

std::int64_t next_prime(std::int64_t n) {
    while (!is_prime_by_trial_division(static_cast<std::uint32_t>(n))) {
        ++n;
    }
    return n;
}

/// Ends on and beside `edge`, a number just past one of the machinery's edges: the primes
/// nearest to it on either side and the numbers on either side of those, so that a prime let
/// in or left out at the edge shows, whichever side of it the range ends. Numbers beyond int
/// are left out.
std::vector<int> around(std::int64_t edge) {
    std::vector<int> ends;
    for (std::int64_t prime : {previous_prime(edge), edge > INT_MAX ? edge : next_prime(edge)}) {
        for (std::int64_t n : {prime - 1, prime, prime + 1}) {
            if (n <= INT_MAX) {
                ends.push_back(static_cast<int>(n));
            }
        }
    }
    return ends;
}

/// Starts on and beside `edge`: the primes nearest to it on either side, and the numbers just
/// past them, so that a range begins with the prime or just after it.
std::vector<int> starts_around(std::int64_t edge) {
    std::vector<int> starts;
    for (std::int64_t prime : {previous_prime(edge), next_prime(edge)}) {
        for (std::int64_t n : {prime, prime + 1}) {
            if (n <= INT_MAX) {
                starts.push_back(static_cast<int>(n));
            }
        }
    }
    return starts;
}

/// The number where sieve byte `byte` begins.
std::int64_t number_of_byte(std::uint64_t byte) {
    return static_cast<std::int64_t>(wheel::span * byte);
}

/// The sieve byte of `n`.
std::uint64_t byte_of(std::int64_t n) {
    return static_cast<std::uint64_t>(n) / wheel::span;
}

/// Ranges that start on and beside `edge - before` or `edge` and end on and beside `edge` or
/// `edge + after`: across the edge and up to it from either side.
void add_across(std::set<std::pair<int, int>>& ranges, std::int64_t edge, std::int64_t before, std::int64_t after) {
    for (std::int64_t start : {edge - before, edge}) {
        for (std::int64_t end : {edge, edge + after}) {
            for (int x : starts_around(start)) {
                for (int y : around(end)) {
                    ranges.insert({x, y});
                }
            }
        }
    }
}

/// Checks each group of ranges against a model of the window that holds the group, and fails
/// with the ranges that were wrong.
void expect_right(const std::vector<std::set<std::pair<int, int>>>& groups, unsigned workers, bool also_sieved) {
    std::vector<std::string> wrong;
    for (const std::set<std::pair<int, int>>& ranges : groups) {
        int low = INT_MAX;
        int high = INT_MIN;
        for (const auto& [x, y] : ranges) {
            low = std::min({low, x, y});
            high = std::max({high, x, y});
        }
        const std::vector<std::string> more = wrong_ranges(Model(low, high), ranges, workers, also_sieved);
        wrong.insert(wrong.end(), more.begin(), more.end());
    }
    EXPECT_TRUE(wrong.empty()) << first_of(wrong);
}

// Every range with both ends from just below zero to past the bytes whose presieved primes are
// put back and the sieve's first word; then, up to a few thousand, every start with every end
// of its own byte and the next and beside its first word's end, and every end with the starts
// that matter near zero: 2, 3, 5 and 7, the presieved primes' bytes, the first word's edge.
TEST(ListingEdges, EveryRangeNearZero) {
    const std::int64_t word = 8;  // sieve bytes
    const int dense = static_cast<int>(number_of_byte(std::max<std::int64_t>(word, largest_presieved_prime / wheel::span + 1) + 2));
    const int far = 3000;
    std::set<std::pair<int, int>> ranges;
    for (int x = -3; x <= dense; ++x) {
        for (int y = x - 2; y <= dense; ++y) {
            ranges.insert({x, y});
        }
    }
    for (int x = dense; x <= far; ++x) {
        for (int y = x - 1; y <= x + static_cast<int>(wheel::span) + 1; ++y) {
            ranges.insert({x, y});
        }
        for (int y : around(number_of_byte(byte_of(x) + word))) {
            ranges.insert({x, y});
        }
    }
    for (int y = dense; y <= far; ++y) {
        for (int x : {INT_MIN, -1, 2, 3, 4, 5, 6, 7, 8, 151, 152, 163, 164, 180, 181, 239, 241}) {
            ranges.insert({x, y});
        }
    }
    const Model model(INT_MIN, far + 400);
    const std::vector<std::string> wrong = wrong_ranges(model, ranges, 2, false);
    EXPECT_TRUE(wrong.empty()) << first_of(wrong);
}

// Within a block, in sieve bytes from the range's first: a 64-bit word, a run of the formatter
// (512), the presieve's threshold for its patterns (4096), a piece of the lines (an eighth of a
// block), a part of the sieve (32 KiB), a block's last word. Between blocks: one block, and the
// first byte of the second, where the second worker joins in; those ranges are listed sieved
// anew too. (Ranges of more blocks than the listing holds at once are listing_scheduler_test's.)
// The ranges start high in the int range, on and beside a byte's first number.
TEST(ListingEdges, RangesEndingOnTheEdgesOfWordsPartsAndBlocks) {
    const std::int64_t start = number_of_byte(66666666);  // 1999999980
    std::set<std::pair<int, int>> within;
    for (int x : starts_around(start)) {
        for (std::uint64_t bytes : {std::uint64_t{8}, std::uint64_t{512}, std::uint64_t{4096}, std::uint64_t{block_bytes / 8},
                                    std::uint64_t{32} << 10, std::uint64_t{block_bytes - 8}}) {
            for (int y : around(number_of_byte(byte_of(x) + bytes))) {
                within.insert({x, y});
            }
        }
    }
    std::set<std::pair<int, int>> between;
    for (std::uint64_t blocks : {1U, 2U}) {
        for (int y : around(number_of_byte(byte_of(start) + blocks * block_bytes))) {
            between.insert({static_cast<int>(start), y});
        }
    }
    expect_right({within}, 2, false);
    expect_right({between}, 2, true);
}

// Where the lines' cached high digits change (each ten thousand; each power of ten, where a
// line grows by a digit), where the sieving primes begin to strike (the square of the first
// prime beyond the presieve, of the first that strikes a whole block at a time, of the largest),
// and the top of the int range, up to it from a word, from the presieve's threshold and from a
// block away.
TEST(ListingEdges, RangesAcrossTheEdgesOfTheLinesTheSievingPrimesAndInt) {
    std::vector<std::set<std::pair<int, int>>> groups;
    for (std::int64_t edge : {10000LL, 100000LL, 1000000LL, 10000000LL, 100000000LL, 1000000000LL, 1234560000LL,
                              2000000000LL, 2147480000LL}) {
        add_across(groups.emplace_back(), edge, 1000, 1000);
    }
    for (std::int64_t prime : {std::int64_t{largest_presieved_prime}, next_prime(largest_presieved_prime + 1), next_prime(8192), std::int64_t{46337}}) {
        add_across(groups.emplace_back(), prime * prime, 300, 300);
    }
    std::set<std::pair<int, int>>& top = groups.emplace_back();
    const std::int64_t beyond = std::int64_t{INT_MAX} + 1;
    for (std::uint64_t bytes : {std::uint64_t{8}, std::uint64_t{4096}, std::uint64_t{block_bytes}}) {
        for (int x : starts_around(number_of_byte(byte_of(beyond) + 1 - bytes))) {
            for (int y : around(beyond)) {
                top.insert({x, y});
            }
        }
    }
    expect_right(groups, 2, false);
}

}  // namespace
}  // namespace sosu::engine
