// A range's lines come out whole and in order with 1, 2, 3, 5 and 16 workers, sieved anew or
// from the bits its count kept, however slowly the output takes them, and with workers that
// lose their core in the middle of a piece; a refusal, an exception out
// of the output, or one in a worker while another is in the output stops them all, where it
// arose, without a worker left waiting.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <new>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#ifdef __linux__
#include <sched.h>

#include "tests/support/first_cores.hpp"
#endif

#include "engine/listing_scheduler.hpp"
#include "engine/prime_count.hpp"
#include "engine/wheel.hpp"
#include "tests/support/allocation_failure.hpp"
#include "tests/support/deadline.hpp"
#include "tests/support/listing_model.hpp"
#include "tests/support/reference.hpp"

namespace sosu::engine {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds deadline = 60s;

using Model = sosu::testing::ListingModel;

/// Whether the lines of `bits` are `expected`, given in pieces that each end a line.
bool lists(const RangeBits& bits, std::string_view expected) {
    std::size_t at = 0;
    bool same = true;
    write_prime_lines(bits, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            same = same && (piece.empty() || piece.ends_with("\r\n")) && expected.substr(at, piece.size()) == piece;
            at += piece.size();
        }
        return true;
    });
    return same && at == expected.size();
}

constexpr std::int64_t block_numbers = std::int64_t{wheel::span} * block_bytes;

/// The window of the ranges below: 18 blocks from its start, more than 16 workers have lanes
/// for, ending high in the int range.
constexpr int window_low = 2000000000 - static_cast<int>(18 * block_numbers);
constexpr int window_high = 2000000000;

const Model& window() {
    static const Model model(window_low, window_high);
    return model;
}

/// Ranges from the window's start (just before a sieve byte, and within one) whose ends lie
/// on and beside the edges of a word, a piece of lines (an eighth of a block) and a block: in the
/// first block, and at the end of the blocks where the lanes of 2, 3, 5 and 16 workers come round
/// again.
std::set<std::pair<int, int>> edge_ranges() {
    const std::int64_t start = (std::int64_t{window_low} + wheel::span - 1) / wheel::span * wheel::span;
    std::vector<std::int64_t> ends;
    for (std::int64_t bytes : {std::int64_t{8}, std::int64_t{block_bytes / 8}, std::int64_t{block_bytes / 8 * 3}}) {
        ends.push_back(start + bytes * wheel::span);
    }
    for (std::int64_t blocks : {1, 2, 3, 4, 5, 6, 16, 17}) {
        for (std::int64_t past : {std::int64_t{0}, std::int64_t{8}}) {
            ends.push_back(start + blocks * block_numbers + past * wheel::span);
        }
    }
    std::set<std::pair<int, int>> ranges;
    for (std::int64_t x : {start - 1, start + 7}) {
        for (std::int64_t end : ends) {
            for (std::int64_t y : {end - 1, end}) {
                ranges.insert({static_cast<int>(x), static_cast<int>(std::min<std::int64_t>(y, window_high))});
            }
        }
    }
    return ranges;
}

/// The workers the scheduler is tried with: one, which starts no thread, and from two, which
/// take turns, to more than a block has pieces.
constexpr std::array<unsigned, 5> worker_counts{1, 2, 3, 5, 16};

/// What is wrong with the lines of the edge ranges, and of the ends of int, with `workers`.
std::vector<std::string> wrong_edges(unsigned workers) {
    std::vector<std::string> wrong;
    const std::string on = " on " + std::to_string(workers);
    for (const auto& [x, y] : edge_ranges()) {
        const std::string_view expected = window().lines(x, y);
        const std::string range = std::to_string(x) + " to " + std::to_string(y) + on;
        if (!lists(plan_bits(x, y, workers), expected)) {
            wrong.push_back(range + ", sieved anew");
        }
        const RangeBits counted = count_and_keep(x, y, workers).bits;
        if (!counted.kept.empty() && !lists(counted, expected)) {
            wrong.push_back(range + ", from the kept bits");
        }
    }
    for (auto [x, y] : {std::pair{INT_MIN, 30}, std::pair{INT_MAX - 20000000, INT_MAX}, std::pair{INT_MAX, INT_MAX}}) {
        std::string expected;
        for (int prime : sosu::testing::reference_sieve(x, y)) {
            expected += std::to_string(prime) + "\r\n";
        }
        if (!lists(plan_bits(x, y, workers), expected)) {
            wrong.push_back(std::to_string(x) + " to " + std::to_string(y) + on);
        }
    }
    return wrong;
}

