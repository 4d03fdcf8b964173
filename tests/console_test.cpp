// The texts reach the console and the file in the text mode of the program's first platform:
// each "\n" as CR LF, every other byte as it is, however the texts fall across the buffer.

#include <gtest/gtest.h>

#include <span>

#include <stdexcept>
#include <string>
#include <string_view>

#include "dialogue/console.hpp"
#include "dialogue/texts.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::dialogue {
namespace {

/// What write_text writes of `text`. A write that does not end fails the test once it has
/// written far more than any text holds, rather than hang it.
std::string written_of(std::string_view text) {
    std::string written;
    platform::BufferedOutput out([&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            written.append(piece);
        }
        if (written.size() > 4 * text.size() + 16) {
            throw std::length_error("a text written without end");
        }
        return true;
    });
    write_text(out, text);
    out.flush();
    return written;
}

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
        EXPECT_EQ(written_of(c.text), c.written);
    }
}

TEST(Console, TextsAcrossManyBufferFillsKeepEveryByte) {
    std::string texts;
    for (int i = 0; i < 100000; ++i) {
        texts += sosu::texts::range_prompt;
    }
    EXPECT_TRUE(written_of(texts) == testing::shown(texts));
}

}  // namespace
}  // namespace sosu::dialogue
