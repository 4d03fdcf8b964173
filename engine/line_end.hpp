#pragma once
// The line end of every line the program writes: CR LF, as the text mode of its first platform
// wrote each "\n". The formatter ends each prime's line with it (line_formatter), and the
// dialogue above writes each "\n" of its texts as it (dialogue/console). Its one definition
// lives on the engine's floor because the engine sees nothing but itself.
// Run time: O(1) / Memory: O(1), a constant.

#include <string_view>

namespace sosu::engine {

/// The bytes that end each line, on the console and in the result file alike.
inline constexpr std::string_view line_end = "\r\n";

}  // namespace sosu::engine
