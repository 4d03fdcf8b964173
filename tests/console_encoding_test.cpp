// A terminal gets the texts in its locale's codeset however the flushes cut them: a character
// split between two writes is shown whole, and one the codeset lacks as a single "?".

#include <gtest/gtest.h>


#include <string>
#include <string_view>
#include <vector>

#include "dialogue/texts.hpp"
#include "platform/console_encoding.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/memory_file.hpp"

namespace sosu::platform {
namespace {

/// What `codeset`'s transcoder writes for `pieces`, written one after another.
std::string shown_in(const char* codeset, const std::vector<std::string_view>& pieces) {
    const testing::MemoryFile file;
    std::optional<Transcoder> transcoder = Transcoder::into(codeset, file.fd());
    EXPECT_TRUE(transcoder.has_value()) << codeset;
    for (std::string_view piece : pieces) {
        EXPECT_TRUE(transcoder->write(piece));
    }
    return file.contents();
}

TEST(Transcoder, ACharacterCutBetweenTwoWritesIsShownWhole) {
    const std::string_view text = texts::file_prompt;
    for (const char* codeset : {"UTF-8", "ISO-8859-1"}) {
        const std::string whole = shown_in(codeset, {text});
        for (std::size_t cut = 1; cut < text.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << codeset << " cut at " << cut);
            EXPECT_EQ(shown_in(codeset, {text.substr(0, cut), text.substr(cut)}), whole);
        }
    }
    EXPECT_EQ(shown_in("UTF-8", {text}), testing::decoded(text));
}

TEST(Transcoder, EachCharacterTheCodesetLacksIsOneQuestionMark) {
    struct Case {
        std::string_view bytes;
        std::string expected;
    };
    const Case cases[] = {
        {texts::range_prompt, testing::in_latin1(texts::range_prompt)},
        {"\x91\x66", "?"},              // 素, whose second byte is the ASCII "f"
        {"a\x91\x66" "b", "a?b"},
        {"\x91\n1", "?\n1"},            // a stray lead byte: the line end after it stays
        {"\xA0" "1", "?1"},             // a byte that is no character of code page 932
        {"\xA0" "A", "?A"},             // the same before a byte that could close a character
        {"\xB1" "A", "?A"},             // a one-byte character the codeset lacks (half-width a)
        // The first and last lead and trail bytes of each range of them.
        {"\x81\x40" "1\x9F\xFC" "2\xE0\x40" "3\xFC\x4B" "4", "?1?2?3?4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(shown_in("ISO-8859-1", {c.bytes}), c.expected);
    }
}

}  // namespace
}  // namespace sosu::platform
