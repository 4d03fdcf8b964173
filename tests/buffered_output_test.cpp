// The buffered output hands its bytes on as they are, however the writes fall across the
// buffer, and a failed hand-on fails the output.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <span>
#include <thread>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/buffered_output.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/scratch_directory.hpp"

namespace sosu::platform {
namespace {

TEST(BufferedOutput, KeepsEveryByteAsItIsAcrossManyBufferFills) {
    const testing::MemoryFile file;
    std::string expected;
    {
        BufferedOutput out(file.fd());
        for (int i = 0; i < 100000; ++i) {
            out.write("\x82\xA0\n\r");  // no line end of its own: a line feed stays one
            expected += "\x82\xA0\n\r";
        }
        out.write(std::string(1 << 20, 'z'));
        expected += std::string(1 << 20, 'z');
        out.write("end");
        expected += "end";
        EXPECT_TRUE(out.flush());
    }
    EXPECT_TRUE(file.contents() == expected);
}

TEST(BufferedOutput, AFailedWriteIsReported) {
    const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    BufferedOutput out(fd);
    out.write("lost\r\n");
    EXPECT_FALSE(out.failed());
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    close(fd);
}

TEST(BufferedOutput, AHandOnThatFailsDropsTheRest) {
    std::vector<std::string> handed;
    BufferedOutput out([&](std::span<const std::string_view> pieces) {
        handed.emplace_back();
        for (std::string_view piece : pieces) {
            handed.back() += piece;
        }
        return handed.size() < 2;
    });
    out.write("first");
    EXPECT_TRUE(out.flush());
    EXPECT_TRUE(out.flush()) << "nothing to hand on";
    out.write(std::string(1 << 17, 'x'));  // larger than the buffer: handed on at once
    EXPECT_TRUE(out.failed());
    out.write("dropped");
    EXPECT_FALSE(out.flush());
    ASSERT_EQ(handed.size(), 2U);
    EXPECT_EQ(handed[0], "first");
    EXPECT_EQ(handed[1].size(), std::size_t{1} << 17);
}

TEST(BufferedOutput, AFullBufferIsHandedOnWholeAndOnlyOnceMoreComes) {
    constexpr std::size_t size = BufferedOutput::buffer_size;
    std::vector<std::size_t> handed;
    BufferedOutput out([&](std::span<const std::string_view> pieces) {
        EXPECT_EQ(pieces.size(), 1U);
        handed.push_back(pieces.front().size());
        return true;
    });
    out.write(std::string(size - 1, 'a'));
    out.write("b");  // fills it to the last byte: still held
    EXPECT_TRUE(handed.empty());
    out.write("c");
    EXPECT_EQ(handed, std::vector<std::size_t>{size});
    out.write(std::string(size - 1, 'd'));  // fills it again, after the "c"
    EXPECT_EQ(handed, std::vector<std::size_t>{size});
    out.write(std::string(size + 1, 'e'));  // more than it holds: handed on at once, after it
    EXPECT_EQ(handed, (std::vector<std::size_t>{size, size, size + 1}));
    out.write("f");
    out.write(std::string(size, 'g'));  // just what it holds: held, once the "f" is handed on
    EXPECT_EQ(handed, (std::vector<std::size_t>{size, size, size + 1, 1}));
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(handed, (std::vector<std::size_t>{size, size, size + 1, 1, size}));
}

// Pieces that fit in what is left of the buffer are held after what it holds; pieces that do
// not are handed on together, with one call and as they are, once what it held has gone.
TEST(BufferedOutput, PiecesThatDoNotFitAreHandedOnTogetherUncopied) {
    constexpr std::size_t size = BufferedOutput::buffer_size;
    std::vector<std::vector<std::string_view>> handed;
    BufferedOutput out([&](std::span<const std::string_view> pieces) {
        handed.emplace_back(pieces.begin(), pieces.end());
        return true;
    });
    const std::string small(size / 4, 's');
    const std::array<std::string_view, 3> fitting{small, "", small};
    out.write(fitting);
    EXPECT_TRUE(handed.empty()) << "held";
    const std::string large(size, 'l');
    const std::array<std::string_view, 3> more{large, small, large};
    out.write(more);
    ASSERT_EQ(handed.size(), 2U);
    ASSERT_EQ(handed[0].size(), 1U);
    EXPECT_EQ(handed[0][0], small + small);
    ASSERT_EQ(handed[1].size(), 3U);
    for (std::size_t i = 0; i < more.size(); ++i) {
        EXPECT_EQ(handed[1][i].data(), more[i].data()) << "the piece itself, not a copy";
        EXPECT_EQ(handed[1][i].size(), more[i].size());
    }
    EXPECT_TRUE(out.flush());
    EXPECT_EQ(handed.size(), 2U) << "nothing held";
}

// A long stretch written into a file has the file's blocks set aside ahead of its writes, and
// never past its end, so that a file written in full holds no block beyond its size.
TEST(BufferedOutput, SetsAsideAFilesBlocksAheadOfAnExpectedStretchAndNeverPastIt) {
    // A file on a disk's file system: on tmpfs nothing is set aside, since tmpfs makes each page
    // as it sets it aside.
    const testing::ScratchDirectory directory;
    const auto open_new = [&](const char* name) {
        return open((directory.path() / name).c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    };
    const int probe = open_new("probe");
    struct statfs system {};
    const bool sets_aside = probe >= 0 && fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0 &&
                            fstatfs(probe, &system) == 0 && system.f_type != TMPFS_MAGIC;
    if (probe >= 0) {
        close(probe);
    }
    if (!sets_aside) {
        GTEST_SKIP() << "the temporary directory's file system sets no blocks aside, or is tmpfs";
    }
    const struct File {
        int fd_;
        ~File() { close(fd_); }
        int fd() const { return fd_; }
    } file{open_new("primes")};
    ASSERT_GE(file.fd(), 0);
    const auto status = [&] {
        struct stat file_status {};
        EXPECT_EQ(fstat(file.fd(), &file_status), 0);
        return std::pair{static_cast<std::uint64_t>(file_status.st_size),
                         static_cast<std::uint64_t>(file_status.st_blocks) * 512};
    };
    const std::uint64_t stretch = 3 * BufferedOutput::reserve_ahead;
    const std::string piece(1 << 20, '7');
    const std::string head = "head\r\n";
    BufferedOutput out(file.fd());
    out.write(head);
    out.expect(stretch);
    out.write(piece);  // longer than the buffer: handed on at once, after the head
    const auto [size, allocated] = status();
    ASSERT_EQ(size, head.size() + piece.size());
    EXPECT_GE(allocated, size + BufferedOutput::reserve_ahead / 2) << "nothing set aside ahead";
    EXPECT_LE(allocated, size + BufferedOutput::reserve_ahead + 4096) << "too much set aside";
    for (std::uint64_t written = piece.size(); written <= stretch; written += piece.size()) {
        out.write(piece);  // the stretch, and a piece more
    }
    ASSERT_TRUE(out.flush());
    const auto [final_size, final_allocated] = status();
    ASSERT_EQ(final_size, head.size() + stretch + piece.size());
    EXPECT_EQ(final_allocated, (final_size + 4095) / 4096 * 4096) << "blocks set aside past the end";
}

// Writes into a pipe that read their bytes into the cache first carry them as they are: pieces
// held and pieces handed on at once, each of them ending where its memory does (a read past a
// piece's end shows in the sanitizers' build).
TEST(BufferedOutput, APipesWritesThatReadTheirBytesFirstCarryThemWhole) {
    std::array<int, 2> ends{};
    ASSERT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
    std::string received;
    std::thread reader([&] {
        std::array<char, 4096> bytes{};
        for (ssize_t got = 0; (got = read(ends[0], bytes.data(), bytes.size())) > 0;) {
            received.append(bytes.data(), static_cast<std::size_t>(got));
        }
    });
    std::string expected;
    {
        BufferedOutput out(ends[1]);
        out.warm_pipe_writes(true);
        for (std::size_t size : {std::size_t{5}, BufferedOutput::buffer_size + 3, std::size_t{70}, std::size_t{1} << 20}) {
            auto bytes = std::make_unique_for_overwrite<char[]>(size);
            for (std::size_t i = 0; i < size; ++i) {
                bytes[i] = static_cast<char>('a' + i % 26);
            }
            const std::array<std::string_view, 2> pieces{std::string_view(bytes.get(), size), std::string_view()};
            out.write(pieces);
            expected.append(bytes.get(), size);
            ASSERT_TRUE(out.flush());
        }
    }
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_TRUE(received == expected) << received.size() << " bytes, not " << expected.size();
}

}  // namespace
}  // namespace sosu::platform
