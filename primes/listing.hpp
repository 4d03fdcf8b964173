#pragma once

#include <span>

#include "platform/text_output.hpp"

namespace sosu::primes {

/// Writes the count line and then one prime line per prime: the same on the console and in
/// the result file.
void write_listing(platform::TextOutput& out, std::span<const int> num);

}  // namespace sosu::primes
