#pragma once

#include <string>

#include "engine/prime_count.hpp"
#include "platform/text_output.hpp"

namespace sosu::dialogue {

/// What a listing shows: its count line, made by the caller from the text table, and the
/// range whose primes follow it; with the range's sieve bits where the count kept them.
struct Listing {
    std::string count_line;
    int x;
    int y;
    engine::KeptSieve kept;
};

/// Writes the count line and then one line per prime of the range, formatted block by block
/// from the kept bits, or else sieved block by block, straight into the output: the same on
/// the console and in the result file.
void write_listing(platform::TextOutput& out, const Listing& listing);

}  // namespace sosu::dialogue
