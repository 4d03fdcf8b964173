// Standard output that can no longer be written ends the program at the next prompt: it does
// not read on, calculate on or write a result file for nobody. Standard output into a file
// holds the listing's bytes alone: none of the room set aside for a long listing is left
// beyond them, however the listing ends.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

class StandardOutput : public ::testing::Test {
protected:
    ScratchDirectory working_directory;  ///< where a result file would appear
    ScratchDirectory output_directory;
};

/// The bytes of a file's blocks beyond its size rounded up to whole pages.
std::uint64_t blocks_past_the_end(const std::filesystem::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0);
    const auto size = static_cast<std::uint64_t>(status.st_size);
    const auto allocated = static_cast<std::uint64_t>(status.st_blocks) * 512;
    const std::uint64_t whole_pages = (size + 4095) / 4096 * 4096;
    return allocated > whole_pages ? allocated - whole_pages : 0;
}

/// 1 to wide_top: a range too wide for its count to keep its bits, whose listing sets its room
/// aside in the file.
constexpr int wide_top = 70000000;

TEST_F(StandardOutput, AWideListingIntoAFileHoldsItsBytesAlone) {
    RunSetup setup(working_directory.path());
    setup.output_file = output_directory.path() / "console";
    const Outcome result = run_program("1\n" + std::to_string(wide_top) + "\n1\n1\n", setup);
    EXPECT_EQ(result.exit_status, 1);
    const std::string console = read_file(*setup.output_file);
    const std::string expected = range_prompts() + listing(reference_sieve(1, wide_top)) + shown(texts::file_prompt) +
                                 shown(texts::continue_prompt) + shown(texts::end_notice);
    EXPECT_EQ(console.size(), expected.size());
    EXPECT_TRUE(console == expected) << "not the listing";
    // A few blocks may be the file system's own, such as those of a fragmented file's extent tree.
    EXPECT_LE(blocks_past_the_end(*setup.output_file), 16384U);
}

TEST_F(StandardOutput, AFullDeviceEndsTheProgramAtTheFirstPrompt) {
    RunSetup setup(working_directory.path());
    setup.output_file = "/dev/full";
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(entries(working_directory.path()).empty());  // the answer 0 was never read
}

TEST(StandardOutputCutShort, AListingThatFillsTheDiskEndsTheProgramAtTheFilePrompt) {
    // A narrow range, its bits kept by its count, and one too wide to keep, whose listing sets
    // its room aside in the file: that room, what was set aside ahead of the writes that
    // failed, stays past the file's end, at most the stretch's reach of 8 MiB.
    struct Case {
        int top;
        std::uint64_t limit;
    };
    for (Case c : {Case{1000000, 64 * 1024}, Case{wide_top, 3 << 20}}) {
        SCOPED_TRACE("1 to " + std::to_string(c.top));
        ScratchDirectory working_directory;
        ScratchDirectory output_directory;
        RunSetup setup(working_directory.path());
        setup.output_file = output_directory.path() / "console";
        setup.file_size_limit = c.limit;
        // Going on past the file prompt would leave a file: the listing's own is too large for
        // the limit and would be removed, but that of the small range after it fits.
        const Outcome result = run_program("1\n" + std::to_string(c.top) + "\n0\n0\n2\n3\n0\n1\n", setup);
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_TRUE(entries(working_directory.path()).empty());
        const std::string console = read_file(*setup.output_file);
        const std::string whole = range_prompts() + listing(reference_sieve(1, c.top));
        EXPECT_EQ(console.size(), c.limit);
        EXPECT_TRUE(console == whole.substr(0, console.size())) << "not the head of the listing";
        EXPECT_LE(blocks_past_the_end(*setup.output_file), std::uint64_t{8} << 20);
    }
}

TEST_F(StandardOutput, APipeThatNobodyReadsEndsTheProgramBySigpipe) {
    // As a shell leaves it, SIGPIPE ends the program at its first write, as it ends any
    // console tool whose reader has gone.
    RunSetup setup(working_directory.path());
    setup.output_unread = true;
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    EXPECT_EQ(result.end_signal, SIGPIPE) << "status " << result.exit_status;
    EXPECT_TRUE(entries(working_directory.path()).empty());
}

TEST_F(StandardOutput, APipeThatNobodyReadsWithSigpipeIgnoredEndsTheProgramAtTheFirstPrompt) {
    // Started with SIGPIPE ignored, as some parents start their children, the program sees its
    // writes fail instead: it ends at the first prompt, with its status, rather than read on
    // and make the result file that the answer 0 asks for.
    RunSetup setup(working_directory.path());
    setup.output_unread = true;
    setup.ignored_signals = {SIGPIPE};
    const Outcome result = run_program("10\n20\n0\n1\n", setup);
    EXPECT_EQ(result.end_signal, 0);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_TRUE(entries(working_directory.path()).empty());
}

}  // namespace
}  // namespace sosu::testing
