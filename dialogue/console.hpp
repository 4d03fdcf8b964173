#pragma once
// The console a dialogue runs on: the answers it reads and the texts it writes, each "\n" of a
// text written as CR LF.

#include <optional>
#include <string_view>
#include <utility>

#include "dialogue/input_buffer.hpp"
#include "platform/buffered_output.hpp"
#include "platform/console_encoding.hpp"

namespace sosu::dialogue {

/// The console's input, read in blocks, and its output, buffered; on descriptors that stay the
/// caller's.
struct Console {
    /// Reads from `in` and writes to `out`, through `transcoder` when one is given for `out`.
    Console(int in_fd, int out_fd, std::optional<platform::Transcoder> transcoder = std::nullopt)
        : in(in_fd), out(out_fd, std::move(transcoder)) {}

    InputBuffer in;
    platform::BufferedOutput out;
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
