// The durable write step by step on the tests' file system: each step made to fail in turn
// with an error of its own, interrupted, or cut short. A failed step is named with its error,
// the name keeps what stood there, nothing is left under the temporary name, and each
// descriptor is closed once. tests/files_test.cpp runs it on the system's file system, and the
// end-to-end suite makes the real system fail.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/durable_write.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/virtual_file_system.hpp"

namespace sosu::platform {
namespace {

using testing::system_error;
using Files = std::map<std::string, std::string>;

using testing::VirtualFileSystem;

/// The temporary names that the file was to be made under, in order.
std::vector<std::string> drawn(const VirtualFileSystem& files) {
    std::vector<std::string> names;
    for (const VirtualFileSystem::Call& call : files.calls_of(FileStep::create_new_file)) {
        names.push_back(call.subject);
    }
    return names;
}

/// Every descriptor made was closed, once, and nothing was called with one closed.
void expect_descriptors_closed_once(const VirtualFileSystem& files) {
    EXPECT_TRUE(files.open_descriptors().empty());
    for (const VirtualFileSystem::Call& call : files.misuses()) {
        ADD_FAILURE() << step_name(call.step) << " of descriptor " << call.subject << ", not open";
    }
}

class DurableWrite : public ::testing::Test {
protected:
    /// Writes the listing durably under the name through `on`.
    WriteOutcome write(VirtualFileSystem& on) {
        return write_durably(name, [this](BufferedOutput& out) { out.write(listing); }, on);
    }

