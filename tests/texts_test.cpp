// The text table holds the exact Shift_JIS bytes of each text.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dialogue/texts.hpp"
#include "tests/support/decoding.hpp"

namespace sosu::texts {
namespace {

// Sizes count bytes, not characters: each Japanese character takes two, ASCII and the line feed
// one. "最小値\n" is 3 * 2 + 1 = 7, and the count line is 20 * 2 + 2 for its %d + 1 = 43.
TEST(Texts, EachEntryDecodesToItsJapaneseAndHasItsByteCount) {
    struct Entry {
        std::string_view bytes;
        std::string_view japanese;
        std::size_t size;
    };
    const Entry table[] = {
        {range_prompt, "素数を求める範囲を入力してください。\n", 37},
        {lower_bound_prompt, "最小値\n", 7},
        {upper_bound_prompt, "最大値\n", 7},
        {count_line, "選択された範囲の中に素数は%d個ありました。\n", 43},
        {prime_line, "%d\n", 3},
        {file_prompt,
         "素数をファイルに出力しますか？出力する場合は半角で0を入力してください。"
         "出力させない場合には半角で1を入力してください。\n"
         "（ファイルはこの実行ファイルがあるフォルダーに作られます。）\n",
         180},
        {file_name_format, "%ld", 3},
        {name_line, "%s\n", 3},
        {file_mode, "w", 1},
        {failure_notice, "ファイルを作成できませんでした。\n", 33},
        {continue_prompt,
         "プログラムを続行して、再び計算をやらせますか？\n"
         "もう１度計算をさせる場合には半角で0、プログラムを終了させるには半角で1を入力してください。\n",
         138},
        {end_notice, "プログラムを終了しました。\n", 27},
        {continue_notice, "プログラムを続行します…\n\n", 26},
        {number_format, "%d", 2},
    };
    for (const Entry& entry : table) {
        SCOPED_TRACE(entry.japanese);
        EXPECT_EQ(testing::decoded(entry.bytes), entry.japanese);
        EXPECT_EQ(entry.bytes.size(), entry.size);
    }
}

// The bytes are sought in the table itself, without the decoder, so a mistake that table and
// decoder shared would still show here.
TEST(Texts, EasilyConfusedCharactersHaveTheirCodePage932Bytes) {
    EXPECT_NE(file_prompt.find("\x81\x48"), std::string_view::npos);       // ？
    EXPECT_NE(file_prompt.find("\x81\x69"), std::string_view::npos);       // （
    EXPECT_NE(file_prompt.find("\x81\x6A"), std::string_view::npos);       // ）
    EXPECT_NE(continue_notice.find("\x81\x63"), std::string_view::npos);   // …
    EXPECT_NE(continue_prompt.find("\x82\x50\x93\x78"), std::string_view::npos);  // １度
    // The literal is split because 0 is a hex digit: written in one piece, the escape would run on
    // as \xC50, too large for a char.
    EXPECT_NE(continue_prompt.find("\x82\xC5" "0"), std::string_view::npos);      // で0
}

TEST(Texts, FillReplacesThePlaceholder) {
    EXPECT_EQ(fill(prime_line, std::int64_t{-2147483648}), "-2147483648\n");
    // The whole of %ld must go, its "l" included, and no line end is added.
    EXPECT_EQ(fill(file_name_format, std::int64_t{1295765066}), "1295765066");
    EXPECT_EQ(fill(name_line, "1295765066"), "1295765066\n");
    // The two bytes of %d give way to the single "0", so 43 bytes become 42.
    EXPECT_EQ(fill(count_line, std::int64_t{0}).size(), count_line.size() - 1);
}

}  // namespace
}  // namespace sosu::texts
