#pragma once
// Two pieces of work at once, on two cores, whatever either throws carried back to the
// caller: an exception (std::bad_alloc) must not escape a thread, which would end the program
// without its end notice.
// Run time: that of the longer piece, and a thread's start / Memory: O(1) beyond one thread.

#include <exception>
#include <system_error>
#include <thread>

namespace sosu::engine {

/// Runs first() on this thread and second() on a thread of its own where `workers` is 2 or
/// more and a thread can be had; else both on this one, first() first. Returns once both are
/// done; what first() threw is thrown again then, else what second() threw.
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

}  // namespace sosu::engine
