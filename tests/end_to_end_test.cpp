// The program run as a user runs it: answers on standard input, the transcript compared byte
// for byte, the exit status, and the result file's name and bytes.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

/// One calculation of x to y whose file offer is declined.
std::string calculation(int x, int y) {
    // The piece stops at the file prompt because what follows depends on the answer: after a
    // declining number the continue prompt comes next, after 0 the name line stands between them.
    return range_prompts() + listing(reference_primes(x, y)) + shown(texts::file_prompt);
}

const std::string continue_prompt = shown(texts::continue_prompt);
const std::string end_notice = shown(texts::end_notice);
const std::string continue_notice = shown(texts::continue_notice);

class EndToEnd : public ::testing::Test {
protected:
    Outcome run(std::string_view input) { return run_program(input, RunSetup(directory.path())); }
    // GoogleTest builds a new fixture for each test, so two tests never share this directory, but
    // the runs in one test's loop do.
    ScratchDirectory directory;
};

TEST_F(EndToEnd, OneCalculationAndTheAnswerOneEndsWithStatusOne) {
    // The four answers are x, y, 1 to decline the file and 1 to end at the continue prompt.
    Outcome result = run("1\n30\n1\n1\n");
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        calculation(1, 30) + continue_prompt + end_notice);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(entries(directory.path()).empty());
}

TEST_F(EndToEnd, EveryOtherAnswerToTheContinuePromptStartsANewCalculation) {
    for (const char* answer : {"0", "2", "-1"}) {
        SCOPED_TRACE(answer);
        // Both bounds stand on one line here, yet the upper prompt is still expected: the second
        // read takes the 30 left over from the first. The second range, -10 to 10, differs from
        // the first so that a repeat of the old listing would show.
        Outcome result = run("1 30\n1\n" + std::string(answer) + "\n-10 10\n1\n1\n");
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            calculation(1, 30) + continue_prompt + continue_notice +
                                calculation(-10, 10) + continue_prompt + end_notice);
        EXPECT_EQ(result.exit_status, 1);
    }
}

TEST_F(EndToEnd, RangesListTheirPrimesOnly) {
    struct Case {
        int x, y;
    };
    // The edges: a single prime (2, 97), no prime (0 to 1, 4 to 4), bounds in falling order, and
    // both ends of int. INT_MAX, 2147483647, is itself prime, and a counter of type int stepped
    // past it would overflow. The last range lists 78498 primes, which makes a long output.
    for (Case range : {Case{1, 30}, Case{2, 2}, Case{97, 97}, Case{0, 1}, Case{4, 4}, Case{30, 1},
                       Case{-10, 10}, Case{INT_MAX - 100, INT_MAX}, Case{INT_MIN, 3},
                       Case{1, 1000000}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        Outcome result = run(std::to_string(range.x) + "\n" + std::to_string(range.y) + "\n1\n1\n");
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            calculation(range.x, range.y) + continue_prompt + end_notice);
    }
}

TEST_F(EndToEnd, AReadWithoutANumberDropsTheLineAndAsksAgain) {
    const std::string lower_again = shown(texts::lower_bound_prompt);
    const std::string upper_again = shown(texts::upper_bound_prompt);
    const std::string file_again = shown(texts::file_prompt);
    struct Case {
        const char* input;
        std::string expected;
    };
    // Each failed read costs one more prompt. In the second case the whole line goes, with the
    // valid 30 after the full-width digits; were only the bad word dropped, that 30 would be taken
    // as the upper bound and the next line's 30 as the file answer. 2147483648 is one more than
    // INT_MAX and "-" has no digits, so the third case asks for the upper bound three times.
    const Case cases[] = {
        {"abc\n1\n30\n1\n1\n",
         shown(texts::range_prompt) + lower_again + lower_again + upper_again +
             listing(reference_primes(1, 30)) + shown(texts::file_prompt) + continue_prompt +
             end_notice},
        {"1\n\xEF\xBC\x93\xEF\xBC\x90 30\n30\n1\n1\n",  // full-width digits
         range_prompts() + upper_again + listing(reference_primes(1, 30)) +
             shown(texts::file_prompt) + continue_prompt + end_notice},
        {"1\n2147483648\n-\n30\n1\n1\n",
         range_prompts() + upper_again + upper_again + listing(reference_primes(1, 30)) +
             shown(texts::file_prompt) + continue_prompt + end_notice},
        {"1\n30\nyes\n99999999999\n1\n1\n",
         calculation(1, 30) + file_again + file_again + continue_prompt + end_notice},
        {"1\n30\n1\nq\n1\n", calculation(1, 30) + continue_prompt + continue_prompt + end_notice},
    };
    for (const Case& c : cases) {
        // Each line ended by LF, and by CR LF as on Windows.
        for (const std::string& input : {std::string(c.input), shown(c.input)}) {
            SCOPED_TRACE(input);
            Outcome result = run(input);
            // One expected transcript serves both line endings, so a CR before the LF must not
            // bring a further prompt.
            EXPECT_PRED_FORMAT2(same_bytes, result.output, c.expected);
            EXPECT_EQ(result.exit_status, 1);
        }
    }
}

