#pragma once

#include "dialogue/console.hpp"

namespace sosu::dialogue {

/// One calculation: asks for a range, lists its primes and offers the result file. False when
/// the input ended before it was through.
bool run_calculation(dialogue::Console& console);

}  // namespace sosu::dialogue
