#include "engine/prime_count.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/ordered_workers.hpp"
#include "engine/segment_sieve.hpp"

namespace sosu::engine {
namespace {

std::uint32_t square_root(std::uint32_t n) {
    auto root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(n)));
    while (std::uint64_t{root} * root > n) {
        --root;
    }
    while (std::uint64_t{root + 1} * (root + 1) <= n) {
        ++root;
    }
    return root;
}

/// Division of 32-bit numbers by d without a divide instruction (Lemire, Kaser and Kurz, 2019):
/// floor(a / d) is the high 64 bits of a * ceil(2^64 / d), exact for every a < 2^32. The
/// product is built from 32-bit halves, so no 128-bit type is needed on 32-bit targets.
struct Divisor {
    std::uint64_t magic = 0;  ///< ceil(2^64 / d), for d >= 2
};

Divisor make_divisor(std::uint32_t d) {
    return {UINT64_C(0xFFFFFFFFFFFFFFFF) / d + 1};
}

std::uint32_t divide(std::uint32_t a, Divisor d) {
    const std::uint64_t low = (d.magic & 0xFFFFFFFFU) * a;
    const std::uint64_t high = (d.magic >> 32) * a;
    return static_cast<std::uint32_t>((high + (low >> 32)) >> 32);
}

/// How many of 2, 3 and 5, which have no bits in the sieve, lie in [low, high].
std::int64_t count_unwheeled(std::int64_t low, std::int64_t high) {
    std::int64_t count = 0;
    for (std::int64_t prime : {2, 3, 5}) {
        count += low <= prime && prime <= high ? 1 : 0;
    }
    return count;
}

}  // namespace

std::uint32_t prime_pi(std::uint32_t n) {
    if (n < 2) {
        return 0;
    }
    // Lucy's method keeps S(v), the count of numbers in [2, v] not struck out by the primes
    // done so far, for every v = n / i. The v up to r live in `small` (small[v] = S(v)), the
    // others in `large` (large[i] = S(n / i)). Each prime p <= r strikes out
    // S(v / p) - S(p - 1) more numbers from each v >= p^2.
    const std::uint32_t r = square_root(n);
    std::vector<std::uint32_t> small(r + 1);
    std::vector<std::uint32_t> large(r + 1);
    std::vector<Divisor> divisors(r + 1);
    for (std::uint32_t i = 1; i <= r; ++i) {
        small[i] = i - 1;
        large[i] = n / i - 1;
        if (i >= 2) {
            divisors[i] = make_divisor(i);
        }
    }
    for (std::uint32_t p = 2; p <= r; ++p) {
        if (small[p] == small[p - 1]) {
            continue;  // p is struck out: no prime
        }
        const std::uint32_t before = small[p - 1];
        const std::uint32_t square = p * p;
        const std::uint32_t last = std::min(r, n / square);
        // n / (i p) is large[i p] while i p <= r, and small[(n / p) / i] after.
        const std::uint32_t last_large = std::min(last, r / p);
        for (std::uint32_t i = 1; i <= last_large; ++i) {
            large[i] -= large[i * p] - before;
        }
        const std::uint32_t over_p = n / p;
        for (std::uint32_t i = last_large + 1; i <= last; ++i) {
            large[i] -= small[divide(over_p, divisors[i])] - before;
        }
        // small[v] for v from r down to p^2, in runs of p numbers that share v / p = j: no
        // division, and each small[j] is read before it changes.
        if (square <= r) {
            for (std::uint32_t j = r / p; j >= p; --j) {
                const std::uint32_t struck = small[j] - before;
                const std::uint32_t end = std::min(r, j * p + p - 1);
                for (std::uint32_t v = j * p; v <= end; ++v) {
                    small[v] -= struck;
                }
            }
        }
    }
    return large[1];
}

bool counts_faster_by_sieve(std::int64_t low, std::int64_t high) {
    // Measured: the sieve takes about 0.09 ns a number, Lucy's method 0.6 to 0.9 ns times
    // high^(3/4) a call, and there are two calls.
    constexpr double width_per_step = 8;
    return static_cast<double>(high - low) < width_per_step * std::pow(static_cast<double>(high), 0.75);
}

std::int64_t count_primes_by_sieve(int x, int y, unsigned workers) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return 0;
    }
    std::int64_t count = count_unwheeled(low, high);
    const std::int64_t wheel_low = std::max<std::int64_t>(low, 7);
    if (wheel_low > high) {
        return count;
    }
    const SieveRange range = plan_sieve(wheel_low, high);
    std::array<BlockSieve, 2> sieves;
    std::array<std::size_t, 2> found{};
    run_in_order(
        workers, block_count(range),
        [&](std::size_t block, unsigned w) { found[w] = count_bits(sieve_block(range, block, sieves[w])); },
        [&](std::size_t, unsigned w) {
            count += static_cast<std::int64_t>(found[w]);
            return true;
        });
    return count;
}

RangeCount count_and_keep(int x, int y, unsigned workers) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return {};
    }
    const std::int64_t wheel_low = std::max<std::int64_t>(low, 7);
    if (wheel_low <= high && fits_kept(wheel_low, high)) {
        RangeCount counted{count_unwheeled(low, high), keep_sieve(wheel_low, high, workers)};
        counted.count += static_cast<std::int64_t>(count_bits(counted.kept.bits));
        return counted;
    }
    return {count_primes(x, y, workers), {}};
}

std::int64_t count_primes(int x, int y, unsigned workers) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return 0;
    }
    if (counts_faster_by_sieve(low, high)) {
        return count_primes_by_sieve(x, y, workers);
    }
    const auto below = static_cast<std::uint32_t>(low - 1);
    std::uint32_t below_count = 0;
    std::exception_ptr failure;  // none may escape the thread: thrown again after the join
    std::thread second;
    if (workers >= 2 && below >= 2) {
        try {
            second = std::thread([&] {
                try {
                    below_count = prime_pi(below);
                } catch (...) {
                    failure = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: both ends on this one.
        }
    }
    std::uint32_t up_to = 0;
    try {
        up_to = prime_pi(static_cast<std::uint32_t>(high));
    } catch (...) {
        if (second.joinable()) {
            second.join();
        }
        throw;
    }
    if (second.joinable()) {
        second.join();
        if (failure) {
            std::rethrow_exception(failure);
        }
    } else {
        below_count = prime_pi(below);
    }
    return std::int64_t{up_to} - below_count;
}

}  // namespace sosu::engine
