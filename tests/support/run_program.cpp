#include "tests/support/run_program.hpp"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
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

[[noreturn]] void exec_program() {
    std::vector<char*> argv;
    for (std::string& part : command()) {
        argv.push_back(part.data());
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

int exit_status_of(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written <= 0) {
            return;  // the program stopped reading: the rest is not needed
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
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
        exec_program();
    }
    close(to_program[0]);
    close(from_program[1]);
    // Feed the answers while the output is read, so that neither side can block the other.
    signal(SIGPIPE, SIG_IGN);
    std::thread feeder([&] {
        write_all(to_program[1], input);
        close(to_program[1]);
    });
    Outcome run;
    run.output = read_all(from_program[0]);
    close(from_program[0]);
    feeder.join();
    run.exit_status = exit_status_of(child);
    return run;
}

Outcome run_in_terminal(std::string_view input,
                    const std::vector<std::pair<std::string, std::string>>& environment) {
    termios raw{};
    cfmakeraw(&raw);  // no echo, and no line-end translation by the terminal itself
    int terminal = -1;
    pid_t child = forkpty(&terminal, nullptr, &raw, nullptr);
    if (child < 0) {
        throw std::runtime_error("forkpty");
    }
    if (child == 0) {
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        exec_program();
    }
    write_all(terminal, input);
    Outcome run;
    run.output = read_all(terminal);
    close(terminal);
    run.exit_status = exit_status_of(child);
    return run;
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
