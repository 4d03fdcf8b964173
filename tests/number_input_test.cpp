// Every number is read as "%d" reads it; a read without a number asks again, and the end of
// the input ends the asking.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/console.hpp"
#include "dialogue/number_input.hpp"
#include "dialogue/texts.hpp"
#include "tests/support/memory_file.hpp"

namespace sosu::dialogue {
namespace {

struct Asked {
    std::vector<std::optional<int>> answers;
    std::size_t prompts = 0;
};

/// Asks `times` times on `input`, and counts the prompts written.
Asked ask_on(const std::string& input, std::size_t times) {
    const testing::MemoryFile input_file(input);
    const testing::MemoryFile output_file;
    Asked asked;
    {
        Console console(input_file.fd(), output_file.fd());
        for (std::size_t i = 0; i < times; ++i) {
            asked.answers.push_back(ask(console, "?\n"));
        }
        console.out.flush();
    }
    asked.prompts = output_file.contents().size() / 3;  // "?\r\n"
    return asked;
}

TEST(NumberInput, ReadsAsPercentDWithEveryOpenCaseDecided) {
    using Answers = std::vector<std::optional<int>>;
    const std::optional<int> end;
    struct Case {
        std::string input;
        Answers answers;
        std::size_t prompts;
    };
    const Case cases[] = {
        {"42\n", {42}, 1},
        {"  \t\r\n\r\n\n   7\r\n", {7}, 1},
        {"\v\n\f\n\f\v7\v\f8\n", {7, 8}, 2},  // vertical tabs and form feeds are white space too
        {"+5\n-5\n-0\n007\n", {5, -5, 0, 7}, 4},
        {"12 34\n", {12, 34}, 2},
        {"2147483647\n-2147483648\n", {INT_MAX, INT_MIN}, 2},
        {"2147483648\n-2147483649\n99999999999\n3\n", {3}, 4},
        {std::string(100000, '0') + "1\n", {1}, 1},
        // Leading zeros after a sign are leading zeros too, however many.
        {"-00000000001\n+00000000002\n-" + std::string(100000, '0') + "3\n", {-1, 2, -3}, 3},
        {"abc\n8\n", {8}, 2},
        {"-\n+ 2\n9\n", {9}, 3},
        {"12abc def\n6\n", {12, 6}, 3},
        {"\xEF\xBC\x91\xEF\xBC\x92\n\x82\x50\n4\n", {4}, 3},  // full-width digits, UTF-8 and CP932
        {std::string(3000000, 'x') + "\n5\n", {5}, 2},
        {"", {end, end}, 2},
        {"5", {5, end}, 2},
        {"-", {end}, 2},
        {"abc", {end}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.substr(0, 40));
        Asked asked = ask_on(c.input, c.answers.size());
        EXPECT_EQ(asked.answers, c.answers);
        EXPECT_EQ(asked.prompts, c.prompts);
    }
}

// One read against the C library's own sscanf with the table's number format, on inputs whose
// number fits an int (beyond that, "%d" leaves the value undefined): the same outcome, the same
// value, and the same byte left as the next to read.
TEST(NumberInput, OneReadIsWhatTheNumberFormatReads) {
    for (const std::string input : {"42", "  \t\r\n\v\f7\r\n", "+5 ", "-5x", "-0", "007\n", "12abc", "2147483647",
                                    "-2147483648\n", "-00000000001", "+0000000000002147483647", "0x1A", "1.5", "abc", "- 1", "+", "", " \r\n\t", "\x82\x50"}) {
        SCOPED_TRACE(input);
        int value = 0;
        int taken = 0;
        const int converted =
            std::sscanf(input.c_str(), (std::string(texts::number_format) + "%n").c_str(), &value, &taken);
        const testing::MemoryFile file(input);
        InputBuffer in(file.fd());
        const NumberRead read = read_number(in);
        if (converted == EOF) {
            EXPECT_EQ(read.outcome, Reading::end_of_input);
        } else if (converted == 0) {
            EXPECT_EQ(read.outcome, Reading::no_number);
        } else {
            ASSERT_EQ(read.outcome, Reading::number);
            EXPECT_EQ(read.value, value);
            const int next = static_cast<std::size_t>(taken) < input.size()
                                 ? static_cast<unsigned char>(input[static_cast<std::size_t>(taken)])
                                 : InputBuffer::end;
            EXPECT_EQ(in.peek(), next);
        }
    }
}

}  // namespace
}  // namespace sosu::dialogue
