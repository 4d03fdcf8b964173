#pragma once
// The largest integer whose square is at most n: where the striking primes end, and the
// bound of Lucy's method. A double's root can be one off above 2^52, or from rounding below
// that; the two steps after it make it exact.
// Run time: O(1) / Memory: O(1).

#include <cmath>
#include <cstdint>

namespace sosu::engine {

/// floor(sqrt(n)), for n < 2^62.
inline std::uint32_t integer_square_root(std::uint64_t n) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) {
        --root;
    }
    while ((root + 1) * (root + 1) <= n) {
        ++root;
    }
    return static_cast<std::uint32_t>(root);
}

}  // namespace sosu::engine
