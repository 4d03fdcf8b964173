// The buffered output hands its bytes on as they are, however the writes fall across the
// buffer, and a failed hand-on fails the output; the pages of lines handed over to a pipe are
// the pipe's, and what the writer does there afterwards never reaches the reader.

#include <gtest/gtest.h>

#include <array>
#include <span>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffered_output.hpp"
#include "tests/support/memory_file.hpp"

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

/// Pages of their own, mapped for a test.
class Pages {
public:
    explicit Pages(std::size_t count)
        : size_(count * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))),
          pages_(static_cast<char*>(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0))) {}
    ~Pages() { munmap(pages_, size_); }
    Pages(const Pages&) = delete;
    Pages& operator=(const Pages&) = delete;

    std::span<char> all() const { return {pages_, size_}; }

private:
    std::size_t size_;
    char* pages_;
};

/// Everything there is to read from `fd`, up to its end.
std::string read_all(int fd) {
    std::string got;
    std::array<char, 1 << 16> bytes;
    for (ssize_t count; (count = read(fd, bytes.data(), bytes.size())) > 0;) {
        got.append(bytes.data(), static_cast<std::size_t>(count));
    }
    return got;
}

// Lines in pages of their own, more than the buffer holds, go into a pipe after what the buffer
// held; the pipe's reader gets them as they were when handed over, though the writer fills the
// same memory again at once, before anything is read. On Linux the pages themselves went into
// the pipe, and the writer's are fresh ones, zeros.
TEST(BufferedOutput, PagesHandedToAPipeReachItsReaderAsTheyWere) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
#ifdef F_SETPIPE_SZ
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
    const Pages pages(64);
    const std::span<char> all = pages.all();
    for (std::size_t i = 0; i < all.size(); ++i) {
        all[i] = static_cast<char>('a' + i % 26);
    }
    // Two pieces, each less than the buffer and the two more, the second ending inside a page.
    const std::array<std::string_view, 2> lines{std::string_view(all.data(), all.size() / 2),
                                                std::string_view(all.data() + all.size() / 2, all.size() / 4 + 10)};
    const std::string expected = "held" + std::string(lines[0]) + std::string(lines[1]);
    {
        BufferedOutput out(ends[1]);
        out.write("held");
        out.write(lines, all);
        EXPECT_FALSE(out.failed());
#ifdef __linux__
        EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](char c) { return c == 0; })) << "the writer's pages are its own";
#endif
        std::fill(all.begin(), all.end(), 'X');
        EXPECT_TRUE(out.flush());
    }
    close(ends[1]);
    EXPECT_TRUE(read_all(ends[0]) == expected) << "what the writer did after the hand-over reached the reader";
    close(ends[0]);
}

// Where the output is no pipe, and where the memory given is not whole pages, the lines are
// copied and their pages stay as they were.
TEST(BufferedOutput, PagesGoNowhereButIntoAPipe) {
    const Pages pages(64);
    const std::span<char> all = pages.all();
    std::fill(all.begin(), all.end(), 'p');
    const std::string_view lines(all.data(), all.size() - 1);
    const std::span<char> not_whole = all.subspan(1);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
#ifdef F_SETPIPE_SZ
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
#endif
    {
        const testing::MemoryFile file;
        BufferedOutput to_file(file.fd());
        to_file.write(std::span(&lines, 1), all);
        BufferedOutput to_pipe(ends[1]);
        to_pipe.write(std::span(&lines, 1), not_whole);
        EXPECT_TRUE(to_file.flush() && to_pipe.flush());
        EXPECT_TRUE(file.contents() == lines);
    }
    close(ends[1]);
    EXPECT_TRUE(read_all(ends[0]) == lines);
    close(ends[0]);
    EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](char c) { return c == 'p'; }));
}

}  // namespace
}  // namespace sosu::platform
