// The lines made from the sieve's bits are the table's prime line, "%d" and the line end, for
// every number, whatever its place in a word, a block or the cache of high digits.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "dialogue/texts.hpp"
#include "engine/line_formatter.hpp"
#include "engine/wheel.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::engine {
namespace {

std::string expected_lines(const std::vector<std::uint32_t>& numbers) {
    std::string lines;
    for (std::uint32_t n : numbers) {
        lines += sosu::testing::shown(texts::prime_line, std::int64_t{n});
    }
    return lines;
}

/// The bits of `numbers` (each coprime to 30, ascending) in a sieve from byte `first_byte` on,
/// `words` 64-bit words long.
std::vector<std::uint8_t> bits_of(const std::vector<std::uint32_t>& numbers, std::uint64_t first_byte, std::size_t words) {
    std::vector<std::uint8_t> bits(words * 8);
    for (std::uint32_t n : numbers) {
        const std::uint64_t byte = n / wheel::span - first_byte;
        bits.at(static_cast<std::size_t>(byte)) |= static_cast<std::uint8_t>(1U << wheel::bit_of(n % wheel::span));
    }
    return bits;
}

/// Formats `numbers` from bits into a buffer of exactly the room promised, guarded by a
/// sentinel byte past it.
std::string formatted(const std::vector<std::uint32_t>& numbers, std::uint64_t first_byte, std::size_t words) {
    const std::vector<std::uint8_t> bits = bits_of(numbers, first_byte, words);
    const std::uint32_t largest = numbers.empty() ? 0 : numbers.back();
    std::vector<char> out(lines_room(numbers.size(), largest) + 1, '#');
    char* const end = format_primes(bits, first_byte, out.data());
    EXPECT_EQ(out.back(), '#') << "wrote past its room";
    return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
}

TEST(LineFormatter, NumbersOfEveryLengthAndAtTheChangesOfHighDigits) {
    // Each beside its neighbours in the sieve, so that the cache of high digits is in use.
    for (std::uint32_t n : {11U, 13U, 9973U, 10007U, 99991U, 100003U, 999999937U, 2147483647U, 2147483629U,
                            9999991U, 10000019U, 19997U, 20011U}) {
        SCOPED_TRACE(n);
        const std::uint64_t first_byte = n / wheel::span >= 40 ? n / wheel::span - 40 : 0;
        std::vector<std::uint32_t> numbers;
        for (std::uint64_t m = first_byte * wheel::span; m < (first_byte + 80) * wheel::span; ++m) {
            if (std::gcd(m, std::uint64_t{30}) == 1 && m != 1 && m % 7 != 0) {
                numbers.push_back(static_cast<std::uint32_t>(m));
            }
        }
        numbers.push_back(n);
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        EXPECT_EQ(formatted(numbers, first_byte, 11), expected_lines(numbers));
    }
}

// Every number of the wheel on either side of a change of the cached high digits, the change
// falling in each byte of a word: each of the three places where a multiple of ten thousand
// falls in its sieve byte (0, 10 or 20 past its first number), a line growing by a digit, and
// the last change below INT_MAX.
TEST(LineFormatter, EveryNumberAroundAChangeOfHighDigitsInEachByteOfAWord) {
    for (std::uint32_t edge : {10000U, 20000U, 30000U, 100000U, 1000000U, 10000000U, 100000000U, 1000000000U,
                               1234560000U, 2147480000U}) {
        for (std::uint64_t byte_in_word = 0; byte_in_word < 8; ++byte_in_word) {
            SCOPED_TRACE(std::to_string(edge) + ", byte " + std::to_string(byte_in_word));
            const std::uint64_t first_byte = edge / wheel::span - 16 - byte_in_word;
            std::vector<std::uint32_t> numbers;
            for (std::uint64_t m = first_byte * wheel::span; m < (first_byte + 32) * wheel::span; ++m) {
                if (std::gcd(m, std::uint64_t{30}) == 1) {
                    numbers.push_back(static_cast<std::uint32_t>(m));
                }
            }
            EXPECT_EQ(formatted(numbers, first_byte, 4), expected_lines(numbers));
        }
    }
}

TEST(LineFormatter, SingleLines) {
    for (std::uint32_t n : {0U, 2U, 3U, 5U, 9U, 10U, 9973U, 10007U, 99991U, 100003U, 999999937U, 2147483647U}) {
        char out[12 + format_slack];
        char* const end = format_line(n, out);
        EXPECT_EQ(std::string(out, static_cast<std::size_t>(end - out)), expected_lines({n}));
        EXPECT_LE(static_cast<std::size_t>(end - out) + format_slack, lines_room(1, n));
    }
}

// The first and last bit of each word and of the buffer, every bit of a full word, and a word
// with nothing set between others.
TEST(LineFormatter, EdgesOfWordsAndOfTheBuffer) {
    struct Case {
        std::uint64_t first_byte;
        std::vector<std::uint32_t> numbers;
    };
    const std::uint64_t top = 2147483647U / wheel::span - 15;  // two words end at INT_MAX's byte
    std::vector<std::uint32_t> full_word;
    for (unsigned k = 0; k < 64; ++k) {
        full_word.push_back(static_cast<std::uint32_t>(wheel::span * (3333 + k / 8) + wheel::residues[k % 8]));
    }
    for (const Case& c : {Case{0, {}}, Case{0, {7, 11, 13, 239}}, Case{0, {241, 479}},
                          Case{top, {static_cast<std::uint32_t>(wheel::span * top + 1), 2147483629U, 2147483647U}},
                          Case{333, {wheel::span * 333 + 1, wheel::span * 340 + 29, wheel::span * 349 + 1, wheel::span * 356 + 29}},
                          Case{3333, full_word}}) {
        SCOPED_TRACE(c.first_byte);
        EXPECT_EQ(formatted(c.numbers, c.first_byte, 3), expected_lines(c.numbers));
    }
}

/// The numbers whose bits `bits` sets, from sieve byte `first_byte` on: the bits read back
/// one by one.
std::vector<std::uint32_t> numbers_of(std::span<const std::uint8_t> bits, std::uint64_t first_byte) {
    std::vector<std::uint32_t> numbers;
    for (std::size_t byte = 0; byte < bits.size(); ++byte) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((static_cast<unsigned>(bits[byte]) >> bit & 1U) != 0) {
                numbers.push_back(static_cast<std::uint32_t>(wheel::span * (first_byte + byte) + wheel::residues[bit]));
            }
        }
    }
    return numbers;
}

