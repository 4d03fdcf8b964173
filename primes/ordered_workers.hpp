#pragma once
// Two cores share the work of a long search or listing: chunks are prepared side by side, but
// handed on strictly in order, as the listing and the list of primes must be.

#include <atomic>
#include <cstddef>
#include <limits>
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
    constexpr std::size_t stopped = std::numeric_limits<std::size_t>::max();
    std::atomic<std::size_t> turn{0};
    auto work = [&](unsigned worker, unsigned workers) {
        for (std::size_t i = worker; i < chunks; i += workers) {
            if (turn.load(std::memory_order_acquire) == stopped) {
                return;
            }
            prepare(i, worker);
            for (std::size_t seen = turn.load(std::memory_order_acquire); seen != i;
                 seen = turn.load(std::memory_order_acquire)) {
                if (seen == stopped) {
                    return;
                }
                turn.wait(seen, std::memory_order_acquire);
            }
            const bool go_on = handed_on(i, worker);
            turn.store(go_on ? i + 1 : stopped, std::memory_order_release);
            turn.notify_all();
            if (!go_on) {
                return;
            }
            finish(i, worker);
        }
    };
    std::thread second;
    if (chunks > 1 && worker_count() == 2) {
        try {
            second = std::thread(work, 1U, 2U);
        } catch (const std::system_error&) {
            // No thread to be had: one worker does it all.
        }
    }
    if (!second.joinable()) {
        work(0, 1);
        return;
    }
    work(0, 2);
    second.join();
}

}  // namespace sosu::primes
