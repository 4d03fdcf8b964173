#include "primes/search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace sosu::primes {
namespace {

/// Odd numbers per segment: one byte each, so a segment stays in the first-level cache.
constexpr std::int64_t segment_odds = std::int64_t{1} << 15;

std::int64_t integer_sqrt(std::int64_t n) {
    auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(n)));
    while (root * root > n) {
        --root;
    }
    while ((root + 1) * (root + 1) <= n) {
        ++root;
    }
    return root;
}

/// The odd primes up to `limit`, by a plain sieve: they strike out the composites of a segment.
std::vector<std::int64_t> odd_sieving_primes(std::int64_t limit) {
    std::vector<bool> composite(static_cast<std::size_t>(limit + 1));
    std::vector<std::int64_t> primes;
    for (std::int64_t n = 3; n <= limit; n += 2) {
        if (composite[static_cast<std::size_t>(n)]) {
            continue;
        }
        primes.push_back(n);
        for (std::int64_t m = n * n; m <= limit; m += 2 * n) {
            composite[static_cast<std::size_t>(m)] = true;
        }
    }
    return primes;
}

}  // namespace

std::size_t prime_count_bound(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return 0;
    }
    const std::int64_t odd_numbers_and_two = (high - low) / 2 + 2;
    // Rosser and Schoenfeld: pi(n) < 1.25506 n / ln n for every n > 1.
    const double below_high = 1.25506 * static_cast<double>(high) / std::log(static_cast<double>(high));
    const auto pi_bound = static_cast<std::int64_t>(below_high) + 1;
    return static_cast<std::size_t>(std::min(odd_numbers_and_two, pi_bound));
}

std::vector<int> find_primes(int x, int y) {
    std::vector<int> num;
    // 64-bit bounds: the walk must be able to step past the largest int.
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return num;
    }
    num.reserve(prime_count_bound(x, y));
    if (low == 2) {
        num.push_back(2);
    }
    const std::vector<std::int64_t> sieving = odd_sieving_primes(integer_sqrt(high));
    std::vector<char> composite(static_cast<std::size_t>(segment_odds));
    for (std::int64_t first = std::max<std::int64_t>(low, 3) | 1; first <= high;
         first += 2 * segment_odds) {
        const std::int64_t last = std::min(first + 2 * (segment_odds - 1), high);
        const auto odds = static_cast<std::size_t>((last - first) / 2 + 1);
        std::fill_n(composite.begin(), odds, 0);
        for (std::int64_t p : sieving) {
            std::int64_t multiple = std::max(p * p, (first + p - 1) / p * p);
            if (multiple % 2 == 0) {
                multiple += p;
            }
            for (; multiple <= last; multiple += 2 * p) {
                composite[static_cast<std::size_t>((multiple - first) / 2)] = 1;
            }
        }
        for (std::size_t i = 0; i < odds; ++i) {
            if (composite[i] == 0) {
                num.push_back(static_cast<int>(first + 2 * static_cast<std::int64_t>(i)));
            }
        }
    }
    return num;
}

}  // namespace sosu::primes
