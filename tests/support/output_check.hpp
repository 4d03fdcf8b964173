#pragma once
// Whether bytes the program wrote are made of nothing but its own texts: the texts of the
// table, the count line, and decimal lines (a prime, or the name of a result file). Free of
// GoogleTest, so that the fuzz targets share it with the suites.

#include <string_view>
#include <vector>

namespace sosu::testing {

struct Piece {
    enum class Kind { table_text, count_line, decimal_line };
    Kind kind;
    std::string_view text;    ///< table_text: the entry of the table it shows
    std::string_view number;  ///< count_line and decimal_line: the digits, sign included
};

struct SplitOutput {
    std::vector<Piece> pieces;  ///< the pieces the output opens with, in order
    std::string_view rest;      ///< what follows them: empty when the output is made of pieces
};

/// `output` cut into pieces for as long as it consists of them: texts of the table with CR LF
/// line ends, count lines, and decimal lines. Numbers must be in the form that the program
/// writes: no leading zeros, no "-0".
SplitOutput split_output(std::string_view output);

/// Whether every count line is followed by exactly as many decimal lines as it counts and then
/// by the file prompt, as on a standard output that never failed.
bool listings_complete(const std::vector<Piece>& pieces);

/// Whether `bytes` are a listing as the result file holds it: a count line and then exactly
/// as many decimal lines as it counts.
bool is_listing(std::string_view bytes);

/// Whether `name` is a number in the form the program writes, as a result file's name is.
bool is_decimal(std::string_view name);

}  // namespace sosu::testing
