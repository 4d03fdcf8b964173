#pragma once
// The work of a range is shared by two workers where the machine has two cores: the caller's
// thread and one more. Which worker does which block is decided as they go, not in advance,
// so that a core slower than the other (a virtual machine's cores often differ) takes fewer.
// Run time: O(1) beyond the work, one thread started / Memory: O(1) beyond one thread.

#include <atomic>
#include <cstddef>
#include <thread>

#include "engine/side_by_side.hpp"

namespace sosu::engine {

/// How many workers to use: two where the machine has two cores. Two workers on one core
/// would only take turns at waiting for each other.
inline unsigned worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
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
