#include "platform/interrupts.hpp"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace sosu::platform {
namespace {

// The signals whose default action ends the program and that a program may catch, besides the
// real-time ones: an interrupt, a hang-up, a quit (Ctrl-\), a kill other than -9, a timer, a
// faulting instruction, a limit of processor time. SIGPIPE among them still ends the program,
// the file removed first. SIGXFSZ is not among them: the program ignores it from its start
// (ignore_file_size_signal), and an ignored signal is left ignored.
constexpr std::array ending_signals{SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,
                                    SIGBUS,  SIGFPE,    SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,
                                    SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU,
                                    SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS};

/// Calls `act` with each signal that would end the program, the real-time ones included.
template <typename Act>
void for_each_ending_signal(Act act) {
    for (int signal_number : ending_signals) {
        act(signal_number);
    }
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        act(signal_number);
    }
}

// The one piece of state a signal handler may reach: the name of the file to remove. The
// handler reads the name only while `watching` is set, and the name is written only while it
// is not. An atomic rather than a sig_atomic_t: the handler may run on a worker thread.
char watched_name[4096];
std::atomic<bool> watching = false;
static_assert(std::atomic<bool>::is_always_lock_free, "safe to use in a signal handler");

// What the program did with each signal before the removal was set up, to go back to.
std::array<struct sigaction, NSIG> earlier{};

extern "C" void remove_and_end(int signal_number) {
    // Only async-signal-safe calls here: unlink, signal, raise, the signal set functions,
    // pthread_sigmask, _exit.
    if (watching.load()) {
        ::unlink(watched_name);
    }
    std::signal(signal_number, SIG_DFL);
    // Blocked while the handler runs, the signal waits; unblocked, it ends the program as its
    // default action does, a core dump included.
    std::raise(signal_number);
    sigset_t raised;
    sigemptyset(&raised);
    sigaddset(&raised, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &raised, nullptr);
    // Still running: the program is process 1 of its PID namespace (a container's first
    // process), for which the kernel drops every signal left to its default action, its own
    // too. It ends as a shell reports an end by that signal, 128 + its number.
    ::_exit(128 + signal_number);
}

}  // namespace

void ignore_file_size_signal() {
    // Set before any removal is: ignored, it keeps out of the signals the removal takes.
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
    // A second signal waits until the first has removed the file and ended the program.
    sigfillset(&removal.sa_mask);
    for_each_ending_signal([&](int signal_number) {
        struct sigaction& before = earlier[static_cast<std::size_t>(signal_number)];
        sigaction(signal_number, nullptr, &before);
        // Only a signal left to its default action would end the program. One started ignored
        // (nohup, a background job) is not to end it now either, and one that something else in
        // the process handles (a fuzzer's timer, a sanitizer's fault report) stays its own.
        if (before.sa_handler == SIG_DFL) {
            sigaction(signal_number, &removal, nullptr);
        }
    });
}

RemovalOnInterrupt::~RemovalOnInterrupt() {
    for_each_ending_signal([](int signal_number) {
        sigaction(signal_number, &earlier[static_cast<std::size_t>(signal_number)], nullptr);
    });
    watching.store(false);
}

}  // namespace sosu::platform
