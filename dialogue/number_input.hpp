#pragma once
// Every number the user gives is read as "%d" reads it: white space skipped, an optional sign,
// decimal digits, up to the first byte that cannot continue the number, which is left unread.

#include "dialogue/input_buffer.hpp"

namespace sosu::dialogue {

enum class Reading { number, no_number, end_of_input };

struct NumberRead {
    Reading outcome;
    int value = 0;  ///< set when `outcome` is Reading::number
};

/// Reads one number. A sign without digits, any other byte, or a number outside `int` is
/// Reading::no_number; what was taken of it stays taken.
NumberRead read_number(InputBuffer& in);

/// Drops the input up to and including the next line feed.
void skip_line(InputBuffer& in);

}  // namespace sosu::dialogue
