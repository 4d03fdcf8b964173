// Only the run against a Windows build under Wine takes this file's tests (windows/check): the
// program's command is then Wine's loader followed by the executable.
//
// Standard input keeps the C runtime's text mode: Ctrl-Z (0x1A) ends the input there, as it does
// for any console program of that platform. On Linux 0x1A is one more character that is not a
// number.
//
// On a console, whatever its code page, the texts are shown as the Japanese they are, and what
// is typed is read as typed: Wine makes a console on a pseudo-terminal and shows it in the
// terminal's codeset (UTF-8 here), so the terminal must show the texts decoded from code page
// 932. The console's code page is set by cmd's chcp before the program starts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

TEST(WindowsConsole, CtrlZEndsTheInputAtAnyRead) {
    const std::string calculation = range_prompts() + listing(reference_primes(1, 30)) +
                                    shown(texts::file_prompt);
    const std::string end_notice = shown(texts::end_notice);
    struct Case {
        const char* input;
        std::string expected;
    };
    const Case cases[] = {
        {"\x1A\r\n1\r\n30\r\n",
         shown(texts::range_prompt) + shown(texts::lower_bound_prompt) + end_notice},
        {"1\r\n30\r\n\x1A\r\n1\r\n1\r\n", calculation + end_notice},
        {"1\r\n30\r\n1\r\n\x1A", calculation + shown(texts::continue_prompt) + end_notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        ScratchDirectory directory;
        Outcome result = run_program(c.input, RunSetup(directory.path()));
        EXPECT_PRED_FORMAT2(same_bytes, result.output, c.expected);
        EXPECT_EQ(result.exit_status, 1);
    }
}

/// A Unix path as Wine's drive Z:, the Unix root, names it.
std::string on_drive_z(const std::string& path) {
    std::string windows_path = "Z:" + path;
    for (char& c : windows_path) {
        c = c == '/' ? '\\' : c;
    }
    return windows_path;
}

/// The program run by cmd after chcp `code_page`, in `directory`: the suite's command is the
/// executable after the Wine loader (and whatever starts that), and cmd takes its place.
std::vector<std::string> under_code_page(int code_page, const std::string& directory) {
    std::vector<std::string> command = program_command();
    const std::string executable = on_drive_z(command.back());
    command.pop_back();
    command.insert(command.end(), {"cmd", "/c",
                                   "cd /d " + on_drive_z(directory) + " & chcp " +
                                       std::to_string(code_page) + " & " + executable});
    return command;
}

/// What the console shows of a text of the table: its Japanese, every line end CR LF.
std::string on_console(std::string_view text) {
    return decoded(shown(text));
}

/// The text the terminal shows from the program's first prompt on (chcp speaks before it), or
/// all of it when that prompt never came.
std::string console_text(const Outcome& result) {
    std::string text = without_escapes(result.output);
    const std::size_t first_prompt = text.find(on_console(texts::range_prompt));
    text.erase(0, first_prompt == std::string::npos ? 0 : first_prompt);
    return text;
}

/// An answer as the console echoes it, with the Enter that ends it.
std::string echoed(std::string_view typed) {
    return std::string(typed) + "\r\n";
}

// One session on each code page: the prompts and a listing in Japanese; full-width digits,
// which a best-fit conversion into 437, 850 or 1252 would make ASCII ones, refused; and Ctrl-Z
// then Enter ending the input. 932 is where the raw bytes were right; 437 the console of a US
// Windows; 65001 a console set to UTF-8; 1252 where the console uses the ANSI page.
TEST(WindowsConsole, JapaneseOnEveryCodePageAndFullWidthDigitsRefused) {
    const std::string full_width_ten = "\xEF\xBC\x91\xEF\xBC\x90";  // "１０" in UTF-8
    const std::string ctrl_z = "\x1A";
    for (const int code_page : {932, 437, 65001, 1252}) {
        SCOPED_TRACE(::testing::Message() << "code page " << code_page);
        ScratchDirectory directory;
        const std::vector<TypedAnswer> answers = {
            {on_console(texts::lower_bound_prompt), "1\r"},
            {on_console(texts::upper_bound_prompt), "30\r"},
            {on_console(texts::file_prompt), full_width_ten + "\r"},
            {on_console(texts::file_prompt), "1\r"},
            {on_console(texts::continue_prompt), ctrl_z + "\r"},
        };
        const std::string expected =
            on_console(texts::range_prompt) + on_console(texts::lower_bound_prompt) +
            echoed("1") + on_console(texts::upper_bound_prompt) + echoed("30") +
            decoded(listing(reference_primes(1, 30))) + on_console(texts::file_prompt) +
            echoed(full_width_ten) + on_console(texts::file_prompt) + echoed("1") +
            on_console(texts::continue_prompt) + echoed("^Z") + on_console(texts::end_notice);
        Outcome result = run_in_terminal(under_code_page(code_page, directory.path().string()),
                                         answers, {{"LC_ALL", "C.UTF-8"}});
        EXPECT_PRED_FORMAT2(same_bytes, console_text(result), expected);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(entries(directory.path()), std::vector<std::string>{});
    }
}

// As the C runtime's text mode reads a console: what precedes Ctrl-Z on its line is read, and
// nothing after it.
TEST(WindowsConsole, WhatPrecedesCtrlZOnItsLineIsReadThenTheInputEnds) {
    ScratchDirectory directory;
    const std::string typed = "1 30\x1A";
    const std::vector<TypedAnswer> answers = {{on_console(texts::lower_bound_prompt), typed + "\r"}};
    const std::string expected =
        on_console(texts::range_prompt) + on_console(texts::lower_bound_prompt) +
        echoed("1 30^Z") + on_console(texts::upper_bound_prompt) +
        decoded(listing(reference_primes(1, 30))) + on_console(texts::file_prompt) +
        on_console(texts::end_notice);
    Outcome result = run_in_terminal(under_code_page(437, directory.path().string()), answers,
                                     {{"LC_ALL", "C.UTF-8"}});
    EXPECT_PRED_FORMAT2(same_bytes, console_text(result), expected);
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace sosu::testing
