#pragma once
// The work of a range is shared by two workers where the machine has two cores: the caller's
// thread and one more. Which worker does which block is decided as they go, not in advance,
// so that a core slower than the other (a virtual machine's cores often differ) takes fewer.
// Whatever either worker throws is carried back to the caller: an exception (std::bad_alloc)
// must not escape a thread, which would end the program without its end notice.
// Run time: O(1) beyond the work, one thread started / Memory: O(1) beyond one thread.

#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>

namespace sosu::engine {

/// Runs first() on this thread and second() on a thread of its own where `workers` is 2 or
/// more and a thread can be had; else both on this one, first() first. On two threads it
/// returns once both are done, and throws again what first() threw, else what second() threw.
/// On one thread an exception out of first() reaches the caller at once: second() is not run.
template <typename First, typename Second>
void run_side_by_side(First first, Second second, unsigned workers) {
    std::exception_ptr second_failure;
    std::thread other;
    if (workers >= 2) {
        try {
            other = std::thread([&] {
                try {
                    second();
                } catch (...) {
                    second_failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: both on this one.
        }
    }
    if (!other.joinable()) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (second_failure) {
        std::rethrow_exception(second_failure);
    }
}

/// How many workers to use: two where the machine has two cores. Two workers on one core
/// would only take turns at waiting for each other. The system is asked once: each asking
/// reads a file, which a short range would notice.
inline unsigned worker_count() {
    static const unsigned count = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
    return count;
}

/// Runs each(block, worker) once for every block from 0 to `blocks` - 1, in no fixed order,
/// each worker taking the next block not yet taken. After an exception no further block is
/// begun, and the exception is thrown again here.
template <typename Each>
void share_blocks(unsigned workers, std::size_t blocks, Each each) {
    std::atomic<std::size_t> next{0};
    auto work = [&](unsigned worker) {
        try {
            for (std::size_t block; (block = next.fetch_add(1)) < blocks;) {
                each(block, worker);
            }
        } catch (...) {
            next.store(blocks);
            throw;
        }
    };
    run_side_by_side([&] { work(0); }, [&] { work(1); }, blocks > 1 ? workers : 1);
}

}  // namespace sosu::engine
