#pragma once
// A range's count and its listing together, the count ahead of every line: a wide range is
// counted on a thread of its own while the workers sieve and format its first lines, so that
// its lines follow their count without the wait for it; a narrow one is sieved once, for its
// count, and listed from the bits kept.
// Run time: count_and_keep's and write_prime_lines' / Memory: theirs.

#include <cstdint>
#include <functional>
#include <optional>

#include "engine/listing_scheduler.hpp"
#include "engine/prime_count.hpp"

namespace sosu::engine {

/// Takes a range's count, and the bytes of its prime lines where the count tells them, before
/// any of the lines.
using CountOutput = std::function<void(std::int64_t count, std::optional<std::uint64_t> line_bytes)>;

/// Counts the primes from x to y as count_and_keep does, gives the count to `count_output` and
/// then the lines to `line_output` as write_prime_lines does, with as many workers as the range
/// has blocks for of `workers`, and returns the count, for the range to be listed again. Where
/// the range is counted by Lucy's method and has two workers or more, the count runs beside the
/// listing's workers, on a thread of its own where one can be had, and `count_output` is called
/// on the worker that hands on the first lines (or else on this thread, for a range with none).
/// An exception out of the count or either output stops the listing and is thrown again here;
/// one out of the listing's workers is thrown again once the count is given, if it was not.
RangeCount count_and_list(int x, int y, unsigned workers, const CountOutput& count_output,
                          const LineOutput& line_output);

}  // namespace sosu::engine
