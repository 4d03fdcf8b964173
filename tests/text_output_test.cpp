// Text mode: every "\n" goes out as CR LF, however the writes fall across the buffer, and a
// failed write is reported.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/text_output.hpp"
#include "tests/support/memory_file.hpp"

namespace sosu::platform {
namespace {

// Runs `writes` on a fresh file in memory and gives back what arrived there. The contents are read
// only after flush, since bytes may still sit in the buffer until then.
std::string written_by(void (*writes)(TextOutput&)) {
    const testing::MemoryFile file;
    TextOutput out(file.fd());
    writes(out);
    EXPECT_TRUE(out.flush());
    return file.contents();
}

TEST(TextOutput, EveryLineFeedOfATextBecomesCrLf) {
    EXPECT_EQ(written_by([](TextOutput& out) { out.write_text("a\n\nb\nc"); }), "a\r\n\r\nb\r\nc");
    // Raw text keeps its CR LF as it is; a conversion here would give "1\r\r\n".
    EXPECT_EQ(written_by([](TextOutput& out) { out.write_raw("1\r\n"); }), "1\r\n");
}

TEST(TextOutput, KeepsEveryByteAcrossManyBufferFills) {
    auto many = [](TextOutput& out) {
        for (int i = 0; i < 100000; ++i) {
            // Three bytes in, four out: 400,000 bytes before the raw stretch.
            out.write_text("\x82\xA0\n");
        }
        out.write_raw(std::string(1 << 20, 'z'));
    };
    std::string expected;
    for (int i = 0; i < 100000; ++i) {
        expected += "\x82\xA0\r\n";
    }
    expected += std::string(1 << 20, 'z');
    EXPECT_EQ(written_by(many), expected);
}

TEST(TextOutput, AFailedWriteIsReported) {
    // Linux opens /dev/full normally and fails each write with ENOSPC, so the error arises only
    // when the buffer is written out.
    const int fd = open("/dev/full", O_WRONLY);
    ASSERT_GE(fd, 0);
    TextOutput out(fd);
    out.write_text("lost\n");
    EXPECT_FALSE(out.flush());
    EXPECT_TRUE(out.failed());
    close(fd);
}

}  // namespace
}  // namespace sosu::platform
