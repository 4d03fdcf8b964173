#pragma once
// The line end of every line the program writes: CR LF, as the text mode of its first platform
// wrote each "\n". The formatter ends each prime's line with it (line_formatter), the text
// output each line of a text (platform/text_output). Its one definition lives on the engine's
// floor because the engine sees nothing but itself; the platform, which may include nothing of
// the dialogue above it, is given this one header of the engine and no other (CMakeLists.txt).
// Run time: O(1) / Memory: O(1), a constant.

#include <string_view>

namespace sosu::engine {

/// The bytes that end each line, on the console and in the result file alike.
inline constexpr std::string_view line_end = "\r\n";

}  // namespace sosu::engine
