#include "tests/support/run_program.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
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

/// Waits for `child` and notes how it ended.
void wait_for(pid_t child, Outcome& run) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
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
        exec_program(program);
    }
    return child;
}

/// Everything readable from `fd` until its end; a pseudo-terminal ends with EIO.
std::string read_all(int fd) {
    std::string out;
    char block[1 << 16];
    for (;;) {
        ssize_t got = read(fd, block, sizeof block);
        if (got <= 0) {
            return out;
        }
        out.append(block, static_cast<std::size_t>(got));
    }
}

}  // namespace

void set_program_command(std::vector<std::string> program) {
    command() = std::move(program);
}

const std::vector<std::string>& program_command() {
    return command();
}

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sosu-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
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
    pid_t child = fork();
    if (child == 0) {
        dup2(to_program[0], STDIN_FILENO);
        dup2(from_program[1], STDOUT_FILENO);
        for (int fd : {to_program[0], to_program[1], from_program[0], from_program[1]}) {
            close(fd);
        }
        redirect_output(setup);
        // The suite ignores SIGPIPE for its own writes; the program gets the default back.
        signal(SIGPIPE, SIG_DFL);
        if (chdir(setup.directory.c_str()) != 0) {
            _exit(126);
        }
        if (setup.directory_removed && rmdir(setup.directory.c_str()) != 0) {
            _exit(126);
        }
        if (setup.file_size_limit) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{*setup.file_size_limit, *setup.file_size_limit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<std::string> parts = command();
        parts.insert(parts.end(), setup.arguments.begin(), setup.arguments.end());
        exec_program(std::move(parts));
    }
    close(to_program[0]);
    close(from_program[1]);
    // Feed the answers while the output is read, so that neither side can block the other.
    signal(SIGPIPE, SIG_IGN);
    Outcome run;
    std::thread feeder([&] {
        run.input_taken = write_all(to_program[1], input);
        close(to_program[1]);
    });
    run.output = read_all(from_program[0]);
    close(from_program[0]);
    feeder.join();
    wait_for(child, run);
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

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sosu::testing
