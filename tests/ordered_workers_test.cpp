// Chunks prepared side by side are handed on strictly in order, and a refusal stops the rest,
// with one worker and with two.

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <numeric>
#include <vector>

#include "engine/ordered_workers.hpp"

namespace sosu::engine {
namespace {

class OrderedWorkers : public ::testing::TestWithParam<unsigned> {};

TEST_P(OrderedWorkers, HandsEveryChunkOnInOrderByItsOwnWorker) {
    const unsigned workers = GetParam();
    std::vector<std::size_t> handed;
    std::vector<unsigned> prepared_by(1000, 9);
    std::vector<int> prepared(prepared_by.size(), 0);
    run_in_order(
        workers, prepared.size(),
        [&](std::size_t i, unsigned w) {
            prepared[i] += 1;
            prepared_by[i] = w;
        },
        [&](std::size_t i, unsigned w) {
            EXPECT_EQ(prepared_by[i], w);  // its worker's buffers hold the chunk
            handed.push_back(i);
            return true;
        });
    std::vector<std::size_t> in_order(prepared.size());
    std::iota(in_order.begin(), in_order.end(), 0);
    EXPECT_EQ(handed, in_order);
    EXPECT_EQ(std::vector<int>(prepared.size(), 1), prepared);
    for (std::size_t i = 0; i < prepared_by.size(); ++i) {
        ASSERT_EQ(prepared_by[i], workers == 2 ? i % 2 : 0) << i;
    }
}

TEST_P(OrderedWorkers, StopsWhenAChunkIsRefused) {
    std::vector<std::size_t> handed;
    std::atomic<std::size_t> prepared{0};
    run_in_order(
        GetParam(), 1000, [&](std::size_t, unsigned) { ++prepared; },
        [&](std::size_t i, unsigned) {
            handed.push_back(i);
            return i < 10;
        });
    ASSERT_EQ(handed.size(), 11U);
    EXPECT_EQ(handed.back(), 10U);
    EXPECT_LE(prepared, 13U);  // at most one more chunk a worker once the turn has stopped
}

// A failure in either worker's thread (std::bad_alloc in the program) reaches the caller,
// and nothing after the failed chunk is handed on.
TEST_P(OrderedWorkers, AnExceptionInEitherWorkerReachesTheCallerAndStopsTheRest) {
    for (std::size_t failing : {4U, 5U}) {
        std::vector<std::size_t> handed;
        EXPECT_THROW(run_in_order(
                         GetParam(), 1000,
                         [&](std::size_t i, unsigned) {
                             if (i == failing) {
                                 throw std::bad_alloc();
                             }
                         },
                         [&](std::size_t i, unsigned) {
                             handed.push_back(i);
                             return true;
                         }),
                     std::bad_alloc);
        ASSERT_FALSE(handed.empty());
        EXPECT_LT(handed.back(), failing);
    }
}

INSTANTIATE_TEST_SUITE_P(Workers, OrderedWorkers, ::testing::Values(1U, 2U));

}  // namespace
}  // namespace sosu::engine
