// The offer of the result file on its own (dialogue/result_file), with a clock of the test's
// and the tests' file system: the answer 0 writes the listing under the time's name, any other
// number declines, and a step that fails midway, with whatever error, or memory that runs out,
// brings the failure notice, the offer keeping the step and the error.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/result_file.hpp"
#include "dialogue/texts.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/support/transcript.hpp"
#include "tests/support/virtual_file_system.hpp"

namespace sosu::dialogue {
namespace {

using platform::BufferedOutput;
using platform::FileStep;
using platform::WriteOutcome;
using testing::system_error;
using testing::VirtualFileSystem;
using Files = std::map<std::string, std::string>;
using ListingWriter = std::function<void(BufferedOutput&)>;

/// The name that the file name format gives the time `t`, made by the C library's own printf.
std::string name_by_format(std::int64_t t) {
    char name[24];
    std::snprintf(name, sizeof name, std::string(texts::file_name_format).c_str(), static_cast<long>(t));
    return name;
}

class ResultFileOffer : public ::testing::Test {
protected:
    /// What the offer on `input` wrote to the console, and how it ended. The clock gives `t`.
    struct Offered {
        FileOffer offer;
        std::string output;
    };
    Offered offer(const std::string& input, VirtualFileSystem& files, const ListingWriter& write = {}) {
        const testing::MemoryFile input_file(input);
        const testing::MemoryFile output_file;
        Console console(input_file.fd(), output_file.fd());
        const ListingWriter listing = write ? write : [this](BufferedOutput& file) { file.write(listing_bytes); };
        Offered offered{offer_result_file(console, listing, [this] {
            ++clock_reads;
            return t;
        }, files), {}};
        console.out.flush();
        offered.output = output_file.contents();
        return offered;
    }

    static constexpr std::int64_t t = 1295765066;
    const std::string name = name_by_format(t);
    const std::string listing_bytes = "count\r\n2\r\n3\r\n";
    const std::string shown_name = testing::shown(texts::file_prompt) + testing::shown(texts::name_line, name);
    int clock_reads = 0;
};

TEST_F(ResultFileOffer, TheAnswerZeroWritesTheListingUnderTheNameOfTheTime) {
    VirtualFileSystem files;
    const Offered offered = offer("0\n", files);
    EXPECT_TRUE(offered.offer.answered);
    EXPECT_EQ(offered.offer.write, WriteOutcome{});
    EXPECT_EQ(offered.output, shown_name);
    EXPECT_EQ(clock_reads, 1);
    EXPECT_EQ(files.files(), (Files{{name, listing_bytes}}));
}

// A file under the name ends up as opening it in the table's file mode and writing the listing
// would leave it: the listing alone, nothing of what stood there.
TEST_F(ResultFileOffer, AFileUnderTheNameIsReplacedAsTheFileModeReplacesIt) {
    const std::string standing = "a longer file that stood there before\r\n";
    const testing::ScratchDirectory scratch;
    const std::filesystem::path model = scratch.path() / name;
    std::ofstream(model, std::ios::binary) << standing;
    std::FILE* file = std::fopen(model.c_str(), std::string(texts::file_mode).c_str());
    ASSERT_NE(file, nullptr);
    std::fwrite(listing_bytes.data(), 1, listing_bytes.size(), file);
    std::fclose(file);

    VirtualFileSystem files;
    files.add_file(name, standing);
    EXPECT_EQ(offer("0\n", files).offer.write, WriteOutcome{});
    EXPECT_EQ(files.files(), (Files{{name, testing::read_file(model)}}));
}

// Any other number declines: no time is read, no step taken, nothing written. A line without a
// number asks again.
TEST_F(ResultFileOffer, AnyOtherNumberDeclinesAndTouchesNothing) {
    struct Case {
        const char* input;
        std::size_t prompts;
    };
    for (const Case c : {Case{"1\n", 1}, Case{"2\n", 1}, Case{"-1\n", 1}, Case{"00001\n", 1}, Case{"x\n1\n", 2}}) {
        SCOPED_TRACE(c.input);
        VirtualFileSystem files;
        const Offered offered = offer(c.input, files);
        EXPECT_TRUE(offered.offer.answered);
        EXPECT_FALSE(offered.offer.write.has_value());
        std::string expected;
        for (std::size_t i = 0; i < c.prompts; ++i) {
            expected += testing::shown(texts::file_prompt);
        }
        EXPECT_EQ(offered.output, expected);
        EXPECT_TRUE(files.calls().empty());
    }
    EXPECT_EQ(clock_reads, 0);
}

// Whichever step fails, with whatever error, once the name is shown: the failure notice follows
// it, the offer keeps the step and the error, and neither the name nor a temporary file is left
// (but after a failed sync of the directory, when the whole file stands under the name).
TEST_F(ResultFileOffer, AStepThatFailsMidwayBringsTheNoticeAndIsKeptWithItsError) {
    struct Case {
        FileStep step;
        int error;
        unsigned after;
    };
    const Case cases[] = {
        {FileStep::check_name, EEXIST, 0},     {FileStep::random_bytes, ENOSYS, 0},
        {FileStep::create_new_file, ENOENT, 0}, {FileStep::write, ENOSPC, 0},
        {FileStep::write, EFBIG, 0},            {FileStep::sync_file, EIO, 0},
        {FileStep::close_file, EIO, 0},         {FileStep::check_name, EACCES, 1},
        {FileStep::replace_file, EXDEV, 0},     {FileStep::sync_directory, EIO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << platform::step_name(c.step) << " " << c.error);
        VirtualFileSystem files;
        files.fail(c.step, c.error, 0, c.after);
        const Offered offered = offer("0\n", files);
        EXPECT_TRUE(offered.offer.answered);
        EXPECT_EQ(offered.offer.write, (WriteOutcome{c.step, system_error(c.error)}));
        EXPECT_EQ(offered.output, shown_name + testing::shown(texts::failure_notice));
        const Files left = c.step == FileStep::sync_directory ? Files{{name, listing_bytes}} : Files{};
        EXPECT_EQ(files.files(), left);
    }
}

// Memory that runs out in the middle of the listing is one more way for the write to fail: the
// notice, no file, and the offer answered, so that the dialogue goes on.
TEST_F(ResultFileOffer, MemoryThatRunsOutMidwayBringsTheNoticeAndLeavesNoFile) {
    VirtualFileSystem files;
    const Offered offered = offer("0\n", files, [&](BufferedOutput& file) {
        file.write(std::string(1 << 20, '7'));
        file.flush();
        EXPECT_EQ(files.files().size(), 1U) << "the file was being written";
        throw std::bad_alloc();
    });
    EXPECT_TRUE(offered.offer.answered);
    EXPECT_EQ(offered.offer.write, (WriteOutcome{FileStep::write, system_error(ENOMEM)}));
    EXPECT_EQ(offered.output, shown_name + testing::shown(texts::failure_notice));
    EXPECT_TRUE(files.files().empty());
}

// The input ends at the prompt: the offer is over unanswered, and nothing is touched.
TEST_F(ResultFileOffer, TheInputEndingAtThePromptInterruptsTheOffer) {
    for (const char* input : {"", "x\n", " \r\n"}) {
        SCOPED_TRACE(input);
        VirtualFileSystem files;
        const Offered offered = offer(input, files);
        EXPECT_FALSE(offered.offer.answered);
        EXPECT_FALSE(offered.offer.write.has_value());
        EXPECT_TRUE(files.calls().empty());
    }
    EXPECT_EQ(clock_reads, 0);
}

}  // namespace
}  // namespace sosu::dialogue
