// Standard input and output as a parent may leave them: a pipe left non-blocking (O_NONBLOCK)
// is waited on like any other, not taken for the end of the input or a failed write.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

using namespace std::chrono_literals;

/// The whole transcript of one calculation of `primes` whose file offer is declined, and the end.
std::string one_calculation(const std::vector<int>& primes) {
    return range_prompts() + listing(primes) + shown(texts::file_prompt) +
           shown(texts::continue_prompt) + shown(texts::end_notice);
}

class NonBlockingStreams : public ::testing::Test {
protected:
    ScratchDirectory directory;
};

TEST_F(NonBlockingStreams, AnswersThatComeLateAreWaitedFor) {
    RunSetup setup(directory.path());
    setup.input_non_blocking = true;
    // The program stands at the upper-bound prompt with nothing to read for a while.
    setup.held_until_shown = range_prompts();
    setup.release = [] { std::this_thread::sleep_for(300ms); };
    setup.held_input = "30\n1\n1\n";
    const Outcome result = run_program("1\n", setup);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, one_calculation(reference_primes(1, 30)));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(result.input_left_non_blocking) << "the flags shared with the parent changed";
}

TEST_F(NonBlockingStreams, ASlowReaderGetsTheWholeListing) {
    RunSetup setup(directory.path());
    setup.output_non_blocking = true;
    // Far slower than the program writes: the pipe is full at most of its writes.
    setup.pause_between_reads = 2ms;
    const Outcome result = run_program("1\n10000000\n1\n1\n", setup);
    EXPECT_PRED_FORMAT2(same_bytes, result.output,
                        one_calculation(reference_sieve(1, 10000000)));
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace sosu::testing
