// Prints the program's texts as their Shift_JIS bytes, for doc/check: the one whose name is
// given, or every text of dialogue/texts.hpp, each on lines of its own (a text that does not
// end a line, a format such as "%ld", has a "\n" added). Compiled against the
// table itself, so that the check reads the texts as the program has them, however the table's
// source is laid out.

#include <cstdio>
#include <string_view>

#include "dialogue/texts.hpp"

namespace {

struct NamedText {
    std::string_view name;
    std::string_view text;
};

// A text of the table by its name, which the check asks for.
#define SOSU_TEXT(name) NamedText{#name, sosu::texts::name}

constexpr NamedText table[] = {
    SOSU_TEXT(range_prompt),     SOSU_TEXT(lower_bound_prompt), SOSU_TEXT(upper_bound_prompt),
    SOSU_TEXT(count_line),       SOSU_TEXT(prime_line),         SOSU_TEXT(file_prompt),
    SOSU_TEXT(file_name_format), SOSU_TEXT(name_line),          SOSU_TEXT(file_mode),
    SOSU_TEXT(failure_notice),   SOSU_TEXT(continue_prompt),    SOSU_TEXT(end_notice),
    SOSU_TEXT(continue_notice),  SOSU_TEXT(number_format),
};

#undef SOSU_TEXT

bool print(std::string_view text) {
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::fputs("usage: print_texts [name of a text]\n", stderr);
        return 2;
    }
    bool printed = true;
    bool found = false;
    for (const NamedText& entry : table) {
        if (argc == 1) {
            printed = print(entry.text) && (entry.text.ends_with('\n') || print("\n")) && printed;
            found = true;
        } else if (entry.name == argv[1]) {
            printed = print(entry.text);
            found = true;
        }
    }
    if (!found) {
        std::fprintf(stderr, "print_texts: no text named %s\n", argv[1]);
        return 1;
    }
    return printed && std::fflush(stdout) == 0 ? 0 : 1;
}
