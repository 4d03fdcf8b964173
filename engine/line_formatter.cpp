#include "engine/line_formatter.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "engine/line_end.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

static_assert(std::endian::native == std::endian::little, "bit k of a 64-bit word is bit k % 8 of byte k / 8");

/// Numbers share their high digits with their neighbours in an ascending list, so a line is
/// the cached high digits followed by four low digits and the line end from this table.
constexpr std::uint32_t low_part = 10000;
constexpr std::size_t low_line = 4 + line_end.size();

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
        entry[4] = line_end[0];
        entry[5] = line_end[1];
    }
    return table;
}

constexpr LowLines low_lines = make_low_lines();

/// For bit k of a 64-bit word of the sieve: its number less the number before the word's first.
constexpr std::array<std::uint32_t, 64> bit_offsets = [] {
    std::array<std::uint32_t, 64> offsets{};
    for (unsigned k = 0; k < 64; ++k) {
        offsets[k] = wheel::span * (k / 8) + wheel::residues[k % 8];
    }
    return offsets;
}();

/// Writes a line of the cached high digits and an entry of low_lines, in two whole-word copies,
/// and gives its end.
char* append_line(char* out, const char* high_digits, std::size_t high_length, const char* low_line_entry) {
    std::memcpy(out, high_digits, 8);
    out += high_length;
    std::memcpy(out, low_line_entry, 8);
    return out + low_line;
}

/// The numbers a 64-bit word of the sieve spans.
constexpr std::uint32_t word_span = 8 * wheel::span;

std::size_t digit_count(std::uint32_t n) {
    std::size_t digits = 1;
    for (; n >= 10; n /= 10) {
        ++digits;
    }
    return digits;
}

}  // namespace

std::size_t lines_room(std::size_t count, std::uint32_t largest) {
    return count * (digit_count(largest) + line_end.size()) + format_slack;
}

char* format_line(std::uint32_t n, char* out) {
    out = std::to_chars(out, out + 10, n).ptr;
    std::memcpy(out, line_end.data(), line_end.size());
    return out + line_end.size();
}

char* format_primes(std::span<const std::uint8_t> bits, std::uint64_t first_byte, char* out) {
    // Numbers below `next_high` and from `high_base` on share the cached high digits. A word
    // wholly below next_high lies past the word that set them, so from high_base on, and its
    // numbers are written unchecked: most words are such, and a check per number would cost
    // them a branch per line (the benchmark `format` measures it). The other words check each: the numbers below 10000 have no high digits, and a
    // new high part sets them anew.
    std::uint32_t high_base = 0;
    std::uint32_t next_high = 0;
    char high_digits[8] = {};
    std::size_t high_length = 0;
    auto base = static_cast<std::uint32_t>(wheel::span * first_byte);
    for (std::size_t at = 0; at < bits.size(); at += 8, base += word_span) {
        std::uint64_t word = 0;
        std::memcpy(&word, bits.data() + at, 8);
        if (base + word_span <= next_high) [[likely]] {
            const char* const low = low_lines.bytes.data() + 8 * (base - high_base);
            while (word != 0) {
                const std::uint32_t offset = bit_offsets[static_cast<unsigned>(std::countr_zero(word))];
                word &= word - 1;
                out = append_line(out, high_digits, high_length, low + 8 * offset);
            }
            continue;
        }
        while (word != 0) {
            const std::uint32_t n = base + bit_offsets[static_cast<unsigned>(std::countr_zero(word))];
            word &= word - 1;
            if (n >= next_high) {
                if (n < low_part) {
                    out = format_line(n, out);
                    continue;
                }
                const std::uint32_t high = n / low_part;
                high_base = high * low_part;
                next_high = high_base + low_part;
                high_length = static_cast<std::size_t>(std::to_chars(high_digits, high_digits + 8, high).ptr - high_digits);
            }
            out = append_line(out, high_digits, high_length, low_lines.bytes.data() + 8 * (n - high_base));
        }
    }
    return out;
}

}  // namespace sosu::engine
