#pragma once
// The work of a long range is shared by workers, one thread each, the caller's among them, as
// many as the cores the program may use (the caller says how many). What any worker throws is
// carried back to the caller: an exception (std::bad_alloc) must not escape a thread, which
// would end the program without its end notice.
// Run time: O(workers) beyond the work, a thread started a worker / Memory: a thread a worker.

#include <exception>
#include <thread>
#include <vector>

namespace sosu::engine {

/// Runs each(worker) once for every worker from 0 to `workers` - 1, worker 0 on this thread and
/// each other on a thread of its own, and returns once all are done. A worker that no thread (or
/// no memory for one) can be had for runs on this thread after worker 0, unless something was
/// thrown by then. Throws
/// again what was thrown on this thread, else what the lowest other worker threw; `each` must
/// make the others stop early when one fails, if they are to.
template <typename Each>
void run_workers(unsigned workers, const Each& each) {
    std::vector<std::exception_ptr> failures(workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    unsigned started = 1;
    for (; started < workers; ++started) {
        try {
            threads.emplace_back([&each, &failures, worker = started] {
                try {
                    each(worker);
                } catch (...) {
                    failures[worker] = std::current_exception();
                }
            });
        } catch (...) {
            // No more threads to be had (std::system_error), or no memory for one more: the
            // workers started so far must not be left running, so nothing is thrown from here.
            break;
        }
    }
    try {
        each(0U);
        for (unsigned worker = started; worker < workers; ++worker) {
            each(worker);
        }
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
}

}  // namespace sosu::engine