    const std::string name = "1797255583";
    const std::string before = "what stood there before\r\n";
    const std::string listing = "count\r\n2\r\n3\r\n";
};

TEST_F(DurableWrite, AllStepsWellWriteTheWholeFileUnderItsNameAndNothingBeside) {
    VirtualFileSystem files;
    files.add_file(name, before);
    EXPECT_EQ(write(files), WriteOutcome{});
    EXPECT_EQ(files.files(), (Files{{name, listing}}));
    // Synced before it is closed and renamed; the name checked before the write and again
    // before the rename; the directory synced once the name holds the file.
    using enum FileStep;
    EXPECT_EQ(files.steps(), (std::vector{check_name, random_bytes, create_new_file, write, sync_file,
                                          close_file, check_name, replace_file, sync_directory}));
    ASSERT_EQ(drawn(files).size(), 1U);
    EXPECT_TRUE(testing::is_temporary_name_of(drawn(files)[0], name)) << drawn(files)[0];
    const VirtualFileSystem::Call renamed = files.calls_of(replace_file).at(0);
    EXPECT_EQ(renamed.subject, drawn(files)[0]);
    EXPECT_EQ(renamed.target, name);
    EXPECT_EQ(files.calls_of(sync_directory).at(0).subject, name);
    expect_descriptors_closed_once(files);
}

TEST_F(DurableWrite, EachFailedStepIsNamedWithItsErrorAndLeavesTheNameAsItWas) {
    struct Case {
        FileStep step;
        int error;
        unsigned after;  // calls of the step that succeed first
    };
    const Case cases[] = {
        {FileStep::check_name, EACCES, 0},
        {FileStep::check_name, EEXIST, 0},
        {FileStep::random_bytes, ENOSYS, 0},
        {FileStep::create_new_file, EACCES, 0},
        {FileStep::create_new_file, ENOSPC, 0},
        {FileStep::write, ENOSPC, 0},
        {FileStep::write, EFBIG, 0},  // a file size limit
        {FileStep::write, EIO, 0},
        {FileStep::sync_file, EIO, 0},
        {FileStep::close_file, EIO, 0},
        // A close is not taken again: the descriptor is closed already, and its number may be
        // another's by then.
        {FileStep::close_file, EINTR, 0},
        // The name came to hold what may not be replaced while the file was written.
        {FileStep::check_name, EEXIST, 1},
        {FileStep::replace_file, EXDEV, 0},
        {FileStep::replace_file, EACCES, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << step_name(c.step) << " " << c.error << " after " << c.after);
        VirtualFileSystem files;
        files.add_file(name, before);
        files.fail(c.step, c.error, 0, c.after);
        EXPECT_EQ(write(files), (WriteOutcome{c.step, system_error(c.error)}));
        EXPECT_EQ(files.files(), (Files{{name, before}}));
        EXPECT_EQ(files.calls_of(c.step).size(), c.after + 1U) << "the step was taken again";
        EXPECT_TRUE(files.calls_of(FileStep::sync_directory).empty());
        expect_descriptors_closed_once(files);
    }
}

TEST_F(DurableWrite, AFailedDirectorySyncIsNamedAndKeepsTheWholeFileUnderItsName) {
    // The directory is synced only once the name holds the whole file; when its sync fails,
    // the file is kept there: it is most likely on the disk already.
    for (const int error : {EIO, ENOSPC, EMFILE}) {
        SCOPED_TRACE(error);
        VirtualFileSystem files;
        files.add_file(name, before);
        files.fail(FileStep::sync_directory, error, 0);
        EXPECT_EQ(write(files), (WriteOutcome{FileStep::sync_directory, system_error(error)}));
        EXPECT_EQ(files.files(), (Files{{name, listing}}));
        EXPECT_EQ(files.steps().back(), FileStep::sync_directory);
        expect_descriptors_closed_once(files);
    }
}

TEST_F(DurableWrite, AnInterruptedStepIsTakenAgain) {
    // EINTR: a signal that a handler took came in the middle of the call. The close alone is
    // not taken again (above).
    for (const FileStep step : {FileStep::random_bytes, FileStep::create_new_file, FileStep::write,
                                FileStep::sync_file, FileStep::sync_directory}) {
        SCOPED_TRACE(step_name(step));
        VirtualFileSystem files;
        files.add_file(name, before);
        files.fail(step, EINTR, 3);
        EXPECT_EQ(write(files), WriteOutcome{});
        EXPECT_EQ(files.files(), (Files{{name, listing}}));
        EXPECT_EQ(files.calls_of(step).size(), 4U);
        expect_descriptors_closed_once(files);
    }
}

TEST_F(DurableWrite, WritesAndDrawsCutShortGoOnWithTheRest) {
    for (const std::size_t most : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        SCOPED_TRACE(most);
        VirtualFileSystem files;
        files.take_at_most(FileStep::write, most);
        files.take_at_most(FileStep::random_bytes, most);
        // An interruption among them, with nothing taken.
        files.fail(FileStep::write, EINTR, 1, 1);
        EXPECT_EQ(write(files), WriteOutcome{});
        EXPECT_EQ(files.files(), (Files{{name, listing}}));
        EXPECT_EQ(files.calls_of(FileStep::write).size(), (listing.size() + most - 1) / most + 1);
        EXPECT_EQ(files.calls_of(FileStep::random_bytes).size(), (10 + most - 1) / most);
        ASSERT_EQ(drawn(files).size(), 1U);
        EXPECT_TRUE(testing::is_temporary_name_of(drawn(files)[0], name)) << drawn(files)[0];
    }
}

TEST_F(DurableWrite, ATakenTemporaryNameIsDrawnAgainAndTheDrawsAreBounded) {
    VirtualFileSystem files;
    files.add_file(name, before);
    files.fail(FileStep::create_new_file, EEXIST, 3);
    EXPECT_EQ(write(files), WriteOutcome{});
    EXPECT_EQ(files.files(), (Files{{name, listing}}));
    const std::vector<std::string> names = drawn(files);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4U) << "a name drawn twice";

