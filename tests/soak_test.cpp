// Fifty megabytes of random bytes as the answers: the program reads them to their end and
// writes nothing but its own texts, on standard output and into every result file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/output_check.hpp"
#include "tests/support/run_program.hpp"

namespace sosu::testing {
namespace {

/// `size` random bytes, the same on every run, without the byte "1": no answer can be 1, so
/// only the end of the bytes ends the program. Nor Ctrl-Z (0x1A), which ends the input of a
/// Windows console program as the end of the bytes does.
std::string random_bytes_without_one(std::size_t size) {
    std::mt19937_64 random(20240601);
    std::string bytes;
    bytes.reserve(size);
    while (bytes.size() < size) {
        std::uint64_t word = random();
        for (int i = 0; i < 8 && bytes.size() < size; ++i, word >>= 8) {
            const auto byte = static_cast<char>(word & 0xFF);
            if (byte != '1' && byte != '\x1A') {
                bytes += byte;
            }
        }
    }
    return bytes;
}

TEST(Soak, RandomBytesAreReadToTheirEndAndOnlyTheProgramsTextsAreWritten) {
    const std::string input = random_bytes_without_one(50'000'000);
    ScratchDirectory directory;
    const Outcome result = run_program(input, RunSetup(directory.path()));

    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.input_taken, input.size());
    const SplitOutput split = split_output(result.output);
    EXPECT_EQ(split.rest.substr(0, 200), "");
    ASSERT_FALSE(split.pieces.empty());
    EXPECT_EQ(split.pieces.back().text, texts::end_notice);
    EXPECT_EQ(std::count_if(split.pieces.begin(), split.pieces.end(),
                            [](const Piece& piece) { return piece.text == texts::end_notice; }),
              1);
    EXPECT_TRUE(listings_complete(split.pieces));

    for (const std::string& name : entries(directory.path())) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(is_decimal(name));
        EXPECT_TRUE(is_listing(read_file(directory.path() / name)));
    }
}

}  // namespace
}  // namespace sosu::testing
