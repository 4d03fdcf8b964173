// The program under the limits a user may set in the shell: a small stack, and too little
// memory for the list of a wide range.

#include <gtest/gtest.h>

#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

TEST(ResourceLimits, A64KiBStackIsEnough) {
    // Wide enough a range for both the search and the listing to start their second worker,
    // whose stack the limit sizes too.
    ScratchDirectory directory;
    RunSetup setup(directory.path());
    setup.stack_limit = 64 * 1024;
    const Outcome result = run_program("1\n1000000\n1\n1\n", setup);
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        range_prompts() + listing(reference_primes(1, 1000000)) +
                            shown(texts::file_prompt) + shown(texts::continue_prompt) +
                            shown(texts::end_notice));
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
}

TEST(ResourceLimits, MemoryRunningOutEndsTheProgramWithStatusOne) {
#if defined(__SANITIZE_ADDRESS__)
    // A program built like this suite reserves terabytes of address space for its shadow
    // memory and cannot start under any such limit.
    GTEST_SKIP() << "the sanitizers cannot run under an address space limit";
#endif
    ScratchDirectory directory;
    RunSetup setup(directory.path());
    setup.memory_limit = 300'000ULL * 1024;  // ulimit -v 300000
    setup.output_tail = 4096;
    const Outcome result = run_program("-2147483648\n2147483647\n0\n1\n", setup);
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    const std::string end_notice = shown(texts::end_notice);
    ASSERT_GE(result.output.size(), end_notice.size());
    EXPECT_PRED_FORMAT2(same_bytes, result.output.substr(result.output.size() - end_notice.size()),
                        end_notice);
    // Nothing incomplete is left: at most a result file under a time name.
    for (const std::string& name : entries(directory.path())) {
        EXPECT_EQ(name.find_first_not_of("0123456789"), std::string::npos) << name;
    }
}

}  // namespace
}  // namespace sosu::testing
