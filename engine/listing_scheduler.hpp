#pragma once
// The lines of a range's primes, "%d" and CR LF each, in ascending order: the whole of a listing
// but its count line, for any output. Two workers sieve blocks and format pieces of them side by
// side, and the pieces are handed to the output strictly in order.
// Run time: O(n log log n) for n numbers, or O(n) from kept bits / Memory: O(sqrt(high)) for the
// sieving primes, and four blocks of bits and four pieces of lines, about 2 MB for any range.

#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/prime_count.hpp"
#include "engine/two_workers.hpp"

namespace sosu::engine {

/// Takes the next lines of a listing; gives false when it wants no more.
using LineOutput = std::function<bool(std::string_view lines)>;

/// Gives `output` a line for each prime of [x, y] (none when x > y), in ascending order, in
/// pieces of whole lines, until it refuses one. The bits of `kept` are taken where they hold the
/// range's part from 7 on; otherwise the range is sieved. `workers` is 1 or 2: as many as the
/// machine has cores, unless a test says. An exception in either worker (std::bad_alloc) stops
/// both and is thrown again here; nothing after the point where it arose has been given to
/// `output`. O(n log log n) for n numbers sieved, plus a line a prime.
void write_prime_lines(int x, int y, const KeptSieve& kept, const LineOutput& output,
                       unsigned workers = worker_count());

}  // namespace sosu::engine
