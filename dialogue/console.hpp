#pragma once
// The console a dialogue runs on: where answers come from and where texts go, each "\n" of a
// text written as CR LF.

#include <optional>
#include <string_view>

#include "dialogue/input_buffer.hpp"
#include "platform/buffered_output.hpp"

namespace sosu::dialogue {

struct Console {
    InputBuffer& in;
    platform::BufferedOutput& out;
};

/// Writes a text of the table (placeholders already filled) to `out` in the text mode of the
/// program's first platform: each "\n" as CR LF (engine/line_end.hpp, the line end that the
/// formatter gives the prime lines too), every other byte as it is.
void write_text(platform::BufferedOutput& out, std::string_view text);

/// Writes a text of the table to the console.
void say(Console& console, std::string_view text);

/// Shows `prompt` and reads a number. A line without a number is dropped and the prompt shown
/// again. Nothing when the input has ended or the output can no longer be written.
std::optional<int> ask(Console& console, std::string_view prompt);

}  // namespace sosu::dialogue