/// Formats `bits` into a buffer of exactly the room promised, guarded by a sentinel byte past it.
std::string formatted(std::span<const std::uint8_t> bits, std::uint64_t first_byte) {
    const std::vector<std::uint32_t> numbers = numbers_of(bits, first_byte);
    std::vector<char> out(lines_room(numbers.size(), numbers.empty() ? 0 : numbers.back()) + 1, '#');
    char* const end = format_primes(bits, first_byte, out.data());
    EXPECT_EQ(out.back(), '#') << "wrote past its room";
    return std::string(out.data(), static_cast<std::size_t>(end - out.data()));
}

// The listing formats a block run by run, each run from any byte on: every call that begins at
// any byte of eight words around an edge and ends at any word after, for each edge the lines
// know. A part of ten thousand numbers begins 0, 10 or 20 past the number before its sieve
// byte (30000, 10000, 20000); the first part has no high digits (10000); a line grows by a digit
// (10^5 to 10^9); and the last part below 2^31. Each with every number of the wheel set, with
// none, and with a few.
TEST(LineFormatter, EveryCallAroundAnEdgeOfAPartOfAWordOrOfALine) {
    constexpr std::size_t window_bytes = 64;
    constexpr std::uint32_t top = 2147483647U;
    std::uint32_t seed = 1;
    for (std::uint32_t edge : {10000U, 20000U, 30000U, 100000U, 1000000U, 10000000U, 100000000U, 1000000000U,
                               1234560000U, 2147480000U, top - top % wheel::span}) {
        const std::uint64_t first_byte = edge / wheel::span - window_bytes / 2;
        for (int pattern = 0; pattern < 3; ++pattern) {
            std::vector<std::uint8_t> bits(window_bytes);
            for (std::size_t byte = 0; byte < bits.size(); ++byte) {
                for (unsigned bit = 0; bit < 8; ++bit) {
                    seed = seed * 1103515245U + 12345U;
                    const std::uint64_t n = wheel::span * (first_byte + byte) + wheel::residues[bit];
                    const bool set = pattern == 0 || (pattern == 2 && (seed >> 16) % 5 == 0);
                    if (set && n <= top) {
                        bits[byte] |= static_cast<std::uint8_t>(1U << bit);
                    }
                }
            }
            for (std::size_t from = 0; from + 8 <= window_bytes; ++from) {
                for (std::size_t words = 1; from + 8 * words <= window_bytes; ++words) {
                    SCOPED_TRACE(std::to_string(edge) + ", pattern " + std::to_string(pattern) + ", bytes " +
                                 std::to_string(from) + " to " + std::to_string(from + 8 * words));
                    const std::span<const std::uint8_t> call = std::span(bits).subspan(from, 8 * words);
                    ASSERT_EQ(formatted(call, first_byte + from), expected_lines(numbers_of(call, first_byte + from)));
                }
            }
        }
    }
}

// A call of many parts, as a run of the listing holds, from each byte of a word on: the words
// whole between a part's first and last, a part's last word taken again as the next one's first.
TEST(LineFormatter, CallsOfSeveralParts) {
    constexpr std::uint32_t top_byte = 2147483647U / wheel::span;
    for (std::uint32_t start : {7U, 9990U, 99990U, 999999000U, 2147460000U}) {
        const std::uint32_t first_byte = start / wheel::span;
        // 1024 bytes, three parts and more, or as many whole words as lie below 2^31.
        std::vector<std::uint8_t> bits(std::min<std::size_t>(1024, (top_byte - first_byte) / 8 * 8));
        std::uint32_t seed = start;
        for (std::uint8_t& byte : bits) {
            seed = seed * 1103515245U + 12345U;
            byte = static_cast<std::uint8_t>(seed >> 16) & static_cast<std::uint8_t>(seed >> 24);
        }
        for (std::size_t from = 0; from < 8; ++from) {
            SCOPED_TRACE(std::to_string(start) + ", from byte " + std::to_string(from));
            const std::span<const std::uint8_t> call = std::span(bits).subspan(from, (bits.size() - from) / 8 * 8);
            EXPECT_EQ(formatted(call, first_byte + from), expected_lines(numbers_of(call, first_byte + from)));
        }
    }
}

}  // namespace
}  // namespace sosu::engine
