// The program takes no arguments: whatever is given on its command line changes nothing.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"

namespace sosu::testing {
namespace {

TEST(CommandLine, ArgumentsChangeNothing) {
    const std::string input = "1\n30\n1\n1\n";
    ScratchDirectory plain_directory;
    const Outcome plain = run_program(input, RunSetup(plain_directory.path()));
    ScratchDirectory given_directory;
    RunSetup given(given_directory.path());
    given.arguments = {"--version", "*"};
    const Outcome with_arguments = run_program(input, given);
    EXPECT_PRED_FORMAT2(same_bytes, with_arguments.output, plain.output);
    EXPECT_EQ(with_arguments.exit_status, plain.exit_status);
    EXPECT_FALSE(plain.output.empty());
    EXPECT_EQ(entries(given_directory.path()), entries(plain_directory.path()));
}

}  // namespace
}  // namespace sosu::testing
