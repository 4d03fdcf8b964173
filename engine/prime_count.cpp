#include "engine/prime_count.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/segment_sieve.hpp"
#include "engine/two_workers.hpp"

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
    if (n < 3) {
        return n < 2 ? 0 : 1;
    }
    // Lucy's method on the odd numbers alone, as Min_25 arranged it: S(v) counts the odd numbers
    // in [3, v] not struck out by the odd primes done so far (those primes included). For v up
    // to r, small[(v - 1) / 2] = S(v). For the others only v = n / i with i still unstruck
    // ("rough") is ever asked for: rough[k] lists those i, large[k] the count for n / rough[k],
    // and each prime drops its multiples from the list, so the work shrinks as it goes. The
    // primes up to n^(1/4) are struck this way; the pairs of larger primes are then counted
    // from the rough numbers left, which needs far fewer steps than striking them too.
    const std::uint32_t r = square_root(n);
    const auto half = [](std::uint32_t v) { return (v - 1) >> 1; };
    std::uint32_t roughs = (r + 1) / 2;
    std::vector<std::int32_t> small(roughs);
    std::vector<std::uint32_t> rough(roughs);
    std::vector<std::uint32_t> large(roughs);
    for (std::uint32_t k = 0; k < roughs; ++k) {
        small[k] = static_cast<std::int32_t>(k);
        rough[k] = 2 * k + 1;
        large[k] = (n / (2 * k + 1) - 1) / 2;
    }
    std::vector<std::uint8_t> struck(r + 1);
    std::int32_t done = 0;  // odd primes struck
    for (std::uint32_t p = 3; p <= r; p += 2) {
        if (struck[p] != 0) {
            continue;
        }
        const std::uint32_t square = p * p;
        if (std::uint64_t{square} * square > n) {
            break;
        }
        struck[p] = 1;
        for (std::uint32_t m = square; m <= r; m += 2 * p) {
            struck[m] = 1;
        }
        // large[k] -= S(n / (i p)) - done for each rough i, keeping only the i still rough. An
        // i p up to r is itself rough or struck; its count, if rough, sits further on in the
        // list, not yet overwritten.
        const auto before = static_cast<std::uint32_t>(done);
        std::uint32_t kept = 0;
        for (std::uint32_t k = 0; k < roughs; ++k) {
            const std::uint32_t i = rough[k];
            if (struck[i] != 0) {
                continue;
            }
            const std::uint32_t d = i * p;
            const std::uint32_t beyond = d <= r ? large[static_cast<std::uint32_t>(small[d >> 1]) - before]
                                                : static_cast<std::uint32_t>(small[half(n / d)]);
            large[kept] = large[k] - beyond + before;
            rough[kept] = i;
            ++kept;
        }
        roughs = kept;
        // small[v] for v from r down to p^2, in runs that share v / p = j: no division, and
        // each small[j] is read before it changes.
        std::uint32_t v = half(r);
        for (std::uint32_t j = ((r / p) - 1) | 1; j >= p; j -= 2) {
            const std::int32_t gone = small[j >> 1] - done;
            for (const std::uint32_t end = (j * p) >> 1; v >= end; --v) {
                small[v] -= gone;
            }
        }
        ++done;
    }
    // The rough numbers left are 1 and the primes from n^(1/4) to r; what large[0] still counts
    // beyond pi(n) - 1 are the products of two of them, at most n.
    const std::int64_t left = roughs;
    std::int64_t count = large[0];
    count += (left + 2 * (done - 1)) * (left - 1) / 2;
    for (std::uint32_t k = 1; k < roughs; ++k) {
        count -= large[k];
    }
    for (std::uint32_t l = 1; l < roughs; ++l) {
        const std::uint32_t q = rough[l];
        const std::uint32_t over_q = n / q;
        const std::int32_t last = small[half(over_q / q)] - done;
        if (last < static_cast<std::int32_t>(l) + 1) {
            break;
        }
        std::int64_t pairs = 0;
        for (auto k = static_cast<std::uint32_t>(l + 1); k <= static_cast<std::uint32_t>(last); ++k) {
            pairs += small[half(over_q / rough[k])];
        }
        count += pairs - std::int64_t{last - static_cast<std::int32_t>(l)} * (done + static_cast<std::int32_t>(l) - 1);
    }
    return static_cast<std::uint32_t>(count + 1);
}

bool counts_faster_by_sieve(std::int64_t low, std::int64_t high) {
    // Measured: the sieve of a narrow range takes about 0.16 ns a number, Lucy's method about
    // 0.25 ns times high^(3/4) a call, and there are two calls.
    constexpr double width_per_step = 3;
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
    std::array<std::vector<std::uint8_t>, 2> bits;
    std::array<std::int64_t, 2> found{};
    share_blocks(workers, block_count(range), [&](std::size_t block, unsigned w) {
        bits[w].resize(block_bytes);
        found[w] += static_cast<std::int64_t>(count_bits(sieve_block(range, block, sieves[w], bits[w])));
    });
    count += found[0] + found[1];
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
