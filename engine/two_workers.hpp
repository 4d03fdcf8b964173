#pragma once
// The work of a range is shared by two workers where the machine has two cores: the caller's
// thread and one more. Which worker does which block is decided as they go, not in advance,
// so that a core slower than the other (a virtual machine's cores often differ) takes fewer.
// Run time: O(1) beyond the work, one thread started / Memory: O(1) beyond one thread.

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

namespace sosu::engine {

/// How many workers to use: two where the machine has two cores. Two workers on one core
/// would only take turns at waiting for each other.
inline unsigned worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

/// Runs work(0) on this thread and, where `workers` is 2 and a thread can be had, work(1) on a
/// second one, and waits for both. An exception in either is thrown again here once both have
/// ended (none may escape a thread); the work itself tells the other worker to stop.
template <typename Work>
void run_workers(unsigned workers, Work work) {
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto guarded = [&](unsigned worker) {
        try {
            work(worker);
        } catch (...) {
            const std::lock_guard lock(failure_mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
    };
    std::thread second;
    if (workers >= 2) {
        try {
            second = std::thread(guarded, 1U);
        } catch (const std::system_error&) {
            // No thread to be had: this one does it all.
        }
    }
    guarded(0);
    if (second.joinable()) {
        second.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

/// Runs each(block, worker) once for every block from 0 to `blocks` - 1, in no fixed order,
/// each worker taking the next block not yet taken. After an exception no further block is
/// begun, and the exception is thrown again here.
template <typename Each>
void share_blocks(unsigned workers, std::size_t blocks, Each each) {
    std::atomic<std::size_t> next{0};
    run_workers(blocks > 1 ? workers : 1, [&](unsigned worker) {
        try {
            for (std::size_t block; (block = next.fetch_add(1)) < blocks;) {
                each(block, worker);
            }
        } catch (...) {
            next.store(blocks);
            throw;
        }
    });
}

}  // namespace sosu::engine
