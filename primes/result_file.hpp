#pragma once

#include <span>

#include "dialogue/console.hpp"

namespace sosu::primes {

/// Offers to write the count and `num` to a file named after the current time, and writes it
/// on the answer 0. False when the input ended at the prompt.
bool offer_result_file(dialogue::Console& console, std::span<const int> num);

}  // namespace sosu::primes
