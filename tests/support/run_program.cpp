#include "tests/support/run_program.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <system_error>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace sosu::testing {
namespace {

std::vector<std::string>& command() {
    static std::vector<std::string> program;
    return program;
}

[[noreturn]] void exec_program(std::vector<std::string> parts) {
    std::vector<char*> argv;
    for (std::string& part : parts) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

/// Throws unless the call that just failed was interrupted by a signal, and may be made again.
void require_interrupted(const char* call) {
    if (errno != EINTR) {
        throw std::system_error(errno, std::generic_category(), call);
    }
}

/// Waits for `child` and notes how it ended.
void wait_for(pid_t child, Outcome& run) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        require_interrupted("waitpid");
    }
    run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.end_signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

/// Writes `bytes` until the reader goes away, and tells how many it took.
std::size_t write_all(int fd, std::string_view bytes) {
    std::size_t taken = 0;
    while (taken < bytes.size()) {
        ssize_t written = write(fd, bytes.data() + taken, bytes.size() - taken);
        if (written <= 0) {
            break;  // the program stopped reading: the rest is not needed
        }
        taken += static_cast<std::size_t>(written);
    }
    return taken;
}

/// Gives the child, before it starts the program, the standard output that `setup` asks for.
void redirect_output(const RunSetup& setup) {
    if (setup.output_file) {
        const int fd = open(setup.output_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) {
            _exit(126);
        }
        close(fd);
    } else if (setup.output_unread) {
        int unread[2];
        if (pipe(unread) != 0 || dup2(unread[1], STDOUT_FILENO) < 0) {
            _exit(126);
        }
        close(unread[0]);
        close(unread[1]);
    }
}

/// Everything readable from `fd` until its end; a pseudo-terminal ends with EIO. Only the last
/// `tail` bytes are kept when a tail is given; `read` is told of each block taken.
std::string read_all(int fd, std::optional<std::size_t> tail = std::nullopt,
                     const std::function<void(const std::string&)>& read = {}) {
    std::string out;
    std::vector<char> block(1 << 16);
    for (;;) {
        ssize_t got = ::read(fd, block.data(), block.size());
        if (got <= 0) {
            return out;
        }
        out.append(block.data(), static_cast<std::size_t>(got));
        if (tail && out.size() > 2 * *tail) {
            out.erase(0, out.size() - *tail);
        }
        if (read) {
            read(out);
        }
    }
}

/// Gives the child every signal's default action and an empty signal mask, as a shell gives a
/// program it starts: the suite's own handling (SIGPIPE ignored, gtest's) is not the program's.
void default_signals() {
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &default_action, nullptr);  // fails harmlessly for some
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

/// Starts `program` on a new pseudo-terminal of 200 columns in raw mode, `terminal` its
/// controlling side. Ctrl-Z is no suspend character there: Wine turns ISIG back on.
pid_t start_in_terminal(const std::vector<std::string>& program, const Environment& environment,
                        int& terminal) {
    termios raw{};
    cfmakeraw(&raw);  // no echo, and no line-end translation by the terminal itself
    raw.c_cc[VSUSP] = _POSIX_VDISABLE;
    winsize size{};
    size.ws_row = 50;
    size.ws_col = 200;
    const pid_t child = forkpty(&terminal, nullptr, &raw, &size);
    if (child < 0) {
        throw std::runtime_error("forkpty");
    }
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        default_signals();
        exec_program(program);
    }
    return child;
}

/// Whether `output` ends with `text`.
bool ends_with(const std::string& output, const std::string& text) {
    return output.size() >= text.size() &&
           output.compare(output.size() - text.size(), text.size(), text) == 0;
}

}  // namespace

void set_program_command(std::vector<std::string> program) {
    // The program runs in a directory of its own: a file named by a relative path (such as
    // build/release/sosu, or the program that a wrapper is given) is named from here instead.
    for (std::string& part : program) {
        std::error_code unknown;
        if (part.find('/') != std::string::npos && std::filesystem::path(part).is_relative() &&
            std::filesystem::exists(part, unknown)) {
            part = std::filesystem::absolute(part).string();
        }
    }
    command() = std::move(program);
}

const std::vector<std::string>& program_command() {
    return command();
}

