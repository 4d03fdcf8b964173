/*
 * Puts a value, a number first made decimal, in place of a text's first placeholder.
 */
#include "dialogue/texts.hpp"

#include <charconv>

namespace sosu::texts {

std::string fill(std::string_view text, std::string_view value) {
    // The second byte of a Shift_JIS character is 0x40 or above, so this search cannot match
    // inside one.
    std::size_t at = text.find('%');
    if (at == std::string_view::npos) {
        return std::string(text);
    }
    std::size_t length = text.substr(at, 2) == "%l" ? 3 : 2;  // "%ld", or "%d" and "%s"
    std::string out(text.substr(0, at));
    out += value;
    out += text.substr(at + length);
    return out;
}

std::string fill(std::string_view text, std::int64_t value) {
    // An int64_t takes at most 20 characters, sign included, so to_chars always has room.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    return fill(text, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

}  // namespace sosu::texts
