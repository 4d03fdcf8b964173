// On a terminal the texts are shown in the codeset of the user's locale, line ends still
// CR LF; on a pipe they stay Shift_JIS (the rest of the suite checks that).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

/// The environment that selects the locale `name`, made in `locales` by localedef from
/// `sources` (its options -i and -f): no locale of that codeset need be installed. Nothing when
/// localedef cannot make it.
std::optional<Environment> made_locale(const ScratchDirectory& locales, const std::string& name,
                                       const std::string& sources) {
    const std::string make = "localedef " + sources + " '" + (locales.path() / name).string() +
                             "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) {
        return std::nullopt;
    }
    // glibc's newlocale never frees its copy of LOCPATH: a sanitized build must not call that
    // the program's leak.
    const std::filesystem::path suppressions = locales.path() / "lsan.supp";
    std::ofstream(suppressions) << "leak:__argz_add_sep\n";
    return Environment{
        {"LOCPATH", locales.path().string()},
        {"LC_ALL", name},
        {"LSAN_OPTIONS", "print_suppressions=0:suppressions=" + suppressions.string()},
    };
}

// A character the codeset lacks must show as one "?", never as "?" and the ASCII of its second
// byte.
TEST(Terminal, EachCharacterALatin1LocaleLacksIsOneQuestionMark) {
    ScratchDirectory locales;
    const std::optional<Environment> latin1 =
        made_locale(locales, "en_US.ISO-8859-1", "-i en_US -f ISO-8859-1");
    if (!latin1) {
        GTEST_SKIP() << "localedef cannot make en_US.ISO-8859-1 (package locales missing?)";
    }
    Outcome result = run_in_terminal("1\n30\n1\n1\n", *latin1);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, in_latin1(one_calculation()));
    EXPECT_EQ(result.exit_status, 1);
}

// A codeset of a name no converter knows, from a character map of ASCII made here: its terminal
// is given ASCII, each other character as one "?", never the raw Shift_JIS bytes.
TEST(Terminal, ACodesetTheConverterDoesNotKnowGetsAsciiAndOneQuestionMarkPerCharacter) {
    ScratchDirectory locales;
    const std::filesystem::path charmap = locales.path() / "charmap";
    {
        std::ofstream map(charmap);
        map << "<code_set_name> SOSU-TEST-UNKNOWN\n<comment_char> %\n<escape_char> /\nCHARMAP\n";
        for (unsigned code = 0; code < 0x80; ++code) {
            char line[32];
            std::snprintf(line, sizeof line, "<U%04X> /x%02x\n", code, code);
            map << line;
        }
        map << "END CHARMAP\n";
    }
    const std::optional<Environment> unknown =
        made_locale(locales, "xx_XX", "-i C -f '" + charmap.string() + "'");
    if (!unknown) {
        GTEST_SKIP() << "localedef cannot make a locale of its own codeset (package locales "
                        "missing?)";
    }
    Outcome result = run_in_terminal("1\n30\n1\n1\n", *unknown);
    EXPECT_PRED_FORMAT2(same_bytes, result.output, in_ascii(one_calculation()));
    EXPECT_EQ(result.exit_status, 1);
}

}  // namespace
}  // namespace sosu::testing
