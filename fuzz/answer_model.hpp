#pragma once
// How a stream of bytes reads as answers, worked out the plain way over the whole stream, so
// that the program's buffered reading has something independent to agree with.

#include <cstddef>
#include <optional>
#include <string_view>

namespace sosu::fuzz {

/// Where the reading of a stream stands.
struct Reading {
    std::string_view bytes;
    std::size_t at = 0;        ///< the next unread byte
    std::size_t prompts = 0;   ///< prompts shown so far
};

/// The answer to the next prompt: white space skipped, an optional sign, decimal digits, an
/// int. A line where that fails is dropped and the prompt is shown again. Nothing once the
/// stream has ended.
std::optional<int> next_answer(Reading& reading);

}  // namespace sosu::fuzz
