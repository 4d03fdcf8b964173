#pragma once
// The plain trial division that the search must agree with.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sosu::testing {

inline bool is_prime_by_trial_division(std::int64_t n) {
    if (n < 2) {
        return false;
    }
    for (std::int64_t d = 2; d * d <= n; ++d) {
        if (n % d == 0) {
            return false;
        }
    }
    return true;
}

/// The primes from x to y by trial division of every candidate from 2 up: only for narrow
/// ranges of positive numbers.
inline std::vector<int> reference_primes(int x, int y) {
    std::vector<int> primes;
    for (std::int64_t n = std::max(x, 2); n <= y; ++n) {
        if (is_prime_by_trial_division(n)) {
            primes.push_back(static_cast<int>(n));
        }
    }
    return primes;
}

}  // namespace sosu::testing
