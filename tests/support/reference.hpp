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

/// The primes from x to y by a plain sieve of Eratosthenes over the whole range, its odd
/// numbers alone, striking with the odd primes that trial division finds up to sqrt(y): for
/// ranges too wide to divide through.
inline std::vector<int> reference_sieve(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    std::vector<int> primes;
    if (low > high) {
        return primes;
    }
    if (low == 2) {
        primes.push_back(2);
    }
    const std::int64_t first = low | 1;  // the first odd number from low on
    if (first > high) {
        return primes;
    }
    // composite[i] stands for first + 2 i.
    std::vector<char> composite(static_cast<std::size_t>((high - first) / 2 + 1));
    for (std::int64_t d = 3; d * d <= high; d += 2) {
        if (!is_prime_by_trial_division(static_cast<std::uint32_t>(d))) {
            continue;
        }
        std::int64_t m = std::max(d * d, (first + d - 1) / d * d);
        m += m % 2 == 0 ? d : 0;
        for (; m <= high; m += 2 * d) {
            composite[static_cast<std::size_t>((m - first) / 2)] = 1;
        }
    }
    for (std::size_t i = 0; i < composite.size(); ++i) {
        if (composite[i] == 0) {
            primes.push_back(static_cast<int>(first + 2 * static_cast<std::int64_t>(i)));
        }
    }
    return primes;
}

}  // namespace sosu::testing
