#include "engine/prime_count.hpp"

#include <array>
#include <utility>
#include <vector>

#include "engine/integer_square_root.hpp"
#include "engine/line_end.hpp"
#include "engine/worker_threads.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

/// pi(n) at both ends of a range that holds candidates: at its top, and just below its bottom.
struct EndCounts {
    std::uint32_t high = 0;       ///< the range's top
    std::uint32_t below_low = 0;  ///< just below its bottom
    std::uint32_t primes_to_high = 0;
    std::uint32_t primes_below_low = 0;
};

/// pi(10^d - 1) for d from 0 to 9: how many primes have fewer than d + 1 digits.
constexpr std::array<std::uint32_t, 10> primes_below_ten_to_the{0,      4,       25,       168,     1229,
                                                                9592,   78498,   664579,   5761455, 50847534};

/// The bytes of the lines of every prime up to n, given pi(n): each prime's digits and its line
/// end, the digits' lengths told by the known counts below the powers of ten.
std::uint64_t line_bytes_up_to(std::uint32_t n, std::uint32_t primes) {
    std::uint64_t bytes = 0;
    std::size_t digits = 1;
    for (std::uint64_t power = 10; digits < primes_below_ten_to_the.size() && n >= power; ++digits, power *= 10) {
        bytes += (digits + line_end.size()) * (primes_below_ten_to_the[digits] - primes_below_ten_to_the[digits - 1]);
    }
    return bytes + (digits + line_end.size()) * (primes - primes_below_ten_to_the[digits - 1]);
}

/// pi(y) and pi(x - 1) by Lucy's method, the two side by side where `workers` is 2 or more; pi(1)
/// needs no thread of its own.
EndCounts count_ends(const WheelSplit& range, unsigned workers) {
    EndCounts ends{static_cast<std::uint32_t>(range.high), static_cast<std::uint32_t>(range.low - 1), 0, 0};
    const unsigned sides = ends.below_low >= 2 && workers >= 2 ? 2 : 1;
    run_workers(sides, [&](unsigned worker) {
        if (worker == 0) {
            ends.primes_to_high = prime_pi(ends.high);
        }
        if (worker + 1 == sides) {
            ends.primes_below_low = prime_pi(ends.below_low);
        }
    });
    return ends;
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
    const std::uint32_t r = integer_square_root(n);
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
        std::uint32_t still_rough = 0;
        for (std::uint32_t k = 0; k < roughs; ++k) {
            const std::uint32_t i = rough[k];
            if (struck[i] != 0) {
                continue;
            }
            const std::uint32_t d = i * p;
            const std::uint32_t beyond = d <= r ? large[static_cast<std::uint32_t>(small[d >> 1]) - before]
                                                : static_cast<std::uint32_t>(small[half(n / d)]);
            large[still_rough] = large[k] - beyond + before;
            rough[still_rough] = i;
            ++still_rough;
        }
        roughs = still_rough;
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

EndCount count_from_ends(const WheelSplit& range, unsigned workers) {
    const EndCounts ends = count_ends(range, workers);
    return {std::int64_t{ends.primes_to_high} - ends.primes_below_low,
            line_bytes_up_to(ends.high, ends.primes_to_high) - line_bytes_up_to(ends.below_low, ends.primes_below_low)};
}

bool counted_from_ends(const RangeBits& bits) {
    return !holds_no_candidate(bits.split) && !(has_wheel_part(bits.split) && fits_kept(bits));
}

RangeCount count_and_keep(int x, int y, unsigned workers) {
    return count_and_keep(plan_bits(x, y, workers), workers);
}

RangeCount count_and_keep(RangeBits planned, unsigned workers) {
    RangeCount counted{0, std::move(planned), std::nullopt};
    if (counted_from_ends(counted.bits)) {
        const EndCount ends = count_from_ends(counted.bits.split, workers);
        counted.count = ends.count;
        counted.line_bytes = ends.line_bytes;
    } else if (!holds_no_candidate(counted.bits.split)) {
        sieve_and_keep(counted.bits);
        counted.count = count_unwheeled(counted.bits.split) + static_cast<std::int64_t>(count_bits(counted.bits.kept));
    }
    return counted;
}

std::int64_t count_primes(int x, int y, unsigned workers) {
    const WheelSplit range = split_at_wheel(x, y);
    return holds_no_candidate(range) ? 0 : count_from_ends(range, workers).count;
}

}  // namespace sosu::engine
