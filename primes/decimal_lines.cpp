#include "primes/decimal_lines.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/text_output.hpp"

namespace sosu::primes {
namespace {

/// Numbers share their high digits with their neighbours in an ascending list, so a line is
/// the cached high digits followed by four low digits and the line end from this table.
constexpr std::uint32_t low_part = 10000;
constexpr std::size_t low_line = 4 + 2;

struct LowLines {
    std::array<char, low_part * 8> bytes;  // eight bytes an entry, for whole-word copies
};

constexpr LowLines make_low_lines() {
    LowLines table{};
    for (std::uint32_t n = 0; n < low_part; ++n) {
        char* entry = table.bytes.data() + 8 * n;
        entry[0] = static_cast<char>('0' + n / 1000);
        entry[1] = static_cast<char>('0' + n / 100 % 10);
        entry[2] = static_cast<char>('0' + n / 10 % 10);
        entry[3] = static_cast<char>('0' + n % 10);
        entry[4] = platform::line_end[0];
        entry[5] = platform::line_end[1];
    }
    return table;
}

constexpr LowLines low_lines = make_low_lines();
static_assert(platform::line_end.size() == 2);

char* format_short(int prime, char* out) {
    out = std::to_chars(out, out + 10, prime).ptr;
    std::memcpy(out, platform::line_end.data(), platform::line_end.size());
    return out + platform::line_end.size();
}

}  // namespace

char* format_lines(std::span<const int> primes, char* out) {
    std::size_t i = 0;
    for (; i < primes.size() && primes[i] < static_cast<int>(low_part); ++i) {
        out = format_short(primes[i], out);
    }
    std::uint32_t cached_high = 0;
    char high_digits[8] = {};
    std::size_t high_length = 0;
    for (; i < primes.size(); ++i) {
        const auto prime = static_cast<std::uint32_t>(primes[i]);
        const std::uint32_t high = prime / low_part;
        if (high != cached_high) {
            cached_high = high;
            high_length = static_cast<std::size_t>(std::to_chars(high_digits, high_digits + 8, high).ptr - high_digits);
        }
        std::memcpy(out, high_digits, 8);
        out += high_length;
        std::memcpy(out, low_lines.bytes.data() + 8 * (prime - high * low_part), 8);
        out += low_line;
    }
    return out;
}

}  // namespace sosu::primes
