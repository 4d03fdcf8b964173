// The end-to-end suite takes the program's command line after "--", so that the same tests
// can drive any build of it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/run_program.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--") {
            command.assign(argv + i + 1, argv + argc);
            break;
        }
    }
    sosu::testing::set_program_command(command);
    return RUN_ALL_TESTS();
}