Outcome run_program(std::string_view input, const RunSetup& setup) {
    if (command().empty()) {
        throw std::runtime_error("no program: give its command line after --");
    }
    int to_program[2];
    int from_program[2];
    if (pipe(to_program) != 0 || pipe(from_program) != 0) {
        throw std::runtime_error("pipe");
    }
    // Set by the parent, on the pipe the program will share with it.
    if (setup.input_non_blocking) {
        fcntl(to_program[0], F_SETFL, fcntl(to_program[0], F_GETFL) | O_NONBLOCK);
    }
    if (setup.output_non_blocking) {
        fcntl(from_program[1], F_SETFL, fcntl(from_program[1], F_GETFL) | O_NONBLOCK);
    }
    pid_t child = fork();
    if (child == 0) {
        dup2(to_program[0], STDIN_FILENO);
        dup2(from_program[1], STDOUT_FILENO);
        for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) {
            close(fd);
        }
        redirect_output(setup);
        default_signals();
        for (int signal_number : setup.ignored_signals) {
            signal(signal_number, SIG_IGN);
        }
        if (chdir(setup.directory.c_str()) != 0) {
            _exit(126);
        }
        if (setup.directory_removed && rmdir(setup.directory.c_str()) != 0) {
            _exit(126);
        }
        for (const auto& [resource, value] : {std::pair{RLIMIT_FSIZE, setup.file_size_limit},
                                              std::pair{RLIMIT_STACK, setup.stack_limit},
                                              std::pair{RLIMIT_AS, setup.memory_limit},
                                              std::pair{RLIMIT_CORE, setup.core_limit}}) {
            if (value) {
                rlimit limit{*value, *value};
                setrlimit(resource, &limit);
            }
        }
        if (setup.user && (setgroups(0, nullptr) != 0 || setgid(setup.user->group_id) != 0 ||
                           setuid(setup.user->user_id) != 0)) {
            _exit(126);
        }
        std::vector<std::string> parts = setup.wrapper;
        parts.insert(parts.end(), command().begin(), command().end());
        parts.insert(parts.end(), setup.arguments.begin(), setup.arguments.end());
        exec_program(std::move(parts));
    }
    // The parent's copy of the input's pipe is kept to see its flags afterwards, when they
    // matter: the program reads all of its input in those runs.
    if (!setup.input_non_blocking) {
        close(to_program[0]);
    }
    close(from_program[1]);
    // Feed the answers while the output is read, so that neither side can block the other.
    signal(SIGPIPE, SIG_IGN);
    Outcome run;

    // The held input waits for the output to reach the point it is held at, or to end.
    std::mutex shown_mutex;
    std::condition_variable shown_changed;
    bool shown = setup.held_until_shown.empty();
    auto mark_shown = [&] {
        {
            const std::lock_guard lock(shown_mutex);
            shown = true;
        }
        shown_changed.notify_all();
    };
    std::thread feeder([&] {
        run.input_taken = write_all(to_program[1], input);
        if (!setup.held_input.empty() || setup.release) {
            {
                std::unique_lock lock(shown_mutex);
                shown_changed.wait(lock, [&] { return shown; });
            }
            if (setup.release) {
                setup.release();
            }
            run.input_taken += write_all(to_program[1], setup.held_input);
        }
        close(to_program[1]);
    });

    // Sends the signal when its moment comes, and kills a program that runs too long. It ends
    // before the child is reaped, so that its pid is never another process's.
    std::atomic<bool> ended = false;
    std::thread watcher([&] {
        if (!setup.send_signal_when && !setup.time_limit) {
            return;
        }
        const auto started = std::chrono::steady_clock::now();
        bool signalled = false;
        while (!ended.load()) {
            if (!signalled && setup.send_signal_when && setup.send_signal_when()) {
                // Never 0 or -1, which would signal the suite's process group or everything.
                const pid_t target = setup.signalled_process ? setup.signalled_process(child) : child;
                if (target > 0) {
                    kill(target, setup.signal);
                    for (int signal_number : setup.more_signals) {
                        kill(target, signal_number);
                    }
                    signalled = true;
                }
            }
            if (setup.time_limit && std::chrono::steady_clock::now() > started + *setup.time_limit) {
                run.timed_out = true;
                kill(child, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    run.output = read_all(from_program[0], setup.output_tail, [&](const std::string& output) {
        if (!shown && ends_with(output, setup.held_until_shown)) {
            mark_shown();
        }
        std::this_thread::sleep_for(setup.pause_between_reads);
    });
    close(from_program[0]);
    mark_shown();
    siginfo_t ending{};
    while (waitid(P_PID, static_cast<id_t>(child), &ending, WEXITED | WNOWAIT) != 0) {
        require_interrupted("waitid");
    }
    ended.store(true);
    watcher.join();
    feeder.join();
    wait_for(child, run);
    if (setup.input_non_blocking) {
        run.input_left_non_blocking = (fcntl(to_program[0], F_GETFL) & O_NONBLOCK) != 0;
        close(to_program[0]);
    }
    return run;
}

Outcome run_in_terminal(std::string_view input, const Environment& environment) {
    int terminal = -1;
    const pid_t child = start_in_terminal(command(), environment, terminal);
    Outcome run;
    run.input_taken = write_all(terminal, input);
    run.output = read_all(terminal);
    close(terminal);
    wait_for(child, run);
    return run;
}

Outcome run_in_terminal(const std::vector<std::string>& program,
                        const std::vector<TypedAnswer>& answers, const Environment& environment) {
    int terminal = -1;
    const pid_t child = start_in_terminal(program, environment, terminal);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    Outcome run;
    std::size_t next = 0;
    std::size_t seen = 0;  // how much of the visible text the cues were found in
    for (;;) {
        std::string visible = without_escapes(run.output);
        if (next < answers.size()) {
            const std::size_t cue = visible.find(answers[next].after, seen);
            if (cue != std::string::npos) {
                seen = cue + answers[next].after.size();
                run.input_taken += write_all(terminal, answers[next].typed);
                ++next;
                continue;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            break;
        }
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            continue;
        }
        char block[1 << 12];
        const ssize_t got = read(terminal, block, sizeof block);
        if (got <= 0) {
            break;  // the terminal has closed: everyone that held it has exited
        }
        run.output.append(block, static_cast<std::size_t>(got));
    }
    close(terminal);
    wait_for(child, run);
    return run;
}

std::string without_escapes(std::string_view output) {
    std::string text;
    for (std::size_t at = 0; at < output.size();) {
        if (output[at] != '\x1b' || at + 1 == output.size()) {
            text += output[at++];
            continue;
        }
        const char kind = output[at + 1];
        at += 2;
        if (kind == '[') {  // a control sequence: parameters, then one final byte from @ to ~
            while (at < output.size() && (output[at] < '@' || output[at] > '~')) {
                ++at;
            }
            ++at;
        } else if (kind == ']') {  // an operating system command, up to BEL or ESC backslash
            while (at < output.size() && output[at] != '\a' && output[at] != '\x1b') {
                ++at;
            }
            at += at < output.size() && output[at] == '\x1b' ? 2U : 1U;
        }
    }
    return text;
}

std::vector<std::string> entries(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace sosu::testing
