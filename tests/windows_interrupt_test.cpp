// Ctrl-C while the Windows build writes its result file. Only the run against a Windows build
// takes this file's tests: Wine hands a SIGINT to a console program as Ctrl-C.

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "tests/support/result_files.hpp"
#include "tests/support/run_program.hpp"

namespace sosu::testing {
namespace {

TEST(WindowsConsole, CtrlCDuringTheWriteRemovesTheFile) {
    ScratchDirectory directory;
    RunSetup setup(directory.path());
    setup.output_tail = 4096;  // the listing of the whole range is 1.2 GB
    setup.signal = SIGINT;
    std::string temporary;
    setup.send_signal_when = once_a_file_is_under_way(directory.path(), temporary);
    const Outcome result = run_program("-2147483648\n2147483647\n0\n1\n", setup);
    // Ended by Ctrl-C, as the system ends a console program: not through the program's end.
    EXPECT_NE(result.exit_status, 1);
    EXPECT_TRUE(entries(directory.path()).empty());
    const std::string name = name_shown(result.output);
    EXPECT_FALSE(name.empty());
    EXPECT_TRUE(ends_with_name(result.output, name));
    EXPECT_TRUE(is_temporary_name_of(temporary, name)) << temporary;
}

}  // namespace
}  // namespace sosu::testing
