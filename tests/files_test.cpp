// The temporary file is made by the system's own call only where nothing stands under its name:
// whatever was planted there (a file, a link to a file or to nothing, a directory, a FIFO) is
// neither opened, followed, emptied nor made, and the name is said to be taken.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.hpp"
#include "tests/support/scratch_directory.hpp"

namespace sosu::platform {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

class Files : public ::testing::Test {
protected:
    const testing::ScratchDirectory scratch;
    const fs::path directory = scratch.path();
};

TEST_F(Files, ANewFileIsMadeWhereNothingStands) {
    const fs::path name = directory / "new";
    const NewFile made = create_new_file(name.string());
    ASSERT_GE(made.fd, 0);
    EXPECT_FALSE(made.name_taken);
    EXPECT_EQ(::write(made.fd, "17\r\n", 4), 4);
    EXPECT_TRUE(close_file(made.fd));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(name)));
    EXPECT_EQ(read_file(name), "17\r\n");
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
        const NewFile made = create_new_file(name.string());
        EXPECT_EQ(made.fd, -1);
        EXPECT_TRUE(made.name_taken);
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

}  // namespace
}  // namespace sosu::platform
