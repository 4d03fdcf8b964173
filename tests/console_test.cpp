// The texts reach the console and the file in the text mode of the program's first platform:
// each "\n" as CR LF, every other byte as it is, however the texts fall across the buffer.

#include <gtest/gtest.h>

#include <string>

#include "dialogue/console.hpp"
#include "dialogue/texts.hpp"
#include "tests/support/memory_file.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::dialogue {
namespace {

TEST(Console, EachLineFeedOfATextIsWrittenAsCrLf) {
    struct Case {
        std::string text;
        std::string written;
    };
    const Case cases[] = {
        {"a\n\nb\nc", "a\r\n\r\nb\r\nc"},
        {"\n", "\r\n"},
        {"\r\n", "\r\r\n"},  // a CR of the text is a byte like any other
        {"", ""},
        {std::string(texts::continue_notice), testing::shown(texts::continue_notice)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const testing::MemoryFile output;
        platform::BufferedOutput out(output.fd());
        write_text(out, c.text);
        EXPECT_TRUE(out.flush());
        EXPECT_EQ(output.contents(), c.written);
    }
}

TEST(Console, TextsAcrossManyBufferFillsKeepEveryByte) {
    const testing::MemoryFile input;
    const testing::MemoryFile output;
    std::string expected;
    {
        Console console(input.fd(), output.fd());
        for (int i = 0; i < 100000; ++i) {
            say(console, texts::range_prompt);
            expected += testing::shown(texts::range_prompt);
        }
        EXPECT_TRUE(console.out.flush());
    }
    EXPECT_TRUE(output.contents() == expected);
}

}  // namespace
}  // namespace sosu::dialogue
