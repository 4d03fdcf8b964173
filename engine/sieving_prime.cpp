#include "engine/sieving_prime.hpp"

#include <algorithm>
#include <array>

#include "engine/integer_square_root.hpp"
#include "engine/presieve.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

using wheel::residues;
using wheel::span;

/// Where the i-th multiple of a cycle lies from the cycle's start, for the prime p.
std::int32_t place_in_cycle(std::uint32_t p, unsigned i) {
    return static_cast<std::int32_t>(p * residues[i] / span);
}

/// For primes that are b modulo 30: the mask that clears the bit of each multiple of a cycle.
template <std::uint32_t b>
constexpr std::array<std::uint8_t, 8> clear_masks = [] {
    std::array<std::uint8_t, 8> masks{};
    for (unsigned i = 0; i < 8; ++i) {
        masks[i] = static_cast<std::uint8_t>(~(1U << wheel::bit_of(b * residues[i] % span)));
    }
    return masks;
}();

/// The work of the sieve: written for each class of primes modulo 30, so that the bit of every
/// multiple is a constant, and with whole cycles unrolled.
template <std::uint32_t b>
void strike_class(std::uint8_t* segment, std::int32_t length, SievingPrime& striking) {
    constexpr std::array<std::uint8_t, 8> mask = clear_masks<b>;
    const auto p = static_cast<std::int32_t>(striking.prime);
    const std::int32_t a = p / static_cast<std::int32_t>(span);
    std::array<std::int32_t, 8> at{};
    for (unsigned i = 0; i < 8; ++i) {
        at[i] = a * static_cast<std::int32_t>(residues[i]) + static_cast<std::int32_t>(b * residues[i] / span);
    }
    std::int32_t cycle = striking.cycle;
    unsigned next = striking.next;
    if (cycle >= length) {
        striking.cycle = cycle - length;
        return;
    }
    if (next != 0) {
        for (; next < 8; ++next) {
            const std::int32_t place = cycle + at[next];
            if (place >= length) {
                striking.cycle = cycle - length;
                striking.next = next;
                return;
            }
            segment[place] &= mask[next];
        }
        next = 0;
        cycle += p;
    }
    for (; cycle + p <= length; cycle += p) {
        std::uint8_t* const s = segment + cycle;
        s[at[0]] &= mask[0];
        s[at[1]] &= mask[1];
        s[at[2]] &= mask[2];
        s[at[3]] &= mask[3];
        s[at[4]] &= mask[4];
        s[at[5]] &= mask[5];
        s[at[6]] &= mask[6];
        s[at[7]] &= mask[7];
    }
    for (; next < 8 && cycle + at[next] < length; ++next) {
        segment[cycle + at[next]] &= mask[next];
    }
    if (next == 8) {
        next = 0;
        cycle += p;
    }
    striking.cycle = cycle - length;
    striking.next = next;
}

}  // namespace

void start_striking(std::span<SievingPrime> primes, std::uint64_t first_byte) {
    for (SievingPrime& striking : primes) {
        const std::uint64_t p = striking.prime;
        // The square p * p is the multiple p * (30 c + r) with c = p / 30 and r = p % 30.
        const std::uint64_t square_cycle = p / span;
        std::uint64_t cycle = first_byte / p;
        unsigned next = 0;
        if (cycle <= square_cycle) {
            cycle = square_cycle;
            next = wheel::bit_of(static_cast<std::uint32_t>(p % span));
        }
        auto start = static_cast<std::int64_t>(p * cycle) - static_cast<std::int64_t>(first_byte);
        while (next < 8 && start + place_in_cycle(striking.prime, next) < 0) {
            ++next;
        }
        if (next == 8) {
            next = 0;
            start += static_cast<std::int64_t>(p);
        }
        striking.cycle = static_cast<std::int32_t>(start);
        striking.next = next;
    }
}

void strike(std::span<std::uint8_t> segment, std::span<SievingPrime> primes) {
    std::uint8_t* const bytes = segment.data();
    const auto length = static_cast<std::int32_t>(segment.size());
    for (SievingPrime& striking : primes) {
        switch (striking.prime % span) {
        case 1: strike_class<1>(bytes, length, striking); break;
        case 7: strike_class<7>(bytes, length, striking); break;
        case 11: strike_class<11>(bytes, length, striking); break;
        case 13: strike_class<13>(bytes, length, striking); break;
        case 17: strike_class<17>(bytes, length, striking); break;
        case 19: strike_class<19>(bytes, length, striking); break;
        case 23: strike_class<23>(bytes, length, striking); break;
        default: strike_class<29>(bytes, length, striking); break;
        }
    }
}

void skip_segment(std::span<SievingPrime> primes, std::span<const std::uint32_t> skips, std::int32_t bytes) {
    for (std::size_t i = 0; i < primes.size(); ++i) {
        SievingPrime& striking = primes[i];
        const auto p = static_cast<std::int32_t>(striking.prime);
        std::int32_t cycle = striking.cycle - bytes;
        if (striking.next < 8 && cycle + place_in_cycle(striking.prime, striking.next) >= 0) {
            striking.cycle = cycle;  // its next multiple lies beyond the skipped segment
            continue;
        }
        // Whole cycles forward, then back to the cycle that starts in (-p, 0]: its multiples
        // from the first one at or after 0 are the ones still to strike. A prime that has struck
        // stood in (-p, p] and takes one step at most; one whose square lay in the skipped
        // segment takes as many as it needs. The step, and a count of the multiples before 0 in
        // place of a search for the first one after, take no branch whose way changes from one
        // prime to the next, which the processor would mispredict (the benchmark
        // `sieve_every_other_block` measures the skipping).
        cycle = striking.cycle - static_cast<std::int32_t>(skips[i]);
        while (cycle > p) [[unlikely]] {
            cycle -= p;
        }
        cycle -= cycle > 0 ? p : 0;
        cycle += cycle <= -p ? p : 0;
        // Multiple k lies at p * residues[k] / 30, rounded down, in its cycle: before 0 exactly
        // where p * residues[k] < 30 * -cycle.
        const std::int32_t before = -cycle * static_cast<std::int32_t>(span);
        unsigned next = 0;
        for (std::uint32_t r : residues) {
            next += p * static_cast<std::int32_t>(r) < before ? 1 : 0;
        }
        if (next == 8) {
            next = 0;
            cycle += p;
        }
        striking.cycle = cycle;
        striking.next = next;
    }
}

std::vector<std::uint32_t> primes_to_strike_with(std::int64_t high) {
    const std::uint32_t root = integer_square_root(static_cast<std::uint64_t>(high));
    std::vector<bool> composite(root + 1);
    std::vector<std::uint32_t> primes;
    const std::uint32_t first = largest_presieved_prime + 1;
    for (std::uint32_t n = 2; n <= root; ++n) {
        if (composite[n]) {
            continue;
        }
        if (n >= first) {
            primes.push_back(n);
        }
        for (std::size_t m = std::size_t{n} * n; m <= root; m += n) {
            composite[m] = true;
        }
    }
    return primes;
}

}  // namespace sosu::engine