// A range shares its blocks among as many workers as it has blocks, up to those asked for; a
// range of one block is listed on the caller's thread, which starts no thread.
TEST(ListingScheduler, AsManyWorkersAsTheRangeHasBlocksAndNoThreadForOne) {
    const int start = window_low / static_cast<int>(wheel::span) * static_cast<int>(wheel::span);
    const auto end_of_blocks = [&](std::int64_t blocks) { return static_cast<int>(start + blocks * block_numbers - 1); };
    struct Case {
        int y;
        unsigned workers, lanes;
    };
    for (const Case c : {Case{start + 100, 16, 1}, Case{end_of_blocks(1), 16, 1}, Case{end_of_blocks(1) + 1, 16, 2},
                         Case{end_of_blocks(5), 3, 3}, Case{end_of_blocks(17), 16, 16}, Case{end_of_blocks(17), 1, 1}}) {
        SCOPED_TRACE(std::to_string(start) + " to " + std::to_string(c.y) + " with " + std::to_string(c.workers));
        const RangeBits bits = plan_bits(start, c.y, c.workers);
        EXPECT_EQ(bits.sieve.lanes, c.lanes);
        EXPECT_EQ(block_count(start, c.y), std::max(block_count(bits.sieve), std::size_t{1}));
        std::set<std::thread::id> threads;
        std::thread::id caller;
        sosu::testing::within(deadline, "a listing", [&] {
            caller = std::this_thread::get_id();
            write_prime_lines(bits, [&](std::span<const std::string_view>) {
                threads.insert(std::this_thread::get_id());
                return true;
            });
        });
        EXPECT_FALSE(threads.empty());
        if (c.lanes == 1) {
            EXPECT_EQ(threads, std::set{caller});
        }
    }
    EXPECT_EQ(block_count(7, 6), 0U);
    EXPECT_EQ(plan_bits(1, 5, 16).sieve.lanes, 1U);
}

// Every range against the plain model, sieved anew and, where its count kept them, from the
// kept bits; and the ends of int, where the numbers and the lines end.
TEST(ListingScheduler, EveryRangeOnTheEdgesOfWordsPiecesAndBlocks) {
    std::vector<std::string> wrong;
    for (unsigned workers : worker_counts) {
        sosu::testing::within(deadline, "the listings of the edge ranges", [&] {
            const std::vector<std::string> more = wrong_edges(workers);
            wrong.insert(wrong.end(), more.begin(), more.end());
        });
    }
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
}

// An output slower than the workers fills every piece they may hold: they wait, and nothing
// comes out of order. The lines formatted meanwhile come in calls of up to a mebibyte, but one
// piece a call with two workers, whose batches would hold most of their slots.
TEST(ListingScheduler, ASlowOutputGetsEveryLineInOrder) {
    for (unsigned workers : worker_counts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        std::string lines;
        int calls = 0;
        std::size_t most_pieces = 0;
        std::size_t most_bytes_before_the_last = 0;
        sosu::testing::within(deadline, "a listing to a slow output", [&] {
            write_prime_lines(plan_bits(window_low, window_high, workers), [&](std::span<const std::string_view> pieces) {
                if (++calls % 3 == 0) {
                    std::this_thread::sleep_for(500us);
                }
                std::size_t bytes = 0;
                for (std::string_view piece : pieces) {
                    lines += piece;
                    bytes += piece.size();
                }
                most_pieces = std::max(most_pieces, pieces.size());
                most_bytes_before_the_last = std::max(most_bytes_before_the_last, bytes - pieces.back().size());
                return true;
            });
        });
        EXPECT_TRUE(lines == window().lines(window_low, window_high));
        EXPECT_LT(most_bytes_before_the_last, std::size_t{1} << 20);
        if (workers <= 2) {
            EXPECT_EQ(most_pieces, 1U);
        } else {
            EXPECT_GT(most_pieces, 1U) << "the pieces formatted while the output was slow came one a call";
        }
    }
}

/// Lists the window with `workers` into an output that refuses, or throws, at its call `last`;
/// gives what it took. Nothing may be given to it after that call.
std::string lines_until(unsigned workers, int last, bool throws) {
    std::string lines;
    int calls = 0;
    sosu::testing::within(deadline, "a listing to an output that stops", [&] {
        write_prime_lines(plan_bits(window_low, window_high, workers), [&](std::span<const std::string_view> pieces) {
            EXPECT_LT(calls, last) << "a call after the last";
            for (std::string_view piece : pieces) {
                lines += piece;
            }
            if (++calls == last && throws) {
                throw std::bad_alloc();
            }
            return calls < last;
        });
    });
    EXPECT_EQ(calls, last);
    return lines;
}

// The output refuses, or throws, at its first call and further on: nothing more is given to it,
// what it took is the beginning of the listing in whole lines, and the exception reaches the caller.
TEST(ListingScheduler, ARefusalOrAnExceptionOfTheOutputStopsTheLinesWhereItArose) {
    const std::string_view expected = window().lines(window_low, window_high);
    for (unsigned workers : worker_counts) {
        for (int last : {1, 2, 9, 30}) {
            SCOPED_TRACE("the call " + std::to_string(last) + " with " + std::to_string(workers) + " workers");
            const std::string refused = lines_until(workers, last, false);
            EXPECT_EQ(expected.compare(0, refused.size(), refused), 0);
            EXPECT_TRUE(refused.ends_with("\r\n"));
            std::string thrown;
            EXPECT_THROW(thrown = lines_until(workers, last, true), std::bad_alloc);
        }
    }
}

