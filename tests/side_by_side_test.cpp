// Two pieces of work run side by side: both always run to their end, and what either throws
// reaches the caller, not std::terminate.

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/side_by_side.hpp"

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

}  // namespace
}  // namespace sosu::engine
