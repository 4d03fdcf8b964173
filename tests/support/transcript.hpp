#pragma once
// The bytes the program is expected to write, built from its text table.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sosu::testing {

/// A text of the table as it reaches standard output or the file: each "\n" as CR LF.
std::string shown(std::string_view text);

/// The same, with its placeholder filled with `value`.
std::string shown(std::string_view text, std::string_view value);
std::string shown(std::string_view text, std::int64_t value);

/// The range prompt, lower-bound prompt and upper-bound prompt of a calculation.
std::string range_prompts();

/// The count line and one line per prime: the console listing, and the whole result file.
std::string listing(const std::vector<int>& primes);

}  // namespace sosu::testing
