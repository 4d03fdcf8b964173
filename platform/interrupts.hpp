#pragma once
// How the program meets the signals that would otherwise end it in the middle of a result
// file: the only place where the program changes what a signal does.

#include <string>

namespace sosu::platform {

/// Makes a file size limit (SIGXFSZ) a write error that the program reports, instead of the
/// end of the program. Called once at the start.
void ignore_file_size_signal();

/// While it lives, every signal that a program may catch and whose default action ends it
/// (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, the real-time signals and the others;
/// on Windows Ctrl-C, Ctrl-Break, the console closed, a log-off or a shut-down) first removes
/// the file `name` and then ends the program as it would have ended it anyway; as process 1
/// of a PID namespace, which the kernel keeps such a signal from, with exit status 128 + the
/// signal's number. Signals that the program was started with ignored stay ignored. One at a
/// time: the name is kept where a signal handler can reach it.
class RemovalOnInterrupt {
public:
    explicit RemovalOnInterrupt(const std::string& name);
    ~RemovalOnInterrupt();
    RemovalOnInterrupt(const RemovalOnInterrupt&) = delete;
    RemovalOnInterrupt& operator=(const RemovalOnInterrupt&) = delete;
};

}  // namespace sosu::platform
