// A program started with a signal ignored (by nohup, or as a shell's background job) is not
// to be ended by that signal: while it writes the result file, every ending signal it started
// with ignored stays ignored, and the file is written whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

namespace fs = std::filesystem;

/// Whether the bytes of `file` are those of `whole` from `offset` on, to the end of `whole` but
/// `after` bytes: compared a mebibyte at a time, as both are 115 MB.
bool is_part_of(const fs::path& file, const fs::path& whole, std::uintmax_t offset, std::uintmax_t after) {
    if (fs::file_size(file) + offset + after != fs::file_size(whole)) {
        return false;
    }
    std::ifstream part_in(file, std::ios::binary);
    std::ifstream whole_in(whole, std::ios::binary);
    whole_in.seekg(static_cast<std::streamoff>(offset));
    std::vector<char> a(1 << 20);
    std::vector<char> b(1 << 20);
    while (part_in) {
        part_in.read(a.data(), static_cast<std::streamsize>(a.size()));
        const std::streamsize got = part_in.gcount();
        whole_in.read(b.data(), got);
        if (whole_in.gcount() != got || !std::equal(a.begin(), a.begin() + got, b.begin())) {
            return false;
        }
    }
    return true;
}

TEST(IgnoredSignals, StayIgnoredWhileTheFileIsWrittenAndTheFileIsWhole) {
    // Every signal whose default action ends a program and that a program may catch.
    const std::vector<int> ending = {
        SIGHUP,  SIGINT,  SIGQUIT, SIGILL,    SIGTRAP,   SIGABRT,  SIGBUS,   SIGFPE,
        SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE,   SIGALRM,   SIGTERM,  SIGSTKFLT, SIGXCPU,
        SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,   SIGSYS,   SIGRTMIN, SIGRTMIN + 1, SIGRTMAX};
    // A sanitized build's own reports of faults would take SIGSEGV, SIGBUS and SIGFPE back from
    // their ignoring: the sanitizer lets them be.
    setenv("ASAN_OPTIONS", "handle_segv=0:handle_sigbus=0:handle_sigfpe=0", 1);
    ScratchDirectory here;
    ScratchDirectory console;
    RunSetup setup(here.path());
    setup.output_file = console.path() / "console";  // the listing twice over is 230 MB
    setup.ignored_signals = ending;
    setup.signal = ending.front();
    setup.more_signals.assign(ending.begin() + 1, ending.end());
    // A program that took any of them would end by it, the file removed.
    std::string temporary;
    setup.send_signal_when = once_a_file_is_under_way(here.path(), temporary);
    const Outcome result = run_program("1\n200000000\n0\n1\n", setup);
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    const std::vector<std::string> names = entries(here.path());
    ASSERT_EQ(names.size(), 1U);
    const std::string& name = names.front();
    EXPECT_TRUE(is_temporary_name_of(temporary, name)) << "the signals came after the write: " << temporary;
    // The file is the console's listing, byte for byte: what follows the range prompts, up to the
    // file prompt and what follows it.
    const std::string after = shown(texts::file_prompt) + shown(texts::name_line, name) +
                              shown(texts::continue_prompt) + shown(texts::end_notice);
    EXPECT_TRUE(is_part_of(here.path() / name, console.path() / "console", range_prompts().size(), after.size()));
    std::ifstream console_in(console.path() / "console", std::ios::binary);
    console_in.seekg(-static_cast<std::streamoff>(after.size()), std::ios::end);
    std::string end(after.size(), '\0');
    console_in.read(end.data(), static_cast<std::streamsize>(end.size()));
    EXPECT_EQ(end, after);
}

}  // namespace
}  // namespace sosu::testing