TEST_F(EndToEnd, TheEndOfInputAtAnyReadEndsTheProgram) {
    struct Case {
        const char* input;
        std::string expected;
    };
    const std::string lower = shown(texts::range_prompt) + shown(texts::lower_bound_prompt);
    // White space alone is no failed read, so the second case shows the lower prompt once. "5"
    // counts as a number without a line end, so the upper prompt still appears. The final "x" does
    // fail, and the continue prompt comes once more before the end is met.
    const Case cases[] = {
        {"", lower + end_notice},
        {"  \r\n", lower + end_notice},
        {"5", range_prompts() + end_notice},
        {"1\n30\n", calculation(1, 30) + end_notice},
        {"1\n30\n1\n", calculation(1, 30) + continue_prompt + end_notice},
        {"1\n30\n1\nx", calculation(1, 30) + continue_prompt + continue_prompt + end_notice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        Outcome result = run(c.input);
        EXPECT_PRED_FORMAT2(same_bytes, result.output, c.expected);
        // The status is the same as after the answer 1, so it does not tell the two endings apart.
        EXPECT_EQ(result.exit_status, 1);
    }
}

// The class adds nothing to the fixture; it gives the file tests a suite name of their own.
class ResultFile : public EndToEnd {};

TEST_F(ResultFile, TheAnswerZeroWritesTheListingToAFileNamedAfterTheTime) {
    struct Case {
        int x, y;
    };
    for (Case range : {Case{10, 20}, Case{30, 1}, Case{1, 1000000}}) {
        SCOPED_TRACE(std::to_string(range.x) + " to " + std::to_string(range.y));
        // A directory for each range, since a file left by an earlier range would break the count
        // of one below.
        ScratchDirectory here;
        // The clock is read on both sides of the run, because the second in which the program
        // names its file cannot be foretold.
        const std::int64_t before = seconds_now();
        Outcome result = run_program(
            std::to_string(range.x) + "\n" + std::to_string(range.y) + "\n0\n1\n", RunSetup(here.path()));
        const std::int64_t after = seconds_now();

        const std::vector<std::string> files = entries(here.path());
        ASSERT_EQ(files.size(), 1U);
        const std::string& name = files[0];
        const std::int64_t stamp = std::stoll(name);
        // std::stoll stops at the first character that is no digit, so "123.txt" would pass as
        // 123; turning the number back into text shows that the name is the plain decimal and
        // nothing else.
        EXPECT_EQ(std::to_string(stamp), name);
        EXPECT_GE(stamp, before);
        EXPECT_LE(stamp, after);

        const std::string primes = listing(reference_primes(range.x, range.y));
        EXPECT_PRED_FORMAT2(same_bytes, read_file(here.path() / name), primes);
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            range_prompts() + primes + shown(texts::file_prompt) +
                                shown(texts::name_line, name) + continue_prompt + end_notice);
        EXPECT_EQ(result.exit_status, 1);
    }
}

TEST_F(ResultFile, OtherAnswersWriteNoFile) {
    for (const char* answer : {"1", "2", "-1"}) {
        SCOPED_TRACE(answer);
        Outcome result = run("10\n20\n" + std::string(answer) + "\n1\n");
        EXPECT_PRED_FORMAT2(same_bytes, result.output,
                            calculation(10, 20) + continue_prompt + end_notice);
        // The three runs share the directory, so a file left by one of them fails this check in
        // the later ones too.
        EXPECT_TRUE(entries(directory.path()).empty());
    }
}

TEST_F(ResultFile, AnExistingFileOfTheSameNameIsReplacedByTheWholeListing) {
    for (const std::string& name : names_of_the_coming_minute()) {
        // 4096 bytes are far more than the listing of 11, 13, 17 and 19, so a file overwritten
        // without being cut short would keep a tail of x.
        std::ofstream(directory.path() / name) << std::string(4096, 'x');
    }
    Outcome result = run("10\n20\n0\n1\n");
    const std::string name = name_shown(result.output);
    // With an empty name the path below would be the directory itself.
    ASSERT_FALSE(name.empty());
    EXPECT_PRED_FORMAT2(same_bytes, read_file(directory.path() / name),
                        listing(reference_primes(10, 20)));
}

/// Runs a calculation whose file cannot be made in `setup`: the name is shown, then the failure
/// notice, and the dialogue goes on.
void expect_failure_notice(const RunSetup& setup) {
    Outcome result = run_program("10\n20\n0\n1\n", setup);
    // The name is taken from the transcript itself, so the comparison proves where the name
    // stands, not that it is the right time.
    const std::string name = name_shown(result.output);
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        calculation(10, 20) + shown(texts::name_line, name) +
                            shown(texts::failure_notice) + continue_prompt + end_notice);
    EXPECT_EQ(result.exit_status, 1);
}

// Both ways of making the file fail to open hold for root too.

TEST_F(ResultFile, ADirectoryUnderTheFileNameShowsTheNameAndTheFailureNotice) {
    for (const std::string& name : names_of_the_coming_minute()) {
        std::filesystem::create_directory(directory.path() / name);
    }
    expect_failure_notice(RunSetup(directory.path()));
}

TEST_F(ResultFile, AGoneWorkingDirectoryShowsTheNameAndTheFailureNotice) {
    RunSetup removed(directory.path() / "gone");
    removed.directory_removed = true;
    // The directory is made first because a process can start only in one that exists and lose it
    // afterwards.
    std::filesystem::create_directory(removed.directory);
    expect_failure_notice(removed);
}

}  // namespace
}  // namespace sosu::testing
