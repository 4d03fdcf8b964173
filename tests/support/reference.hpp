#pragma once
// The plain trial division and plain sieve that the sieve and the count must agree with.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace sosu::testing {

/// Divides by 2 and by every odd number up to the root. The arithmetic is 32-bit: a 32-bit
/// processor divides 64-bit numbers in a library call, and the emulated one of the tests, many
/// times slower still.
inline bool is_prime_by_trial_division(std::uint32_t n) {
    if (n < 2) {
        return false;
    }
    if (n % 2 == 0) {
        return n == 2;
    }
    for (std::uint32_t d = 3; d <= n / d; d += 2) {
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
        if (is_prime_by_trial_division(static_cast<std::uint32_t>(n))) {
            primes.push_back(static_cast<int>(n));
        }
    }
    return primes;
}

/// The primes from x to y by a plain sieve of Eratosthenes over the whole range, striking with
/// the primes that trial division finds up to sqrt(y): for ranges too wide to divide through.
inline std::vector<int> reference_sieve(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    std::vector<int> primes;
    if (low > high) {
        return primes;
    }
    std::vector<bool> composite(static_cast<std::size_t>(high - low + 1));
    for (std::int64_t d = 2; d * d <= high; ++d) {
        if (!is_prime_by_trial_division(static_cast<std::uint32_t>(d))) {
            continue;
        }
        for (std::int64_t m = std::max(d * d, (low + d - 1) / d * d); m <= high; m += d) {
            composite[static_cast<std::size_t>(m - low)] = true;
        }
    }
    for (std::int64_t n = low; n <= high; ++n) {
        if (!composite[static_cast<std::size_t>(n - low)]) {
            primes.push_back(static_cast<int>(n));
        }
    }
    return primes;
}

}  // namespace sosu::testing
