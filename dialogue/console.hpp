#pragma once
// The console a dialogue runs on: where answers come from and where texts go.

#include <optional>
#include <string_view>

#include "dialogue/input_buffer.hpp"
#include "platform/text_output.hpp"

namespace sosu::dialogue {

struct Console {
    InputBuffer& in;
    platform::TextOutput& out;
};

/// Writes a text of the table (placeholders already filled).
void say(Console& console, std::string_view text);

/// Shows `prompt` and reads a number. A line without a number is dropped and the prompt shown
/// again. Nothing when the input has ended or the output can no longer be written.
std::optional<int> ask(Console& console, std::string_view prompt);

}  // namespace sosu::dialogue
