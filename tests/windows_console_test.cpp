// Standard input of the Windows build keeps the C runtime's text mode: Ctrl-Z (0x1A) ends the
// input there, as it does for any console program of that platform. Only the run against a
// Windows build takes this file's tests; on Linux 0x1A is one more character that is not a
// number.

#include <gtest/gtest.h>

#include <string>

#include "dialogue/texts.hpp"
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

}  // namespace
}  // namespace sosu::testing
