#pragma once
// Two cores share the work of a listing: blocks are prepared side by side, but handed on
// strictly in order, as the listing must be.
// Run time: O(chunks) hand-offs, each a mutex and at most one wait / Memory: O(1) beyond one thread.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace sosu::engine {

/// How many workers to use: two where the machine has two cores. Two workers on one core
/// would only take turns at waiting for each other.
inline unsigned worker_count() {
    return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

/// For each chunk i from 0 to `chunks`-1, runs prepare(i, w), then handed_on(i, w) once every
/// earlier chunk has been handed on; w is the worker (0 or 1) that owns the chunk, for its own
/// buffers. Worker w takes the chunks w, w + workers, ...; `workers` is 1 or 2 (one when no
/// second thread can be had). When handed_on gives false, no further chunk is handed on.
template <typename Prepare, typename HandOn>
void run_in_order(unsigned workers, std::size_t chunks, Prepare prepare, HandOn handed_on) {
    // A mutex and a condition variable, not spinning: two workers that land on one CPU would
    // spin away each other's time, and a chunk is large enough for a wait's cost not to show.
    constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max();
    std::size_t turn = 0;
    std::mutex turn_mutex;
    std::condition_variable turn_changed;
    // A stop stands: the other worker may fail and stop the run while this one hands a chunk
    // on, and a turn passed over the stop would have this one wait for a chunk nobody hands on.
    auto pass_turn = [&](std::size_t next) {
        {
            const std::lock_guard lock(turn_mutex);
            if (turn != stopped) {
                turn = next;
            }
        }
        turn_changed.notify_all();
    };
    auto work_through = [&](unsigned worker, unsigned stride) {
        for (std::size_t i = worker; i < chunks; i += stride) {
            {
                const std::lock_guard lock(turn_mutex);
                if (turn == stopped) {
                    return;
                }
            }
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
        }
    };
    // An exception (std::bad_alloc) in either worker stops both and is thrown again to the
    // caller once the second thread has been joined: none may escape a thread.
    std::exception_ptr failure;
    auto work = [&](unsigned worker, unsigned stride) {
        try {
            work_through(worker, stride);
        } catch (...) {
            {
                const std::lock_guard lock(turn_mutex);
                if (!failure) {
                    failure = std::current_exception();
                }
            }
            pass_turn(stopped);
        }
    };
    std::thread second;
    if (chunks > 1 && workers >= 2) {
        try {
            second = std::thread(work, 1U, 2U);
        } catch (const std::system_error&) {
            // No thread to be had: one worker does it all.
        }
    }
    if (!second.joinable()) {
        work(0, 1);
    } else {
        work(0, 2);
        second.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace sosu::engine
