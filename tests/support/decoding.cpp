/*
 * Converts CP932 text with iconv, and imitates narrower terminals by going through UTF-32, where
 * each character is one four-byte unit that can be compared with the end of a codeset.
 */
#include "tests/support/decoding.hpp"

#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdint>

namespace sosu::testing {

std::string decoded(std::string_view cp932, const char* codeset) {
    iconv_t converter = iconv_open(codeset, "CP932");
    EXPECT_NE(converter, reinterpret_cast<iconv_t>(-1)) << codeset;
    std::string in(cp932);
    // Four bytes for each input byte hold the UTF-8 or UTF-32LE form, and the extra 4 leave room
    // when the input is empty.
    std::string out(in.size() * 4 + 4, '\0');
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    EXPECT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1))
        << codeset;
    iconv_close(converter);
    out.resize(out.size() - out_left);
    return out;
}

namespace {

/// `cp932` as a terminal whose codeset holds the code points below `end` shows it: each
/// other character as "?".
std::string in_codeset_below(std::string_view cp932, std::uint32_t end) {
    const std::string utf32 = decoded(cp932, "UTF-32LE");
    std::string shown;
    for (std::size_t at = 0; at + 4 <= utf32.size(); at += 4) {
        std::uint32_t code_point = 0;
        // The lowest byte comes first, so reading from the last one builds the number: 41 00 00 00
        // gives 0x41.
        for (std::size_t byte = 4; byte-- > 0;) {
            code_point = code_point << 8 | static_cast<unsigned char>(utf32[at + byte]);
        }
        // The bytes 81 7E are U+00D7: below 0x100 they become the single byte D7, below 0x80 a
        // "?".
        shown += code_point < end ? static_cast<char>(code_point) : '?';
    }
    return shown;
}

}  // namespace

std::string in_latin1(std::string_view cp932) {
    return in_codeset_below(cp932, 0x100);
}

std::string in_ascii(std::string_view cp932) {
    return in_codeset_below(cp932, 0x80);
}

}  // namespace sosu::testing