    VirtualFileSystem all_taken;
    all_taken.fail(FileStep::create_new_file, EEXIST, 0);
    EXPECT_EQ(write(all_taken), (WriteOutcome{FileStep::create_new_file, system_error(EEXIST)}));
    EXPECT_EQ(drawn(all_taken).size(), 100U);
    EXPECT_TRUE(all_taken.files().empty());
}

TEST_F(DurableWrite, MemoryThatRunsOutDuringTheWriteIsAFailedWriteAndLeavesNoFile) {
    VirtualFileSystem files;
    files.add_file(name, before);
    const WriteOutcome outcome = write_durably(name, [](BufferedOutput& out) {
        out.write(std::string(1 << 20, '7'));
        throw std::bad_alloc();
    }, files);
    EXPECT_EQ(outcome, (WriteOutcome{FileStep::write, system_error(ENOMEM)}));
    EXPECT_EQ(files.files(), (Files{{name, before}}));
    expect_descriptors_closed_once(files);
}

TEST_F(DurableWrite, AnyOtherExceptionOutOfTheWriteRemovesTheFileOnItsWayOut) {
    VirtualFileSystem files;
    files.add_file(name, before);
    EXPECT_THROW(write_durably(name, [](BufferedOutput& out) {
        out.write(std::string(1 << 20, '7'));
        throw std::runtime_error("the listing's own failure");
    }, files), std::runtime_error);
    EXPECT_EQ(files.files(), (Files{{name, before}}));
    expect_descriptors_closed_once(files);
}

TEST_F(DurableWrite, TheDiskIsAskedToTakeEachStretchOfEightMebibytesAsItIsWritten) {
    VirtualFileSystem files;
    files.add_file(name, before);
    const std::uint64_t size = std::uint64_t{20} << 20;
    EXPECT_EQ(write_durably(name, [&](BufferedOutput& out) {
        for (std::uint64_t left = size; left > 0; left -= 1 << 16) {
            out.write(std::string(1 << 16, '1'));
        }
    }, files), WriteOutcome{});
    EXPECT_EQ(files.files().at(name).size(), size);
    // Each stretch from where the one before ended, as soon as it holds 8 MiB (the listing is
    // handed on 64 KiB at a time): the last 4 MiB are left to the sync.
    const std::uint64_t stretch = std::uint64_t{8} << 20;
    using Stretches = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    EXPECT_EQ(files.write_backs(), (Stretches{{0, stretch}, {stretch, stretch}}));
    EXPECT_TRUE(files.reservations().empty()) << "blocks set aside for bytes nobody said would come";
}

// A listing that says how long it is has the new file's blocks set aside ahead of its writes,
// as a redirected console's are: each stretch asked for before any of its bytes is written,
// one after another from the end of the count line, and none past the listing's end, so that a
// whole file holds no block beyond its size. A listing cut short leaves at most the reach set
// aside past what it wrote.
TEST_F(DurableWrite, TheFilesBlocksAreSetAsideAheadOfAnExpectedStretchAndNeverPastIt) {
    const std::string head = "count\r\n";
    const std::uint64_t piece = 1 << 16;
    for (const std::uint64_t stretch : {std::uint64_t{20} << 20, std::uint64_t{3} << 20}) {
        for (const bool cut_short : {false, true}) {
            SCOPED_TRACE(std::to_string(stretch) + (cut_short ? " bytes, cut short" : " bytes"));
            VirtualFileSystem files;
            const std::uint64_t written = cut_short ? stretch / 2 : stretch;
            EXPECT_EQ(write_durably(name, [&](BufferedOutput& out) {
                out.write(head);
                out.expect(stretch);
                for (std::uint64_t done = 0; done < written; done += piece) {
                    out.write(std::string(piece, '1'));
                }
            }, files), WriteOutcome{});
            EXPECT_EQ(files.files().at(name).size(), head.size() + written);
            std::uint64_t reach = head.size();
            for (const VirtualFileSystem::Reservation& asked : files.reservations()) {
                EXPECT_EQ(asked.offset, reach) << "not from where the last one ended";
                EXPECT_LE(asked.size_then, asked.offset) << "asked for after its bytes were written";
                reach = asked.offset + asked.length;
            }
            EXPECT_LE(reach, head.size() + stretch) << "set aside past the listing";
            if (cut_short) {
                EXPECT_LE(reach, head.size() + written + BufferedOutput::reserve_ahead + piece);
            } else {
                EXPECT_EQ(reach, head.size() + stretch) << "the listing's end not set aside";
            }
            expect_descriptors_closed_once(files);
        }
    }
}

/// The SIGUSR1 taken by a handler of another part of the process.
volatile std::sig_atomic_t taken_elsewhere = 0;
extern "C" void take_elsewhere(int) {
    taken_elsewhere = taken_elsewhere + 1;
}

TEST_F(DurableWrite, ASignalThatAnotherPartOfTheProcessHandlesStaysItsOwnDuringTheWrite) {
    VirtualFileSystem files;
    files.add_file(name, before);
    // As a sanitizer's fault report or a fuzzer's timer: the removal does not take it over.
    struct sigaction elsewhere {};
    elsewhere.sa_handler = take_elsewhere;
    struct sigaction before_test {};
    ASSERT_EQ(sigaction(SIGUSR1, &elsewhere, &before_test), 0);
    const WriteOutcome outcome = write_durably(name, [this](BufferedOutput& out) {
        out.write(listing);
        struct sigaction now {};
        sigaction(SIGUSR1, nullptr, &now);
        ASSERT_EQ(now.sa_handler, &take_elsewhere) << "the removal took the signal over";
        std::raise(SIGUSR1);
    }, files);
    sigaction(SIGUSR1, &before_test, nullptr);
    EXPECT_EQ(taken_elsewhere, 1);
    EXPECT_EQ(outcome, WriteOutcome{});
    EXPECT_EQ(files.files(), (Files{{name, listing}}));
}

}  // namespace
}  // namespace sosu::platform
