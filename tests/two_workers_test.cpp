// Blocks shared by the workers are each done once, whichever worker takes them, and an
// exception in either worker stops the rest and reaches the caller.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
#include <thread>
#include <vector>

#include "engine/two_workers.hpp"

namespace sosu::engine {
namespace {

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
