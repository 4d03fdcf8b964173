// The lines made from the sieve's bits are the table's prime line, "%d" and the line end, for
// every number, whatever its place in a word, a block or the cache of high digits.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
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

}  // namespace
}  // namespace sosu::engine
