#include "engine/prime_count.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/integer_square_root.hpp"
#include "engine/segment_sieve.hpp"
#include "engine/two_workers.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

/// Bytes of the kept bits: each block whole, the last one up to a whole word.
std::size_t kept_bytes(std::int64_t low, std::int64_t high) {
    const std::uint64_t bytes = static_cast<std::uint64_t>(high) / wheel::span - static_cast<std::uint64_t>(low) / wheel::span + 1;
    return static_cast<std::size_t>((bytes + 7) / 8 * 8);
}

/// Whether the bits of [low, high] (7 <= low <= high) fit in kept_bytes_limit. O(1).
bool fits_kept(std::int64_t low, std::int64_t high) {
    return kept_bytes(low, high) <= kept_bytes_limit;
}

/// Sieves [low, high] (7 <= low <= high, fits_kept), its blocks shared by the `workers`, and
/// keeps its bits. O(n log log n) for n numbers.
KeptSieve keep_sieve(std::int64_t low, std::int64_t high, unsigned workers) {
    const SieveRange range = plan_sieve(low, high);
    KeptSieve kept{low, high, range.first_byte, std::vector<std::uint8_t>(kept_bytes(low, high))};
    std::array<BlockSieve, 2> sieves;
    // Each block is sieved straight into its own place, in whatever order the workers take them.
    share_blocks(workers, block_count(range), [&](std::size_t block, unsigned w) {
        sieve_block(range, block, sieves[w], std::span<std::uint8_t>(kept.bits).subspan(block * block_bytes));
    });
    return kept;
}

}  // namespace

bool holds(const KeptSieve& kept, std::int64_t low, std::int64_t high) {
    return !kept.bits.empty() && kept.low == low && kept.high == high;
}

std::size_t kept_blocks(const KeptSieve& kept) {
    return (kept.bits.size() + block_bytes - 1) / block_bytes;
}

std::span<const std::uint8_t> kept_block(const KeptSieve& kept, std::size_t block) {
    const std::size_t at = block * block_bytes;
    return std::span<const std::uint8_t>(kept.bits).subspan(at, std::min(block_bytes, kept.bits.size() - at));
}

std::uint64_t kept_block_first_byte(const KeptSieve& kept, std::size_t block) {
    return kept.first_byte + block * block_bytes;
}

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

RangeCount count_and_keep(int x, int y, unsigned workers) {
    const WheelSplit range = split_at_wheel(x, y);
    if (holds_no_candidate(range)) {
        return {};
    }
    if (has_wheel_part(range) && fits_kept(range.wheel_low, range.high)) {
        RangeCount counted{count_unwheeled(range), keep_sieve(range.wheel_low, range.high, workers)};
        counted.count += static_cast<std::int64_t>(count_bits(counted.kept.bits));
        return counted;
    }
    return {count_primes(x, y, workers), {}};
}

std::int64_t count_primes(int x, int y, unsigned workers) {
    const WheelSplit range = split_at_wheel(x, y);
    if (holds_no_candidate(range)) {
        return 0;
    }
    const auto below = static_cast<std::uint32_t>(range.low - 1);
    std::uint32_t up_to = 0;
    std::uint32_t below_count = 0;
    // pi(1) needs no thread of its own.
    run_side_by_side([&] { up_to = prime_pi(static_cast<std::uint32_t>(range.high)); },
                     [&] { below_count = prime_pi(below); }, below >= 2 ? workers : 1);
    return std::int64_t{up_to} - below_count;
}

}  // namespace sosu::engine
