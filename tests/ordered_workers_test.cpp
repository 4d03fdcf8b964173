// Chunks prepared side by side are handed on strictly in order, and a refusal stops the rest.

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <numeric>
#include <vector>

#include "primes/ordered_workers.hpp"

namespace sosu::primes {
namespace {

TEST(OrderedWorkers, HandsEveryChunkOnInOrder) {
    std::vector<std::size_t> handed;
    std::atomic<std::size_t> finished{0};
    std::vector<int> prepared(1000, 0);
    run_in_order(
        prepared.size(), [&](std::size_t i, unsigned) { prepared[i] += 1; },
        [&](std::size_t i, unsigned) {
            handed.push_back(i);
            return true;
        },
        [&](std::size_t, unsigned) { ++finished; });
    std::vector<std::size_t> in_order(prepared.size());
    std::iota(in_order.begin(), in_order.end(), 0);
    EXPECT_EQ(handed, in_order);
    EXPECT_EQ(finished, prepared.size());
    EXPECT_EQ(std::vector<int>(prepared.size(), 1), prepared);
}

TEST(OrderedWorkers, StopsWhenAChunkIsRefused) {
    std::vector<std::size_t> handed;
    std::atomic<std::size_t> finished{0};
    run_in_order(
        1000, [](std::size_t, unsigned) {},
        [&](std::size_t i, unsigned) {
            handed.push_back(i);
            return i < 10;
        },
        [&](std::size_t, unsigned) { ++finished; });
    ASSERT_EQ(handed.size(), 11U);
    EXPECT_EQ(handed.back(), 10U);
    EXPECT_EQ(finished, 10U);
}

TEST(OrderedWorkers, AFailedAllocationInEitherWorkerReachesTheCaller) {
    // Chunk 7 belongs to the second worker where there are two, chunk 8 to the first; a throw
    // left in the second worker's thread would end the program.
    for (std::size_t failing : {7U, 8U}) {
        SCOPED_TRACE(failing);
        std::atomic<std::size_t> handed{0};
        EXPECT_THROW(run_in_order(
                         1000,
                         [&](std::size_t i, unsigned) {
                             if (i == failing) {
                                 throw std::bad_alloc();
                             }
                         },
                         [&](std::size_t, unsigned) {
                             ++handed;
                             return true;
                         },
                         [](std::size_t, unsigned) {}),
                     std::bad_alloc);
        EXPECT_LE(handed, failing + 2);
    }
}

}  // namespace
}  // namespace sosu::primes
