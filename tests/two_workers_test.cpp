// Two pieces of work run side by side, on two threads or on one, and what either throws reaches
// the caller, not std::terminate. Blocks shared by the workers are each done once, whichever
// worker takes them, and an exception in either worker stops the rest and reaches the caller.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/two_workers.hpp"

namespace sosu::engine {
namespace {

TEST(SideBySide, BothRunOnTwoThreadsWithTwoWorkersAndOnOneWithOne) {
    for (unsigned workers : {1U, 2U}) {
        SCOPED_TRACE(workers);
        std::thread::id first_on;
        std::thread::id second_on;
        run_side_by_side([&] { first_on = std::this_thread::get_id(); },
                         [&] { second_on = std::this_thread::get_id(); }, workers);
        EXPECT_EQ(first_on, std::this_thread::get_id());
        EXPECT_NE(second_on, std::thread::id{});
        EXPECT_EQ(second_on == first_on, workers == 1);
    }
}

TEST(SideBySide, WhatEitherThrowsReachesTheCallerOnceBothAreDone) {
    struct Case {
        bool first_throws, second_throws;
        const char* expected;
    };
    for (const Case c : {Case{true, false, "first"}, Case{false, true, "second"}, Case{true, true, "first"}}) {
        for (unsigned workers : {1U, 2U}) {
            SCOPED_TRACE(std::string(c.expected) + " with " + std::to_string(workers));
            std::atomic<int> finished = 0;
            auto piece = [&](bool throws, const char* name) {
                return [&finished, throws, name] {
                    ++finished;
                    if (throws) {
                        throw std::runtime_error(name);
                    }
                };
            };
            try {
                run_side_by_side(piece(c.first_throws, "first"), piece(c.second_throws, "second"), workers);
                ADD_FAILURE() << "nothing was thrown";
            } catch (const std::runtime_error& thrown) {
                EXPECT_STREQ(thrown.what(), c.expected);
            }
            // With one worker a throwing first piece leaves the second undone: nothing to wait for.
            EXPECT_EQ(finished, workers == 1 && c.first_throws ? 1 : 2);
        }
    }
}

class TwoWorkers : public ::testing::TestWithParam<unsigned> {};

TEST_P(TwoWorkers, EveryBlockIsDoneOnceByAWorkerOfItsOwn) {
    std::vector<std::atomic<int>> done(1000);
    std::atomic<bool> stranger{false};
    share_blocks(GetParam(), done.size(), [&](std::size_t block, unsigned worker) {
        ++done[block];
        stranger = stranger || worker >= GetParam();
    });
    for (std::size_t block = 0; block < done.size(); ++block) {
        ASSERT_EQ(done[block], 1) << block;
    }
    EXPECT_FALSE(stranger) << "a worker number beyond the workers asked for";
}

TEST_P(TwoWorkers, AnExceptionInEitherWorkerStopsTheRestAndReachesTheCaller) {
    for (unsigned failing_worker : {0U, 1U}) {
        if (failing_worker >= GetParam()) {
            continue;
        }
        SCOPED_TRACE(failing_worker);
        // Without the stop the other worker would begin every block, a second's work; with it,
        // only those it takes while the exception unwinds, which under emulation is slow.
        constexpr int blocks = 5000;
        std::atomic<int> begun{0};
        std::atomic<bool> thrown{false};
        EXPECT_THROW(share_blocks(GetParam(), blocks,
                                  [&](std::size_t, unsigned worker) {
                                      ++begun;
                                      if (worker == failing_worker) {
                                          thrown = true;
                                          throw std::bad_alloc();
                                      }
                                      // The other worker's blocks come after the failure, however
                                      // late its thread starts, and take a while each.
                                      while (!thrown) {
                                          std::this_thread::yield();
                                      }
                                      std::this_thread::sleep_for(std::chrono::microseconds(200));
                                  }),
                     std::bad_alloc);
        EXPECT_LT(begun, blocks) << "blocks went on being begun after the exception";
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, TwoWorkers, ::testing::Values(1U, 2U));

}  // namespace
}  // namespace sosu::engine
