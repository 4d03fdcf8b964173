#pragma once
// Standard input and output as the program's descriptors, set up once at the start.

namespace sosu::platform {

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;

/// Makes standard output carry the program's bytes unchanged: every line end is CR LF already
/// (the dialogue makes those of the texts, line_formatter those of the prime lines), so a C
/// runtime that would add a CR of its own must not. A pipe as standard output is widened, where
/// the system allows, to take a piece of the listing in one write. Standard input stays as the
/// system gives it; the number input takes CR for white space either way.
void prepare_standard_streams();

}  // namespace sosu::platform
