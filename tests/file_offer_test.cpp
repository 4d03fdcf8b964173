// The offer of the result file on its own, with a clock and file steps of the test's: the
// answer 0 writes the listing under the time's name, any other number declines, a step that
// fails midway brings the failure notice and names the step, and an offer cut short (the input
// ended, an exception, a signal) leaves no file behind.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogue/result_file.hpp"
#include "dialogue/texts.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::dialogue {
namespace {

namespace fs = std::filesystem;
using platform::FileSteps;
using platform::BufferedOutput;
using platform::WriteOutcome;
using ListingWriter = std::function<void(BufferedOutput&)>;

/// The name that the file name format gives the time `t`, made by the C library's own printf.
std::string name_by_format(std::int64_t t) {
    char name[24];
    std::snprintf(name, sizeof name, std::string(texts::file_name_format).c_str(), static_cast<long>(t));
    return name;
}

/// Runs each offer in a scratch directory of its own, the working directory where the result
/// file lands.
class FileOffer : public ::testing::Test {
protected:
    FileOffer() { fs::current_path(directory); }
    ~FileOffer() override { fs::current_path(before); }

    /// What the offer on `input` wrote to the console, and how it ended. The clock gives `t`.
    struct Offered {
        dialogue::FileOffer offer;
        std::string output;
    };
    Offered offer(const std::string& input, const FileSteps& steps, const ListingWriter& write = {}) {
        const testing::MemoryFile input_file(input);
        const testing::MemoryFile output_file;
        Console console(input_file.fd(), output_file.fd());
        const ListingWriter listing = write ? write : [this](BufferedOutput& file) { file.write(listing_bytes); };
        Offered offered{offer_result_file(console, listing, [this] {
            ++clock_reads;
            return t;
        }, steps), {}};
        console.out.flush();
        offered.output = output_file.contents();
        return offered;
    }

    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    const fs::path before = fs::current_path();
    const testing::ScratchDirectory scratch;
    const fs::path directory = scratch.path();
    static constexpr std::int64_t t = 1295765066;
    const std::string name = name_by_format(t);
    const std::string listing_bytes = "count\r\n2\r\n3\r\n";
    int clock_reads = 0;
};

TEST_F(FileOffer, TheAnswerZeroWritesTheListingUnderTheNameOfTheTime) {
    const Offered offered = offer("0\n", platform::system_file_steps());
    EXPECT_TRUE(offered.offer.answered);
    EXPECT_EQ(offered.offer.write, WriteOutcome::written);
    EXPECT_EQ(offered.output, testing::shown(texts::file_prompt) + testing::shown(texts::name_line, name));
    EXPECT_EQ(clock_reads, 1);
    EXPECT_EQ(names(), std::vector<std::string>{name});
    EXPECT_EQ(testing::read_file(directory / name), listing_bytes);
}

// A file under the name ends up as opening it in the table's file mode and writing the listing
// would leave it: the listing alone, nothing of what stood there.
TEST_F(FileOffer, AFileUnderTheNameIsReplacedAsTheFileModeReplacesIt) {
    std::ofstream(directory / name, std::ios::binary) << "a longer file that stood there before\r\n";
    const fs::path model = directory.string() + "-model";
    std::ofstream(model, std::ios::binary) << "a longer file that stood there before\r\n";
    std::FILE* file = std::fopen(model.c_str(), std::string(texts::file_mode).c_str());
    ASSERT_NE(file, nullptr);
    std::fwrite(listing_bytes.data(), 1, listing_bytes.size(), file);
    std::fclose(file);

    EXPECT_EQ(offer("0\n", platform::system_file_steps()).offer.write, WriteOutcome::written);
    EXPECT_EQ(testing::read_file(directory / name), testing::read_file(model));
    fs::remove(model);
}

// Any other number declines: no time is read, no step taken (the steps given are empty, and
// would throw if called), nothing written. A line without a number asks again.
TEST_F(FileOffer, AnyOtherNumberDeclinesAndTouchesNothing) {
    struct Case {
        const char* input;
        std::size_t prompts;
    };
    for (const Case c : {Case{"1\n", 1}, Case{"2\n", 1}, Case{"-1\n", 1}, Case{"00001\n", 1}, Case{"x\n1\n", 2}}) {
        SCOPED_TRACE(c.input);
        const Offered offered = offer(c.input, FileSteps{});
        EXPECT_TRUE(offered.offer.answered);
        EXPECT_FALSE(offered.offer.write.has_value());
        std::string expected;
        for (std::size_t i = 0; i < c.prompts; ++i) {
            expected += testing::shown(texts::file_prompt);
        }
        EXPECT_EQ(offered.output, expected);
    }
    EXPECT_EQ(clock_reads, 0);
    EXPECT_TRUE(names().empty());
}

// Whichever step fails, once the name is shown: the failure notice follows it, the offer keeps
// the step that failed, and neither the name nor a temporary file is left.
TEST_F(FileOffer, AStepThatFailsMidwayBringsTheNoticeAndIsKept) {
    using Breaking = void (*)(FileSteps&);
    struct Case {
        const char* step;
        Breaking breaking;
        WriteOutcome expected;
    };
    const Case cases[] = {
        {"create_new_file", [](FileSteps& steps) { steps.create_new_file = [](const std::string&) { return platform::NewFile{}; }; },
         WriteOutcome::not_created},
        {"write",
         [](FileSteps& steps) {
             // The file is made, but its descriptor is one that cannot be written.
             steps.create_new_file = [](const std::string& temporary) {
                 const platform::NewFile created = platform::create_new_file(temporary);
                 const int read_only = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
                 dup2(read_only, created.fd);
                 close(read_only);
                 return created;
             };
         },
         WriteOutcome::write_failed},
        {"sync_file", [](FileSteps& steps) { steps.sync_file = [](int) { return false; }; }, WriteOutcome::sync_failed},
        {"replace_file", [](FileSteps& steps) { steps.replace_file = [](const std::string&, const std::string&) { return false; }; },
         WriteOutcome::rename_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FileSteps steps = platform::system_file_steps();
        c.breaking(steps);
        const Offered offered = offer("0\n", steps);
        EXPECT_TRUE(offered.offer.answered);
        EXPECT_EQ(offered.offer.write, c.expected);
        EXPECT_EQ(offered.output, testing::shown(texts::file_prompt) + testing::shown(texts::name_line, name) +
                                      testing::shown(texts::failure_notice));
        EXPECT_TRUE(names().empty()) << names().front();
    }
}

// The input ends at the prompt: the offer is over unanswered, and nothing is touched.
TEST_F(FileOffer, TheInputEndingAtThePromptInterruptsTheOffer) {
    for (const char* input : {"", "x\n", " \r\n"}) {
        SCOPED_TRACE(input);
        const Offered offered = offer(input, FileSteps{});
        EXPECT_FALSE(offered.offer.answered);
        EXPECT_FALSE(offered.offer.write.has_value());
    }
    EXPECT_EQ(clock_reads, 0);
    EXPECT_TRUE(names().empty());
}

// An exception out of the listing (memory that ran out) reaches the caller with no notice, and
// a signal that ends the program midway ends it as it would have: either way the file is gone.
TEST_F(FileOffer, AnExceptionOrASignalMidwayLeavesNoFile) {
    const auto half_then = [this](auto stop) {
        return [this, stop](BufferedOutput& file) {
            file.write(std::string(1 << 20, '7'));
            file.flush();
            EXPECT_EQ(names().size(), 1U) << "the file was being written";
            stop();
        };
    };
    EXPECT_THROW(offer("0\n", platform::system_file_steps(), half_then([] { throw std::bad_alloc(); })),
                 std::bad_alloc);
    EXPECT_TRUE(names().empty());

    EXPECT_EXIT(offer("0\n", platform::system_file_steps(), half_then([] { std::raise(SIGTERM); })),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace sosu::dialogue
