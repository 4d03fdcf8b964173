// The durable write step by step, each of the system's steps made to fail in turn through
// FileSteps: the outcome names the step, the name keeps what stood there, and nothing is
// left under the temporary name. The end-to-end suite makes the real system fail.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/durable_write.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/scratch_directory.hpp"

namespace sosu::platform {
namespace {

namespace fs = std::filesystem;

class DurableWrite : public ::testing::Test {
protected:
    DurableWrite() { std::ofstream(name, std::ios::binary) << before; }

    /// The names in the directory beside `name`.
    std::vector<std::string> others() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            if (entry.path() != name) {
                found.push_back(entry.path().filename().string());
            }
        }
        return found;
    }

    std::string contents() const { return testing::read_file(name); }

    /// Writes `listing` through `steps`, keeping every temporary name drawn.
    WriteOutcome write(FileSteps steps) {
        auto create = std::move(steps.create_new_file);
        steps.create_new_file = [this, create](const std::string& temporary) {
            drawn.push_back(temporary);
            return create(temporary);
        };
        return write_durably(name, [this](BufferedOutput& out) { out.write(listing); }, steps);
    }

    const testing::ScratchDirectory scratch;
    const fs::path directory = scratch.path();
    const std::string name = (directory / "1797255583").string();
    const std::string before = "what stood there before\r\n";
    const std::string listing = "count\r\n2\r\n3\r\n";
    std::vector<std::string> drawn;
};

TEST_F(DurableWrite, AllStepsWellWritesTheWholeFileUnderItsNameAndNothingBeside) {
    EXPECT_EQ(write(system_file_steps()), WriteOutcome::written);
    EXPECT_EQ(contents(), listing);
    EXPECT_TRUE(others().empty());
    ASSERT_EQ(drawn.size(), 1U);
    EXPECT_TRUE(testing::is_temporary_name_of(fs::path(drawn[0]).filename().string(), "1797255583")) << drawn[0];
}

TEST_F(DurableWrite, EachFailedStepIsNamedAndLeavesTheNameAsItWas) {
    using Breaking = void (*)(FileSteps&);
    struct Case {
        const char* step;
        Breaking breaking;
        WriteOutcome expected;
    };
    const Case cases[] = {
        {"may_replace", [](FileSteps& steps) { steps.may_replace = [](const std::string&) { return false; }; },
         WriteOutcome::name_kept},
        {"random_bytes", [](FileSteps& steps) { steps.random_bytes = [](std::span<unsigned char>) { return false; }; },
         WriteOutcome::no_random_name},
        {"create_new_file", [](FileSteps& steps) { steps.create_new_file = [](const std::string&) { return NewFile{}; }; },
         WriteOutcome::not_created},
        {"every name taken",
         [](FileSteps& steps) { steps.create_new_file = [](const std::string&) { return NewFile{-1, true}; }; },
         WriteOutcome::not_created},
        {"write",
         [](FileSteps& steps) {
             // The file is made, but its descriptor is one that cannot be written.
             steps.create_new_file = [](const std::string& temporary) {
                 const NewFile created = create_new_file(temporary);
                 const int read_only = open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
                 dup2(read_only, created.fd);
                 close(read_only);
                 return created;
             };
         },
         WriteOutcome::write_failed},
        {"sync_file", [](FileSteps& steps) { steps.sync_file = [](int) { return false; }; }, WriteOutcome::sync_failed},
        {"close_file", [](FileSteps& steps) { steps.close_file = [](int fd) { return !close_file(fd); }; },
         WriteOutcome::close_failed},
        {"may_replace before the rename",
         [](FileSteps& steps) {
             steps.may_replace = [asked = 0](const std::string&) mutable { return ++asked == 1; };
         },
         WriteOutcome::name_kept_at_rename},
        {"replace_file", [](FileSteps& steps) { steps.replace_file = [](const std::string&, const std::string&) { return false; }; },
         WriteOutcome::rename_failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        FileSteps steps = system_file_steps();
        c.breaking(steps);
        EXPECT_EQ(write(steps), c.expected);
        EXPECT_EQ(contents(), before);
        EXPECT_TRUE(others().empty()) << others().front();
        drawn.clear();
    }
}

TEST_F(DurableWrite, AFailedDirectorySyncIsNamedAndKeepsTheWholeFileUnderItsName) {
    // The directory is synced only once the name holds the whole file; when its sync fails,
    // the file is kept there: it is most likely on the disk already.
    FileSteps steps = system_file_steps();
    std::vector<std::string> asked;
    steps.sync_directory = [&](const std::string& synced) {
        asked.push_back(synced);
        EXPECT_EQ(contents(), listing) << "the directory synced before the rename";
        return false;
    };
    EXPECT_EQ(write(steps), WriteOutcome::directory_sync_failed);
    EXPECT_EQ(asked, std::vector<std::string>{name});
    EXPECT_EQ(contents(), listing);
    EXPECT_TRUE(others().empty());
}

TEST_F(DurableWrite, ADirectoryThatCannotBeOpenedForItsSyncIsAFailedSync) {
    // No descriptor left for the directory (EMFILE): the file descriptor limit is set to the
    // lowest free descriptor for the call.
    rlimit before_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before_limit), 0);
    const int lowest_free = dup(STDIN_FILENO);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit no_more = before_limit;
    no_more.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &no_more), 0);
    const bool synced = sync_directory(name);
    setrlimit(RLIMIT_NOFILE, &before_limit);
    EXPECT_FALSE(synced);
    EXPECT_TRUE(sync_directory(name));
}

