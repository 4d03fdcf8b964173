// The checker that the soak test and the fuzz targets trust: it accepts the program's own
// texts and refuses anything else, however near.

#include <gtest/gtest.h>

#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/output_check.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

// Both listings, the one of four primes and the empty one, are followed by the file prompt, which
// matters to listings_complete below: it refuses a listing that nothing follows.
const std::string dialogue = range_prompts() + listing({2, 3, 5, 7}) + shown(texts::file_prompt) +
                             shown(texts::name_line, "1797255583") + shown(texts::failure_notice) +
                             shown(texts::continue_prompt) + shown(texts::continue_notice) +
                             range_prompts() + listing({}) + shown(texts::file_prompt) +
                             "-1\r\n" + shown(texts::end_notice);

TEST(OutputCheck, TakesTheProgramsTextsApart) {
    const SplitOutput split = split_output(dialogue);
    EXPECT_EQ(split.rest, "");
    // The range prompts make three pieces, so the first count line is piece 3, its primes are 4 to
    // 7, the file prompt is 8 and the name line is 9. Adding or dropping a text in the dialogue
    // shifts these indices.
    ASSERT_EQ(split.pieces.size(), 20U);
    EXPECT_EQ(split.pieces[3].kind, Piece::Kind::count_line);
    EXPECT_EQ(split.pieces[3].number, "4");
    EXPECT_EQ(split.pieces[9].kind, Piece::Kind::decimal_line);
    EXPECT_EQ(split.pieces[9].number, "1797255583");
    EXPECT_EQ(split.pieces.back().text, texts::end_notice);
    EXPECT_TRUE(listings_complete(split.pieces));
}

TEST(OutputCheck, StopsAtTheFirstByteThatIsNoneOfThem) {
    const std::string texts_before = shown(texts::range_prompt);
    // Near misses: a line end cut short, leading zeros, a signed zero, a sign alone, a text broken
    // off, and count lines whose number is negative, zero-padded or absent.
    const std::string strays[] = {
        "x", "7\n", "7\r", "007\r\n", "-0\r\n", "-\r\n", "+7\r\n", " 7\r\n", "\r\n",
        shown(texts::end_notice).substr(0, 10), shown(texts::count_line, "-3"),
        shown(texts::count_line, "03"), shown(texts::count_line, "")};
    for (const std::string& stray : strays) {
        SCOPED_TRACE(stray);
        // A valid text follows the stray, so a splitter that skipped bad bytes and went on would
        // give a second piece.
        const std::string output = texts_before + stray + shown(texts::end_notice);
        const SplitOutput split = split_output(output);
        EXPECT_EQ(split.pieces.size(), 1U);
        EXPECT_EQ(split.rest.substr(0, stray.size()), stray);
    }
}

TEST(OutputCheck, AListingHoldsAsManyLinesAsItCounts) {
    EXPECT_TRUE(is_listing(listing({2, 3, 5, 7})));
    EXPECT_TRUE(is_listing(listing({})));
    EXPECT_FALSE(is_listing(listing({2, 3, 5, 7}) + "11\r\n"));
    // Dropping three bytes removes the whole last line, "7\r\n", which leaves three lines under a
    // count of 4.
    EXPECT_FALSE(is_listing(listing({2, 3, 5, 7}).substr(0, listing({2, 3, 5, 7}).size() - 3)));
    EXPECT_FALSE(is_listing(listing({2, 3}) + shown(texts::file_prompt)));
    EXPECT_FALSE(is_listing(""));

    const std::string short_listing = range_prompts() + listing({2, 3, 5, 7});
    const std::string cut = short_listing.substr(0, short_listing.size() - 3);
    EXPECT_FALSE(listings_complete(split_output(cut + shown(texts::file_prompt)).pieces));
    // Here all four lines are present, but the output ends with them.
    EXPECT_FALSE(listings_complete(split_output(short_listing).pieces));
}

}  // namespace
}  // namespace sosu::testing
