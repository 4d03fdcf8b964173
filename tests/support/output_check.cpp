/*
 * Cuts output into known pieces from the front, one at a time, until nothing known opens what is
 * left. The two listing checks then work on the kinds and numbers of those pieces instead of on
 * raw bytes. The pieces are views into the caller's output or the table of texts, so the output
 * must outlive them.
 */
#include "tests/support/output_check.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <utility>

#include "dialogue/texts.hpp"
#include "tests/support/transcript.hpp"

namespace sosu::testing {
namespace {

/// Every text of the table that is shown whole, without a placeholder.
constexpr std::array whole_texts{
    texts::range_prompt,    texts::lower_bound_prompt, texts::upper_bound_prompt,
    texts::file_prompt,     texts::failure_notice,     texts::continue_prompt,
    texts::end_notice,      texts::continue_notice,
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

/// The number (optional minus, digits) that opens `bytes`; empty when none does.
std::string_view leading_number(std::string_view bytes) {
    // A minus counts only with a digit after it: "-" alone gives an empty view, "-12x" gives
    // "-12".
    std::size_t length = !bytes.empty() && bytes[0] == '-' ? 1 : 0;
    const std::size_t first_digit = length;
    while (length < bytes.size() && is_digit(bytes[length])) {
        ++length;
    }
    return length > first_digit ? bytes.substr(0, length) : std::string_view();
}

/// The piece that opens `output`, and its length; a length of 0 when no piece does.
std::pair<Piece, std::size_t> leading_piece(std::string_view output) {
    // Built on the first call and kept, since this runs once for each piece of outputs that may be
    // very long. The views of the count line below stay valid because the string they point into
    // is static too.
    static const std::array shown_texts = [] {
        std::array<std::string, whole_texts.size()> out;
        for (std::size_t i = 0; i < whole_texts.size(); ++i) {
            out[i] = shown(whole_texts[i]);
        }
        return out;
    }();
    static const std::string count_line = shown(texts::count_line);
    static const std::string_view count_head =
        std::string_view(count_line).substr(0, count_line.find("%d"));
    // The 2 steps over the "%d" itself, leaving what follows the number.
    static const std::string_view count_tail =
        std::string_view(count_line).substr(count_head.size() + 2);

    // Decimal lines first: listings are most of the output, and no text of the table opens
    // with a digit or a minus.
    const std::string_view number = leading_number(output);
    if (!number.empty()) {
        if (is_decimal(number) && output.substr(number.size()).starts_with("\r\n")) {
            return {{Piece::Kind::decimal_line, {}, number}, number.size() + 2};
        }
        // No other kind of piece can open with a number, so "007" or a number without its CR LF
        // ends the splitting here.
        return {{}, 0};
    }
    for (std::size_t i = 0; i < whole_texts.size(); ++i) {
        if (output.starts_with(shown_texts[i])) {
            // The piece carries the table's own entry, which callers compare with, but the length
            // is that of the shown form, which is what the output holds.
            return {{Piece::Kind::table_text, whole_texts[i], {}}, shown_texts[i].size()};
        }
    }
    if (output.starts_with(count_head)) {
        const std::string_view rest = output.substr(count_head.size());
        const std::string_view count = leading_number(rest);
        // is_decimal refuses an empty view, so count[0] is read only when there is a digit or a
        // minus.
        if (is_decimal(count) && count[0] != '-' &&
            rest.substr(count.size()).starts_with(count_tail)) {
            return {{Piece::Kind::count_line, {}, count},
                    count_head.size() + count.size() + count_tail.size()};
        }
    }
    return {{}, 0};
}

}  // namespace

bool is_decimal(std::string_view name) {
    if (name.empty() || leading_number(name).size() != name.size()) {
        return false;
    }
    const std::string_view digits = name[0] == '-' ? name.substr(1) : name;
    // "0" and "-7" pass, while "07", "-07" and "-0" do not.
    const bool leading_zero = digits.size() > 1 && digits[0] == '0';
    const bool minus_zero = name[0] == '-' && digits == "0";
    return !leading_zero && !minus_zero;
}

SplitOutput split_output(std::string_view output) {
    SplitOutput split;
    for (;;) {
        const auto [piece, length] = leading_piece(output);
        // A piece never has length 0, so this marks the end; going on would remove nothing and
        // loop forever.
        if (length == 0) {
            split.rest = output;
            return split;
        }
        split.pieces.push_back(piece);
        output.remove_prefix(length);
    }
}

// Decimal lines that follow no count line are passed over, as the name of a result file after the
// file prompt is.
bool listings_complete(const std::vector<Piece>& pieces) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].kind != Piece::Kind::count_line) {
            continue;
        }
        std::size_t lines = 0;
        while (i + 1 + lines < pieces.size() &&
               pieces[i + 1 + lines].kind == Piece::Kind::decimal_line) {
            ++lines;
        }
        // With a count of 3 at index i, the lines are i + 1 to i + 3 and the prompt must be at i +
        // 4. Output that stops right after the lines is incomplete.
        const std::size_t after = i + 1 + lines;
        if (std::to_string(lines) != pieces[i].number || after == pieces.size() ||
            pieces[after].text != texts::file_prompt) {
            return false;
        }
    }
    return true;
}

bool is_listing(std::string_view bytes) {
    const SplitOutput split = split_output(bytes);
    // The test for no pieces comes before pieces[0] is read, so empty bytes are simply not a
    // listing.
    if (!split.rest.empty() || split.pieces.empty() ||
        split.pieces[0].kind != Piece::Kind::count_line) {
        return false;
    }
    for (std::size_t i = 1; i < split.pieces.size(); ++i) {
        if (split.pieces[i].kind != Piece::Kind::decimal_line) {
            return false;
        }
    }
    // The count line is a piece itself: four pieces match a count of "3", and a count line alone
    // matches "0".
    return std::to_string(split.pieces.size() - 1) == split.pieces[0].number;
}

}  // namespace sosu::testing
