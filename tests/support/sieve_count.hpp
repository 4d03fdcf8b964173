#pragma once
// The count of a range's primes by the engine's sieve alone: the check of Lucy's method
// (engine/prime_count), with which it shares no arithmetic. The range is taken in slices narrow
// enough for the count to keep their bits, which it then counts.
// Run time: O(w log log y) for a width w / Memory: the bits of one slice.

#include <algorithm>
#include <cstdint>

#include "engine/prime_count.hpp"
#include "engine/wheel.hpp"

namespace sosu::testing {

/// The number of primes from x to y, both included, each slice's blocks shared by `workers`;
/// -1 if a slice was counted otherwise than by its sieve.
inline std::int64_t count_primes_by_sieve(int x, int y, unsigned workers) {
    using namespace sosu::engine;
    // A slice of this many numbers spans at most kept_bytes_limit - 7 sieve bytes, wherever it
    // starts, and its bits kept, up to a whole word, kept_bytes_limit.
    constexpr std::int64_t slice = std::int64_t{wheel::span} * (kept_bytes_limit - 8);
    std::int64_t count = 0;
    for (std::int64_t low = std::max(x, 0); low <= y; low += slice) {
        const auto high = static_cast<int>(std::min<std::int64_t>(y, low + slice - 1));
        const RangeCount counted = count_and_keep(static_cast<int>(low), high, workers);
        if (counted.bits.kept.empty() && has_wheel_part(counted.bits.split)) {
            return -1;
        }
        count += counted.count;
    }
    return count;
}

}  // namespace sosu::testing
