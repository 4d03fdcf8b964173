/*
 * Parses one int per call out of an in-memory stream, the place and the prompt count kept in the
 * caller's Reading so that the next call carries on from there.
 */
#include "fuzz/answer_model.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace sosu::fuzz {

std::optional<int> next_answer(Reading& reading) {
    const std::string_view bytes = reading.bytes;
    constexpr std::string_view white_space = " \t\n\v\f\r";
    // Past every int: the magnitude stops growing here, so that no run of digits overflows.
    constexpr std::int64_t beyond_int = std::int64_t{1} << 40;
    for (;;) {
        // Counted before the end is looked for, so a call that returns nothing has added a prompt
        // too.
        ++reading.prompts;
        std::size_t& at = reading.at;
        while (at < bytes.size() && white_space.find(bytes[at]) != std::string_view::npos) {
            ++at;
        }
        if (at == bytes.size()) {
            return std::nullopt;
        }
        const bool negative = bytes[at] == '-';
        if (bytes[at] == '+' || bytes[at] == '-') {
            ++at;
        }
        const std::size_t digits_from = at;
        std::int64_t magnitude = 0;
        for (; at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9'; ++at) {
            magnitude = std::min(magnitude * 10 + (bytes[at] - '0'), beyond_int);
        }
        const std::int64_t value = negative ? -magnitude : magnitude;
        if (at > digits_from && value >= INT_MIN && value <= INT_MAX) {
            // The rest of the line stays unread: "12x" gives 12, and the next call fails at the x.
            return static_cast<int>(value);
        }
        // The search starts at the byte that stopped the digits, so "-\n5" loses only its first
        // line and gives 5.
        const std::size_t line_feed = bytes.find('\n', at);
        at = line_feed == std::string_view::npos ? bytes.size() : line_feed + 1;
    }
}

}  // namespace sosu::fuzz
