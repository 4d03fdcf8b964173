#pragma once
// One calculation as the user meets it: the range asked for, its count line and its primes
// listed, and the result file offered, which holds the same listing.

#include <cstdint>
#include <optional>
#include <string>

#include "dialogue/console.hpp"
#include "engine/range_bits.hpp"
#include "platform/buffered_output.hpp"

namespace sosu::dialogue {

/// What a listing shows: its count line, made from the text table, and the blocks of the range
/// whose primes follow it, with their bits where the count kept them; and the bytes of its
/// prime lines, where the count told them, so that a file written into sets their room aside.
struct Listing {
    std::string count_line;
    engine::RangeBits bits;
    std::optional<std::uint64_t> line_bytes;
};

/// Writes the count line and then one line per prime of the range, formatted block by block
/// from the kept bits, or else sieved block by block, straight into the output: the same on
/// the console and in the result file. Stops early once the output fails: nobody reads the rest.
void write_listing(platform::BufferedOutput& out, const Listing& listing);

/// One calculation: asks for a range, lists its primes and offers the result file. False when
/// the input ended before it was through.
bool run_calculation(Console& console);

}  // namespace sosu::dialogue
