#pragma once

#include <string>

#include "platform/text_output.hpp"

namespace sosu::primes {

/// What a listing shows: its count line, made by the caller from the text table, and the
/// range whose primes follow it.
struct Listing {
    std::string count_line;
    int x;
    int y;
};

/// Writes the count line and then one line per prime of the range, sieved block by block
/// straight into the output: the same on the console and in the result file.
void write_listing(platform::TextOutput& out, const Listing& listing);

}  // namespace sosu::primes
