#include "engine/line_formatter.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

#include "engine/line_end.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

static_assert(std::endian::native == std::endian::little, "bit k of a 64-bit word is bit k % 8 of byte k / 8");

// Numbers share their high digits with their neighbours in an ascending list, so the numbers
// are taken a part of ten thousand at a time: a line is the part's high digits, cached, then
// the number's last four digits and the line end, from a table. A number's bit leads straight
// to its table entry, and a line is two stores of a word each; the instructions per line, not
// the bytes, bound the formatter (the benchmark `format` of bench/engine_benchmark.cpp).
constexpr std::uint32_t part_numbers = 10000;
constexpr std::size_t low_digits = 4;
constexpr std::size_t low_line = low_digits + line_end.size();
static_assert(low_line <= 8, "the low digits and the line end in one word");

/// The numbers a 64-bit word of the sieve spans.
constexpr std::uint32_t word_span = 8 * wheel::span;

/// Where bit k of a word stands, less the number before the word's first.
constexpr std::uint32_t bit_offset(unsigned k) {
    return wheel::span * (k / 8) + wheel::residues[k % 8];
}

/// A part begins on a multiple of ten thousand, which is 0, 10 or 20 modulo 30: its entries,
/// counted by bit from the sieve byte that holds its first number, are one of three tables.
/// Each table begins a word early, for a word that reaches into the part from before it.
constexpr std::size_t phases = 3;
constexpr std::size_t lead_bytes = 8;
/// The sieve bytes that a part's numbers reach into, at most.
constexpr std::size_t part_span_bytes = (part_numbers + 2 * wheel::span - 1) / wheel::span;
constexpr std::size_t table_bits = 8 * (lead_bytes + part_span_bytes);

/// Eight bytes an entry, for whole-word copies: the last four digits of the bit's number and
/// the line end; zeros where the bit lies outside the part.
struct LowLines {
    std::array<std::array<char, 8 * table_bits>, phases> phase;
};

constexpr LowLines make_low_lines() {
    LowLines tables{};
    for (std::size_t p = 0; p < phases; ++p) {
        for (std::size_t bit = 8 * lead_bytes; bit < table_bits; ++bit) {
            // The part's first number lies 10 p past the number before its first byte.
            const std::size_t k = bit - 8 * lead_bytes;
            const std::int64_t n = static_cast<std::int64_t>(wheel::span * (k / 8) + wheel::residues[k % 8]) -
                                   10 * static_cast<std::int64_t>(p);
            if (n < 0 || n >= part_numbers) {
                continue;
            }
            const auto low = static_cast<std::uint32_t>(n);
            char* const entry = tables.phase[p].data() + 8 * bit;
            entry[0] = static_cast<char>('0' + low / 1000);
            entry[1] = static_cast<char>('0' + low / 100 % 10);
            entry[2] = static_cast<char>('0' + low / 10 % 10);
            entry[3] = static_cast<char>('0' + low % 10);
            entry[4] = line_end[0];
            entry[5] = line_end[1];
        }
    }
    return tables;
}

constexpr LowLines low_lines = make_low_lines();

/// below[d]: the bits of a word whose numbers lie less than d past the number before its first,
/// for a part's edge within the word.
constexpr std::array<std::uint64_t, word_span> below = [] {
    std::array<std::uint64_t, word_span> masks{};
    for (std::uint32_t d = 0; d < word_span; ++d) {
        for (unsigned k = 0; k < 64; ++k) {
            if (bit_offset(k) < d) {
                masks[d] |= std::uint64_t{1} << k;
            }
        }
    }
    return masks;
}();

/// One part of ten thousand numbers, [first, first + 10^4), and what its lines share.
struct Part {
    std::uint32_t first;       ///< a multiple of ten thousand
    std::uint32_t first_byte;  ///< the sieve byte that holds it
    const char* entries;       ///< its low lines, from lead_bytes before first_byte on
    std::uint64_t high;        ///< its high digits, first / 10^4 in decimal, zeros after them
    std::size_t high_length;
};

Part part_of(std::uint32_t n) {
    const std::uint32_t high = n / part_numbers;
    Part part{high * part_numbers, high * part_numbers / wheel::span, nullptr, 0, 0};
    part.entries = low_lines.phase[part.first % wheel::span / 10].data();
    char digits[8] = {};
    part.high_length = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, high).ptr - digits);
    std::memcpy(&part.high, digits, 8);
    return part;
}

