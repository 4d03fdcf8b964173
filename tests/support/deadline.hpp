#pragma once
// A call that must end within a time, for the tests of the workers: workers that wait for each
// other forever would hang the test run, where this ends it with a failure that says why.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace sosu::testing {

/// Runs `call` and gives what it gives; throws again what it throws. When it has not ended
/// after `limit`, says so and ends the test program with a failure.
template <typename Call>
void within(std::chrono::seconds limit, const char* what, Call call) {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::exception_ptr failure;
    std::thread runner([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_one();
    });
    {
        std::unique_lock lock(mutex);
        if (!ended.wait_for(lock, limit, [&] { return done; })) {
            std::fprintf(stderr, "%s did not end within %lld s: its workers wait for each other\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
    }
    runner.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace sosu::testing
