/*
 * Turns texts of the program's table into expected output: a placeholder is filled first, then
 * line ends become CR LF, and larger transcripts are joined from such pieces.
 */
#include "tests/support/transcript.hpp"

#include "dialogue/texts.hpp"

namespace sosu::testing {

std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += '\r';
        }
        out += c;
    }
    return out;
}

std::string shown(std::string_view text, std::string_view value) {
    std::string filled(text);
    // Only the first kind of placeholder found is filled, and only once; a text without one passes
    // unchanged.
    for (std::string_view placeholder : {"%ld", "%d", "%s"}) {
        if (auto at = filled.find(placeholder); at != std::string::npos) {
            filled.replace(at, placeholder.size(), value);
            break;
        }
    }
    return shown(filled);
}

std::string shown(std::string_view text, std::int64_t value) {
    return shown(text, std::to_string(value));
}

std::string range_prompts() {
    return shown(texts::range_prompt) + shown(texts::lower_bound_prompt) +
           shown(texts::upper_bound_prompt);
}

// For 2 and 3 this is the count line filled with 2, then "2\r\n3\r\n".
std::string listing(const std::vector<int>& primes) {
    std::string out = shown(texts::count_line, static_cast<std::int64_t>(primes.size()));
    for (int prime : primes) {
        out += std::to_string(prime) + "\r\n";
    }
    return out;
}

}  // namespace sosu::testing
