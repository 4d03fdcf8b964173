// The system's file system (platform/files_posix.cpp) as the durable write takes it: the
// temporary file is made only where nothing stands under its name, what stands under the name
// is told apart, the directory synced is the one that holds the name, and a durable write on
// the real disk leaves the whole file or none, a signal midway included.

#include <gtest/gtest.h>

#include <array>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/durable_write.hpp"
#include "platform/files.hpp"
#include "tests/support/result_files.hpp"
#include "tests/support/scratch_directory.hpp"
#include "tests/support/virtual_file_system.hpp"

namespace sosu::platform {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::system_error;

class Files : public ::testing::Test {
protected:
    /// The names in the directory.
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }

    FileSystem& files = system_files();
    const testing::ScratchDirectory scratch;
    const fs::path directory = scratch.path();
};

TEST_F(Files, ANewFileIsMadeWhereNothingStands) {
    const fs::path name = directory / "new";
    const NewFile made = files.create_new_file(name.string());
    ASSERT_GE(made.fd, 0);
    EXPECT_FALSE(made.error);
    const std::array<std::string_view, 3> lines{"17\r\n", "", "19\r\n"};
    const Transfer written = files.write(made.fd, Pieces(lines));
    EXPECT_EQ(written.count, 8U) << "the pieces in one call";
    EXPECT_FALSE(written.error);
    EXPECT_FALSE(files.close_file(made.fd));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(read_file(name), "17\r\n19\r\n");
    EXPECT_EQ(files.close_file(made.fd), system_error(EBADF)) << "closed twice";
}

TEST_F(Files, NothingPlantedUnderTheNameIsOpenedFollowedOrMade) {
    const fs::path name = directory / "planted";
    const fs::path target = directory / "target";
    const std::string kept = "kept\n";
    // A FIFO is held open for reading, so that a call that opened it for writing would return
    // at once instead of waiting for a reader.
    int reader = -1;
    struct Planted {
        const char* what;
        std::function<void()> plant;
    };
    const Planted cases[] = {
        {"a file", [&] { std::ofstream(name, std::ios::binary) << kept; }},
        {"a link to a file", [&] {
             std::ofstream(target, std::ios::binary) << kept;
             fs::create_symlink(target, name);
         }},
        {"a link to nothing", [&] { fs::create_symlink(target, name); }},
        {"a directory", [&] { fs::create_directory(name); }},
        {"a FIFO", [&] {
             ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0);
             reader = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
             ASSERT_GE(reader, 0);
         }},
    };
    for (const Planted& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        const auto planted = fs::symlink_status(name).type();
        const bool target_there = fs::exists(target);
        const NewFile made = files.create_new_file(name.string());
        EXPECT_EQ(made.fd, -1);
        EXPECT_EQ(made.error, std::errc::file_exists);
        if (made.fd >= 0) {
            ::close(made.fd);
        }
        EXPECT_EQ(fs::symlink_status(name).type(), planted);
        if (planted == fs::file_type::regular) {
            EXPECT_EQ(read_file(name), kept);
        }
        EXPECT_EQ(fs::exists(target), target_there) << "the link was followed";
        if (target_there) {
            EXPECT_EQ(read_file(target), kept);
        }
        if (reader >= 0) {
            ::close(reader);
            reader = -1;
        }
        fs::remove_all(name);
        fs::remove(target);
    }
}

