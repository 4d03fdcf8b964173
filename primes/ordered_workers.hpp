#pragma once
// Two cores share the work of a long search or listing: chunks are prepared side by side, but
// handed on strictly in order, as the listing and the list of primes must be.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace sosu::primes {

/// How many workers run_in_order uses: two where the machine has two cores.
inline unsigned worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

/// For each chunk i from 0 to `chunks`-1, runs prepare(i, w), then handed_on(i, w) once every
/// earlier chunk has been handed on, then finish(i, w); w is the worker (0 or 1) that owns the
/// chunk, for its own buffers. When handed_on gives false, no further chunk is handed on.
template <typename Prepare, typename HandOn, typename Finish>
void run_in_order(std::size_t chunks, Prepare prepare, HandOn handed_on, Finish finish) {
    // A mutex and a condition variable, not std::atomic::wait: they wake reliably on every
    // platform the program is built for, and a chunk is large enough for their cost not to show.
    constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max();
    std::size_t turn = 0;
    std::mutex turn_mutex;
    std::condition_variable turn_changed;
    auto pass_turn = [&](std::size_t next) {
        {
            const std::lock_guard lock(turn_mutex);
            turn = next;
        }
        turn_changed.notify_all();
    };
    auto work = [&](unsigned worker, unsigned workers) {
        for (std::size_t i = worker; i < chunks; i += workers) {
            prepare(i, worker);
            {
                std::unique_lock lock(turn_mutex);
                turn_changed.wait(lock, [&] { return turn == i || turn == stopped; });
                if (turn == stopped) {
                    return;
                }
            }
            const bool go_on = handed_on(i, worker);
            pass_turn(go_on ? i + 1 : stopped);
            if (!go_on) {
                return;
            }
            finish(i, worker);
        }
    };
    // An exception (a failed allocation) stops both workers and leaves through the caller's
    // thread, where it can be handled; left in the second thread it would end the program.
    std::exception_ptr second_failed;
    auto second_work = [&] {
        try {
            work(1, 2);
        } catch (...) {
            second_failed = std::current_exception();
            pass_turn(stopped);
        }
    };
    std::thread second;
    if (chunks > 1 && worker_count() == 2) {
        try {
            second = std::thread(second_work);
        } catch (const std::system_error&) {
            // No thread to be had: one worker does it all.
        }
    }
    if (!second.joinable()) {
        work(0, 1);
        return;
    }
    try {
        work(0, 2);
    } catch (...) {
        pass_turn(stopped);
        second.join();
        throw;
    }
    second.join();
    if (second_failed) {
        std::rethrow_exception(second_failed);
    }
}

}  // namespace sosu::primes
