// On a terminal the texts are shown in the codeset of the user's locale, line ends still
// CR LF; on a pipe they stay Shift_JIS (the rest of the suite checks that).

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

std::string to_utf8(const std::string& shift_jis) {
    iconv_t converter = iconv_open("UTF-8", "CP932");
    std::string in = shift_jis;
    std::string out(in.size() * 3, '\0');
    char* in_at = in.data();
    char* out_at = out.data();
    std::size_t in_left = in.size();
    std::size_t out_left = out.size();
    EXPECT_NE(iconv(converter, &in_at, &in_left, &out_at, &out_left), static_cast<std::size_t>(-1));
    iconv_close(converter);
    out.resize(out.size() - out_left);
    return out;
}

TEST(Terminal, TextsAreShownInUtf8UnderAUtf8OrAsciiLocale) {
    const std::string transcript = range_prompts() + listing(reference_primes(1, 30)) +
                                   shown(texts::file_prompt) + shown(texts::continue_prompt) +
                                   shown(texts::end_notice);
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        Outcome result = run_in_terminal("1\n30\n1\n1\n", {{"LC_ALL", locale}});
        EXPECT_PRED_FORMAT2(same_bytes, result.output, to_utf8(transcript));
        EXPECT_EQ(result.exit_status, 1);
    }
}

}  // namespace
}  // namespace sosu::testing