/// The lines of a word's bits in a part whose high digits are `high_length` long, from
/// `entries`, the word's first entry: two whole-word stores a line, the low one over the end of
/// the high one. Two lines a turn: one pointer step for two lines, and the line's length a
/// constant in each store's address. Inline: lines_of_part calls it for every word, from three
/// places, which the compiler would otherwise leave as calls.
template <std::size_t high_length>
inline char* word_lines(std::uint64_t word, const char* entries, std::uint64_t high, char* out) {
    constexpr std::size_t length = high_length + low_line;
    while (word != 0) {
        auto k = static_cast<unsigned>(std::countr_zero(word));
        word &= word - 1;
        std::memcpy(out, &high, 8);
        std::memcpy(out + high_length, entries + 8 * std::size_t{k}, 8);
        if (word == 0) {
            return out + length;
        }
        k = static_cast<unsigned>(std::countr_zero(word));
        word &= word - 1;
        std::memcpy(out + length, &high, 8);
        std::memcpy(out + length + high_length, entries + 8 * std::size_t{k}, 8);
        out += 2 * length;
    }
    return out;
}

/// Writes the lines of the words of `bits` from `at` on that lie in `part`, and leaves `at`
/// where the next part begins: at the word that reaches past this one, whose later bits are the
/// next part's, or at the end of the bits. Only the first word and that last one can hold bits
/// of another part: the words between are taken whole, in a loop that does nothing else.
template <std::size_t high_length>
char* lines_of_part(std::span<const std::uint8_t> bits, std::size_t& at, std::uint32_t first_byte, const Part& part,
                    char* out) {
    const std::uint32_t end = part.first + part_numbers;
    const std::uint32_t base = wheel::span * (first_byte + static_cast<std::uint32_t>(at));
    // A word begins at most lead_bytes before the part's first byte.
    const char* entries = part.entries + 64 * std::size_t{first_byte + at + lead_bytes - part.first_byte};
    const std::uint8_t* word_at = bits.data() + at;
    const std::size_t words = (bits.size() - at) / 8;
    // The word that reaches past the part, counted from the first.
    const std::size_t edge = (end - base) / word_span;
    std::uint64_t word = 0;
    std::memcpy(&word, word_at, 8);
    if (base < part.first) {
        word &= ~below[part.first - base];
    }
    if (edge == 0) {
        return word_lines<high_length>(word & below[end - base], entries, part.high, out);
    }
    out = word_lines<high_length>(word, entries, part.high, out);
    const std::uint8_t* const inner_end = word_at + 8 * std::min(edge, words);
    for (word_at += 8, entries += 64 * 8; word_at != inner_end; word_at += 8, entries += 64 * 8) {
        std::memcpy(&word, word_at, 8);
        out = word_lines<high_length>(word, entries, part.high, out);
    }
    at = static_cast<std::size_t>(word_at - bits.data());
    if (edge < words) {
        std::memcpy(&word, word_at, 8);
        out = word_lines<high_length>(word & below[end - base - static_cast<std::uint32_t>(edge) * word_span], entries,
                                      part.high, out);
    }
    return out;
}

/// The first part, whose numbers have no high digits: a line at a time.
char* lines_of_first_part(std::span<const std::uint8_t> bits, std::size_t& at, std::uint32_t first_byte, char* out) {
    for (; at < bits.size(); at += 8) {
        const std::uint32_t base = wheel::span * (first_byte + static_cast<std::uint32_t>(at));
        std::uint64_t word = 0;
        std::memcpy(&word, bits.data() + at, 8);
        const bool reaches_past = base + word_span > part_numbers;
        if (reaches_past) {
            word &= below[part_numbers - base];
        }
        for (; word != 0; word &= word - 1) {
            out = format_line(base + bit_offset(static_cast<unsigned>(std::countr_zero(word))), out);
        }
        if (reaches_past) {
            break;
        }
    }
    return out;
}

/// lines_of_part with the length of the part's high digits a constant, so that a line's
/// length is one too.
char* lines_of_any_part(std::span<const std::uint8_t> bits, std::size_t& at, std::uint32_t first_byte, const Part& part,
                        char* out) {
    switch (part.high_length) {
        case 1: return lines_of_part<1>(bits, at, first_byte, part, out);
        case 2: return lines_of_part<2>(bits, at, first_byte, part, out);
        case 3: return lines_of_part<3>(bits, at, first_byte, part, out);
        case 4: return lines_of_part<4>(bits, at, first_byte, part, out);
        case 5: return lines_of_part<5>(bits, at, first_byte, part, out);
        default: return lines_of_part<6>(bits, at, first_byte, part, out);  // below 2^32
    }
}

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
    // Its numbers are below 2^32.
    const auto first = static_cast<std::uint32_t>(first_byte);
    std::size_t at = 0;
    // Part after part, each from the word where the last one stopped: its first number still to
    // be written is the first of the bits or of the part.
    for (std::uint32_t from = wheel::span * first + 1; at < bits.size(); from = (from / part_numbers + 1) * part_numbers) {
        out = from < part_numbers ? lines_of_first_part(bits, at, first, out)
                                  : lines_of_any_part(bits, at, first, part_of(from), out);
    }
    return out;
}

}  // namespace sosu::engine
