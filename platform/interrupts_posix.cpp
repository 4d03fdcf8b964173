#include "platform/interrupts.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace sosu::platform {
namespace {

constexpr std::array<int, 3> interrupts{SIGINT, SIGTERM, SIGHUP};

// The one piece of state a signal handler may reach: the name of the file to remove. The
// handler reads the name only while `watching` is set, and the name is written only while it
// is not. An atomic rather than a sig_atomic_t: the handler may run on a worker thread.
char watched_name[4096];
std::atomic<bool> watching = false;
static_assert(std::atomic<bool>::is_always_lock_free, "safe to use in a signal handler");

// What the program did with each interrupt before the removal was set up, to go back to.
std::array<struct sigaction, interrupts.size()> earlier{};

extern "C" void remove_and_end(int signal_number) {
    // Only async-signal-safe calls here: unlink, signal, raise.
    if (watching.load()) {
        ::unlink(watched_name);
    }
    std::signal(signal_number, SIG_DFL);
    // Blocked while the handler runs, the signal ends the program as soon as it returns.
    std::raise(signal_number);
}

}  // namespace

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

RemovalOnInterrupt::RemovalOnInterrupt(const std::string& name) {
    // The names are the program's own and short; one that did not fit would only go unremoved.
    if (name.size() < sizeof watched_name) {
        std::memcpy(watched_name, name.c_str(), name.size() + 1);
        watching.store(true);
    }
    struct sigaction removal {};
    removal.sa_handler = remove_and_end;
    sigemptyset(&removal.sa_mask);
    for (std::size_t i = 0; i < interrupts.size(); ++i) {
        sigaction(interrupts[i], nullptr, &earlier[i]);
        // A program started with a signal ignored (nohup, a background job) is not to be
        // ended by it now either.
        if (earlier[i].sa_handler != SIG_IGN) {
            sigaction(interrupts[i], &removal, nullptr);
        }
    }
}

RemovalOnInterrupt::~RemovalOnInterrupt() {
    for (std::size_t i = 0; i < interrupts.size(); ++i) {
        sigaction(interrupts[i], &earlier[i], nullptr);
    }
    watching.store(false);
}

}  // namespace sosu::platform
