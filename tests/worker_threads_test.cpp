// Workers run once each, worker 0 on the caller's thread and each other on a thread of its own,
// and what any of them throws reaches the caller once all are done, not std::terminate.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/worker_threads.hpp"

namespace sosu::engine {
namespace {

TEST(WorkerThreads, EachWorkerRunsOnceOnAThreadOfItsOwnTheFirstOnTheCallers) {
    for (unsigned workers : {1U, 2U, 5U, 16U}) {
        SCOPED_TRACE(workers);
        std::mutex mutex;
        std::vector<int> runs(workers);
        std::vector<std::thread::id> threads(workers);
        run_workers(workers, [&](unsigned worker) {
            const std::lock_guard lock(mutex);
            ++runs[worker];
            threads[worker] = std::this_thread::get_id();
        });
        EXPECT_EQ(runs, std::vector<int>(workers, 1));
        EXPECT_EQ(threads[0], std::this_thread::get_id());
        EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), workers);
    }
}

// The caller learns of a failure only once every worker has returned: nothing of theirs is
// left running. The caller's own failure comes first, else the lowest other worker's.
TEST(WorkerThreads, WhatAnyWorkerThrowsReachesTheCallerOnceAllAreDone) {
    struct Case {
        unsigned workers;
        std::set<unsigned> failing;
        unsigned reported;
    };
    for (const Case& c : {Case{1, {0}, 0}, Case{2, {1}, 1}, Case{2, {0, 1}, 0}, Case{5, {3, 4}, 3}, Case{5, {4, 0}, 0}}) {
        SCOPED_TRACE(std::to_string(c.workers) + " workers, the first failing " + std::to_string(*c.failing.begin()));
        std::atomic<unsigned> finished = 0;
        try {
            run_workers(c.workers, [&](unsigned worker) {
                std::this_thread::sleep_for(std::chrono::milliseconds(worker == 0 ? 0 : 20));
                ++finished;
                if (c.failing.contains(worker)) {
                    throw std::runtime_error(std::to_string(worker));
                }
            });
            ADD_FAILURE() << "nothing was thrown";
        } catch (const std::runtime_error& thrown) {
            EXPECT_EQ(thrown.what(), std::to_string(c.reported));
        }
        EXPECT_EQ(finished, c.workers);
    }
}

}  // namespace
}  // namespace sosu::engine