TEST_F(DurableWrite, TheDirectorySyncedIsTheOneThatHoldsTheName) {
    // Seen from outside by whether it can be opened: a directory that is gone cannot.
    struct Case {
        std::string name;
        bool synced;
    };
    const Case cases[] = {
        {"1797255583", true},  // the working directory
        {name, true},
        {(directory / "gone" / "1797255583").string(), false},
        {"/1797255583", true},  // the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sync_directory(c.name), c.synced);
    }
}

/// The SIGUSR1 taken by a handler of another part of the process.
volatile std::sig_atomic_t taken_elsewhere = 0;
extern "C" void take_elsewhere(int) {
    taken_elsewhere = taken_elsewhere + 1;
}

TEST_F(DurableWrite, ASignalThatAnotherPartOfTheProcessHandlesStaysItsOwnDuringTheWrite) {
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
    });
    sigaction(SIGUSR1, &before_test, nullptr);
    EXPECT_EQ(taken_elsewhere, 1);
    EXPECT_EQ(outcome, WriteOutcome::written);
    EXPECT_EQ(contents(), listing);
}

TEST_F(DurableWrite, ATakenTemporaryNameIsDrawnAgainAndTheDrawsAreBounded) {
    FileSteps steps = system_file_steps();
    steps.create_new_file = [taken = 0](const std::string& temporary) mutable {
        return ++taken <= 3 ? NewFile{-1, true} : create_new_file(temporary);
    };
    EXPECT_EQ(write(steps), WriteOutcome::written);
    EXPECT_EQ(contents(), listing);
    EXPECT_EQ(std::set<std::string>(drawn.begin(), drawn.end()).size(), 4U) << "a name drawn twice";

    drawn.clear();
    steps.create_new_file = [](const std::string&) { return NewFile{-1, true}; };
    EXPECT_EQ(write(steps), WriteOutcome::not_created);
    EXPECT_EQ(drawn.size(), 100U);
}

TEST_F(DurableWrite, AnExceptionOutOfTheWriteRemovesTheFileOnItsWayOut) {
    EXPECT_THROW(write_durably(name, [](BufferedOutput& out) {
        out.write(std::string(1 << 20, '7'));
        throw std::bad_alloc();
    }), std::bad_alloc);
    EXPECT_EQ(contents(), before);
    EXPECT_TRUE(others().empty());
}

TEST_F(DurableWrite, TheDiskIsAskedToTakeEachStretchOfEightMebibytesAsItIsWritten) {
    FileSteps steps = system_file_steps();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> asked;
    steps.start_write_back = [&](int, std::uint64_t offset, std::uint64_t length) { asked.emplace_back(offset, length); };
    const std::uint64_t size = std::uint64_t{20} << 20;
    EXPECT_EQ(write_durably(name, [&](BufferedOutput& out) {
        for (std::uint64_t left = size; left > 0; left -= 1 << 16) {
            out.write(std::string(1 << 16, '1'));
        }
    }, steps), WriteOutcome::written);
    EXPECT_EQ(fs::file_size(name), size);
    // Each stretch from where the one before ended, none shorter than 8 MiB: the last 4 MiB
    // are left to the sync.
    ASSERT_EQ(asked.size(), 2U);
    std::uint64_t next = 0;
    for (const auto& [offset, length] : asked) {
        EXPECT_EQ(offset, next);
        EXPECT_GE(length, std::uint64_t{8} << 20);
        next = offset + length;
    }
}

}  // namespace
}  // namespace sosu::platform
