// Every number is read as "%d" reads it; a read without a number asks again, and the end of
// the input ends the asking.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "dialogue/console.hpp"

namespace sosu::dialogue {
namespace {

/// An in-memory file holding `bytes`, read from its start.
int memory_file(const std::string& bytes) {
    int fd = memfd_create("sosu-test", 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    lseek(fd, 0, SEEK_SET);
    return fd;
}

struct Asked {
    std::vector<std::optional<int>> answers;
    std::size_t prompts = 0;
};

/// Asks `times` times on `input`, and counts the prompts written.
Asked ask_on(const std::string& input, std::size_t times) {
    const int in_fd = memory_file(input);
    const int out_fd = memory_file("");
    Asked asked;
    {
        InputBuffer in(in_fd);
        platform::TextOutput out(out_fd);
        Console console{in, out};
        for (std::size_t i = 0; i < times; ++i) {
            asked.answers.push_back(ask(console, "?\n"));
        }
        out.flush();
    }
    asked.prompts = static_cast<std::size_t>(lseek(out_fd, 0, SEEK_END)) / 3;  // "?\r\n"
    close(in_fd);
    close(out_fd);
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
        {"+5\n-5\n-0\n007\n", {5, -5, 0, 7}, 4},
        {"12 34\n", {12, 34}, 2},
        {"2147483647\n-2147483648\n", {INT_MAX, INT_MIN}, 2},
        {"2147483648\n-2147483649\n99999999999\n3\n", {3}, 4},
        {std::string(100000, '0') + "1\n", {1}, 1},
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

}  // namespace
}  // namespace sosu::dialogue