// The lines of 2, 3 and 5, which the sieve has no bits for, lead the first call, with the
// sieve's first lines, and only that: refused, nothing follows. A range of them alone is one call.
TEST(ListingScheduler, TheFirstThreePrimesLeadTheFirstCallAndItsRefusalStopsTheRest) {
    const sosu::testing::ListingModel model(1, 10000000);
    for (unsigned workers : worker_counts) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        for (const auto& [x, y] : {std::pair{1, 10000000}, std::pair{3, 6}}) {
            std::vector<std::string> calls;
            sosu::testing::within(deadline, "a listing refused at once", [&] {
                write_prime_lines(plan_bits(x, y, workers), [&](std::span<const std::string_view> pieces) {
                    calls.emplace_back();
                    for (std::string_view piece : pieces) {
                        calls.back() += piece;
                    }
                    return false;
                });
            });
            ASSERT_EQ(calls.size(), 1U) << x << " to " << y;
            EXPECT_TRUE(model.lines(x, y).starts_with(calls[0]) && calls[0].starts_with(model.lines(x, std::min(y, 7))))
                << x << " to " << y << ": " << calls[0].substr(0, 64);
        }
    }
}

/// Lists the window with `workers` while its first call to the output lasts 200 ms, and every
/// allocation by another thread fails meanwhile; gives how many allocations were refused.
unsigned refusals_while_in_the_output(unsigned workers) {
    const std::string_view expected = window().lines(window_low, window_high);
    const RangeBits bits = plan_bits(window_low, window_high, workers);
    sosu::testing::AllocationFailure failure;
    std::string lines;
    int calls = 0;
    bool thrown = false;
    try {
        sosu::testing::within(deadline, "a listing whose worker fails", [&] {
            write_prime_lines(bits, [&](std::span<const std::string_view> pieces) {
                for (std::string_view piece : pieces) {
                    lines += piece;
                }
                if (calls++ == 0) {
                    failure.arm(std::this_thread::get_id());
                    std::this_thread::sleep_for(200ms);
                }
                return true;
            });
        });
    } catch (const std::bad_alloc&) {
        thrown = true;
    }
    failure.disarm();
    EXPECT_EQ(thrown, failure.refused() > 0) << "an allocation refused, and the listing went on";
    EXPECT_EQ(expected.compare(0, lines.size(), lines), 0);
    EXPECT_EQ(lines.size() < expected.size(), thrown);
    return failure.refused();
}

// While one worker is in the output, which takes its time, another runs out of memory as it
// formats ahead into a slot it has to grow: the exception reaches the caller once the output
// returns, and no worker is left waiting for the lines of the one that failed. Whether a slot
// is still to grow when the output is first called depends on how the workers were run, so a
// few listings are tried: one of them at least must refuse an allocation.
TEST(ListingScheduler, AnExceptionInOneWorkerWhileAnotherIsInTheOutputStopsThemAll) {
    for (unsigned workers : worker_counts) {
        if (workers < 2) {
            continue;  // one worker is always the one in the output
        }
        SCOPED_TRACE(std::to_string(workers) + " workers");
        bool refused = false;
        for (int attempt = 0; attempt < 5 && !refused; ++attempt) {
            refused = refusals_while_in_the_output(workers) > 0;
        }
        EXPECT_TRUE(refused) << "no allocation failed while a worker was in the output";
    }
}

#ifdef __linux__
// Sixteen workers crowded onto two cores lose them to each other in the middle of their pieces,
// as the workers of a busy machine lose theirs: the piece due is then formatted again by a worker
// with nothing else to do, and whichever of its two formattings is done first gives its lines,
// once and in order, while the other goes on into a slot that is not the output's.
TEST(ListingScheduler, WorkersCrowdedOntoTwoCoresGiveEveryLineOnceInOrder) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const cpu_set_t two = sosu::testing::first_cores(all, 2).value_or(all);  // one, on a machine of one
    ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);  // the workers' threads inherit it
    std::vector<std::string> wrong;
    sosu::testing::within(deadline, "listings on two crowded cores", [&] {
        for (int round = 0; round < 8; ++round) {
            if (!lists(plan_bits(window_low, window_high, 16), window().lines(window_low, window_high))) {
                wrong.push_back("the window, round " + std::to_string(round));
            }
        }
    });
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " wrong, the first: " << wrong.front();
}
#endif

}  // namespace
}  // namespace sosu::engine
