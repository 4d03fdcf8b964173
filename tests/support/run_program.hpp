#pragma once
// Runs the built program as a user would: answers piped in, everything it writes captured.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "tests/support/scratch_directory.hpp"

namespace sosu::testing {

/// The command line that starts the program under test, as given to the suite after "--"; each
/// part that names a file by a relative path made absolute.
void set_program_command(std::vector<std::string> command);
const std::vector<std::string>& program_command();

struct RunSetup {
    explicit RunSetup(std::filesystem::path working_directory)
        : directory(std::move(working_directory)) {}

    std::filesystem::path directory;  ///< the working directory
    bool directory_removed = false;   ///< remove `directory` once the program stands in it
    std::optional<std::uint64_t> file_size_limit;  ///< RLIMIT_FSIZE
    std::optional<std::uint64_t> stack_limit;      ///< RLIMIT_STACK, in bytes
    std::optional<std::uint64_t> memory_limit;     ///< RLIMIT_AS, in bytes
    std::optional<std::uint64_t> core_limit;       ///< RLIMIT_CORE, in bytes
    /// Standard output goes to this file (created or emptied, or a device such as /dev/full)
    /// instead of being captured.
    std::optional<std::filesystem::path> output_file;
    bool output_unread = false;  ///< standard output is a pipe that nobody reads any more
    /// Only the last this many bytes of the output are kept, for listings too long to hold.
    std::optional<std::size_t> output_tail;
    /// The pipes of standard input and output are left non-blocking (O_NONBLOCK), as some
    /// parents leave them.
    bool input_non_blocking = false;
    bool output_non_blocking = false;
    /// The output is read slowly, with this pause after each block taken.
    std::chrono::milliseconds pause_between_reads{0};

    /// The user (and group) the program runs as, when the suite runs as root.
    struct User {
        unsigned user_id;
        unsigned group_id;
    };
    std::optional<User> user;

    /// Sent to the program once `send_signal_when` gives true (asked every few milliseconds),
    /// and right after it each of `more_signals`.
    int signal = 0;
    std::vector<int> more_signals;
    std::function<bool()> send_signal_when;
    /// The process the signal goes to, given the one started: that one itself when unset. A
    /// wrapper that starts the program as its child and waits for it names the child here.
    std::function<pid_t(pid_t started)> signalled_process;
    /// The program starts with these signals ignored, as nohup starts a program with SIGHUP
    /// ignored and a shell its background jobs with SIGINT and SIGQUIT.
    std::vector<int> ignored_signals;

    /// The program is killed once it has run this long: a hang fails its test, not the suite.
    std::optional<std::chrono::milliseconds> time_limit;

    /// The input held back until the output so far ends with `held_until_shown`; then
    /// `release` is called, and `held_input` fed once it returns.
    std::string held_input;
    std::string held_until_shown;
    std::function<void()> release;

    /// Given to the program after its command.
    std::vector<std::string> arguments;
    /// Put before the program's command: a command that runs it, such as faketime.
    std::vector<std::string> wrapper;
};

struct Outcome {
    std::string output;     ///< everything written to standard output, when it is captured
    int exit_status = -1;   ///< -1 when the program did not exit normally
    int end_signal = 0;     ///< the signal that ended the program, if one did
    std::size_t input_taken = 0;  ///< bytes of the input written before the program stopped reading
    bool timed_out = false;  ///< the program was killed at the time limit
    /// Standard input's pipe was still non-blocking when the program ended (with
    /// `input_non_blocking`): the flags it shares with its parent were left as they were.
    bool input_left_non_blocking = false;
};

/// Runs the program in `setup.directory` with `input` on a pipe as standard input. Every signal
/// but `setup.ignored_signals` has its default action in the program and none is blocked, as
/// under a shell.
Outcome run_program(std::string_view input, const RunSetup& setup);

using Environment = std::vector<std::pair<std::string, std::string>>;

/// Runs the program on a pseudo-terminal in raw mode, with `environment` added to its own.
Outcome run_in_terminal(std::string_view input, const Environment& environment);

/// An answer typed at the terminal once the program has shown `after` since the last answer.
struct TypedAnswer {
    std::string after;
    std::string typed;
};

/// Runs `command` on a pseudo-terminal of 200 columns in raw mode, with `environment` added,
/// and types each answer once its cue has appeared: a console that Wine makes on the terminal
/// drops whatever was typed before it started. Ctrl-Z reaches the program as a character
/// (it suspends nothing). Gives up after a minute, killing the program.
Outcome run_in_terminal(const std::vector<std::string>& command,
                        const std::vector<TypedAnswer>& answers, const Environment& environment);

/// What a terminal shows of `output` as text: its escape sequences (cursor moves, a hidden or
/// shown cursor, a window title) taken out.
std::string without_escapes(std::string_view output);

/// The names of the entries of `directory`, sorted.
std::vector<std::string> entries(const std::filesystem::path& directory);

}  // namespace sosu::testing