TEST_F(Files, WhatStandsUnderTheNameIsToldApart) {
    const fs::path name = directory / "1797255583";
    struct Case {
        const char* what;
        std::function<void()> plant;
        std::error_code refusal;
    };
    const auto file = [&](fs::perms permissions) {
        std::ofstream(name, std::ios::binary) << "kept\n";
        fs::permissions(name, permissions);
    };
    const Case cases[] = {
        {"nothing", [] {}, {}},
        {"a file of this user's", [&] { file(fs::perms::owner_read | fs::perms::owner_write); }, {}},
        {"a link to nothing", [&] { fs::create_symlink("missing", name); }, {}},
        {"a directory", [&] { fs::create_directory(name); }, std::make_error_code(std::errc::file_exists)},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); },
         std::make_error_code(std::errc::file_exists)},
        // In a directory where only the owner of a name may replace it (the sticky bit, as on
        // /tmp), this user's own file in this user's own directory.
        {"a file of this user's in a sticky directory of this user's", [&] {
             file(fs::perms::owner_read | fs::perms::owner_write);
             fs::permissions(directory, fs::perms::sticky_bit, fs::perm_options::add);
         }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        EXPECT_EQ(files.check_name(name.string()), c.refusal);
        fs::permissions(directory, fs::perms::sticky_bit, fs::perm_options::remove);
        fs::remove_all(name);
    }
    // This user's own file in a sticky directory of another user's, which only root can make
    // here: the file's owner may replace it.
    if (geteuid() == 0) {
        file(fs::perms::owner_read | fs::perms::owner_write);
        fs::permissions(directory, fs::perms::sticky_bit, fs::perm_options::add);
        ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);
        EXPECT_EQ(files.check_name(name.string()), std::error_code());
        ASSERT_EQ(::chown(directory.c_str(), 0, 0), 0);
        fs::permissions(directory, fs::perms::sticky_bit, fs::perm_options::remove);
        fs::remove(name);
    }
    // Where nothing can be known: the name's directory is a file.
    std::ofstream(directory / "file") << "";
    EXPECT_EQ(files.check_name((directory / "file" / "1797255583").string()), system_error(ENOTDIR));
    // A file this user may not write; root may write any.
    if (geteuid() != 0) {
        file(fs::perms::owner_read);
        EXPECT_EQ(files.check_name(name.string()), system_error(EACCES));
    }
}

TEST_F(Files, ADirectoryThatCannotBeOpenedForItsSyncIsAFailedSync) {
    // No descriptor left for the directory (EMFILE): the file descriptor limit is set to the
    // lowest free descriptor for the call. (Synced first with descriptors to spare: the
    // sanitizer's check of the call then needs none of its own under the limit.)
    const std::string name = (directory / "1797255583").string();
    EXPECT_FALSE(files.sync_directory(name));
    rlimit before_limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before_limit), 0);
    const int lowest_free = dup(STDIN_FILENO);
    ASSERT_GE(lowest_free, 0);
    close(lowest_free);
    rlimit no_more = before_limit;
    no_more.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &no_more), 0);
    const std::error_code synced = files.sync_directory(name);
    setrlimit(RLIMIT_NOFILE, &before_limit);
    EXPECT_EQ(synced, system_error(EMFILE));
}

TEST_F(Files, TheDirectorySyncedIsTheOneThatHoldsTheName) {
    // Seen from outside by whether it can be opened: a directory that is gone cannot.
    struct Case {
        std::string name;
        std::error_code error;
    };
    const Case cases[] = {
        {"1797255583", {}},  // the working directory
        {(directory / "1797255583").string(), {}},
        {(directory / "gone" / "1797255583").string(), system_error(ENOENT)},
        {"/1797255583", {}},  // the root
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(files.sync_directory(c.name), c.error);
    }
}

TEST_F(Files, ADurableWriteOnTheDiskLeavesTheWholeFileUnderItsNameAndNothingBeside) {
    const std::string name = (directory / "1797255583").string();
    std::ofstream(name, std::ios::binary) << "what stood there before\r\n";
    const std::string listing = "count\r\n2\r\n3\r\n";
    EXPECT_EQ(write_durably(name, [&](BufferedOutput& out) { out.write(listing); }, files), WriteOutcome{});
    EXPECT_EQ(names(), std::vector<std::string>{"1797255583"});
    EXPECT_EQ(read_file(name), listing);
}

// A signal that ends the program midway ends it as it would have ended it, the file removed
// first; memory that runs out (std::bad_alloc) leaves no file either.
TEST_F(Files, ASignalOrMemoryThatRunsOutMidwayLeavesNoFile) {
    const std::string name = (directory / "1797255583").string();
    const auto half_then = [&](auto stop) {
        return [&, stop](BufferedOutput& out) {
            out.write(std::string(1 << 20, '7'));
            out.flush();
            ASSERT_EQ(names().size(), 1U) << "the file was being written";
            EXPECT_TRUE(testing::is_temporary_name_of(names()[0], "1797255583")) << names()[0];
            stop();
        };
    };
    EXPECT_EQ(write_durably(name, half_then([] { throw std::bad_alloc(); }), files).error,
              std::errc::not_enough_memory);
    EXPECT_TRUE(names().empty());

    EXPECT_EXIT(write_durably(name, half_then([] { std::raise(SIGTERM); }), files),
                ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(names().empty());
}

}  // namespace
}  // namespace sosu::platform
