// On a terminal the texts are shown in the codeset of the user's locale, line ends still
// CR LF; on a pipe they stay Shift_JIS (the rest of the suite checks that).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "dialogue/texts.hpp"
#include "tests/support/decoding.hpp"
#include "tests/support/reference.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/same_bytes.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

std::string one_calculation() {
    return range_prompts() + listing(reference_primes(1, 30)) + shown(texts::file_prompt) +
           shown(texts::continue_prompt) + shown(texts::end_notice);
}

TEST(Terminal, TextsAreShownInUtf8UnderAUtf8OrAsciiLocale) {
    for (const char* locale : {"C.UTF-8", "C"}) {
        SCOPED_TRACE(locale);
        Outcome result = run_in_terminal("1\n30\n1\n1\n", {{"LC_ALL", locale}});
        EXPECT_PRED_FORMAT2(same_bytes, result.output, decoded(one_calculation()));
        EXPECT_EQ(result.exit_status, 1);
    }
}

// The locale is made for the test (no locale of that codeset need be installed): a character
// the codeset lacks must show as one "?", never as "?" and the ASCII of its second byte.
TEST(Terminal, EachCharacterALatin1LocaleLacksIsOneQuestionMark) {
    ScratchDirectory locales;
    const std::string make = "localedef -i en_US -f ISO-8859-1 '" +
                             (locales.path() / "en_US.ISO-8859-1").string() + "' 2>/dev/null";
    if (std::system(make.c_str()) != 0) {
        GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 (package locales missing?)";
    }
    // glibc's newlocale never frees its copy of LOCPATH: a sanitized build must not call that
    // the program's leak.
    const std::filesystem::path suppressions = locales.path() / "lsan.supp";
    std::ofstream(suppressions) << "leak:__argz_add_sep\n";
    const Environment latin1 = {
        {"LOCPATH", locales.path().string()},
        {"LC_ALL", "en_US.ISO-8859-1"},
        {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + suppressions.string()},
    };
    Outcome result = run_in_terminal("1\n30\n1\n1\n", latin1);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, in_latin1(one_calculation()));
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace sosu::testing
