#pragma once

#include "dialogue/console.hpp"

namespace sosu::dialogue {

/// Runs calculation after calculation until the user answers 1 to the continue prompt or the
/// input ends. Gives the exit status, which is always 1.
int run_program(Console& console);

}  // namespace sosu::dialogue
