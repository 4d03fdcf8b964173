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

/// For primes that are b modulo 30: the mask that clears the bit of each multiple of a cycle.
template <std::uint32_t b>
constexpr std::array<std::uint8_t, 8> clear_masks = [] {
    std::array<std::uint8_t, 8> masks{};
    for (unsigned i = 0; i < 8; ++i) {
        masks[i] = static_cast<std::uint8_t>(~(1U << wheel::bit_of(b * residues[i] % span)));
    }
    return masks;
}();

/// The work of the sieve, for one prime that is b modulo 30, so that the bit of every multiple
/// is a constant: its multiples out of the first `length` bytes of `segment`, and out of the
/// rest of its `size` bytes those of a cycle that starts within `length`.
template <std::uint32_t b>
void strike_prime(std::uint8_t* segment, std::ptrdiff_t length, std::ptrdiff_t size, SievingPrime& striking) {
    constexpr std::array<std::uint8_t, 8> mask = clear_masks<b>;
    const auto p = static_cast<std::ptrdiff_t>(striking.prime);
    std::ptrdiff_t cycle = striking.cycle;
    if (cycle >= length) [[unlikely]] {  // a prime whose square lies further on
        striking.cycle = static_cast<std::int32_t>(cycle - length);
        return;
    }
    // Multiple k of a cycle lies p * residues[k] / 30 bytes into it, which for p = 30 a + b is
    // a * residues[k] + b * residues[k] / 30.
    const auto a = static_cast<std::ptrdiff_t>(striking.prime / span);
    std::array<std::ptrdiff_t, 8> at{};
    for (unsigned k = 0; k < 8; ++k) {
        const std::uint32_t r = residues[k];
        at[k] = a * static_cast<std::ptrdiff_t>(r) + static_cast<std::ptrdiff_t>(b * r / span);
    }
    if (size < 2 * p) [[unlikely]] {
        // Too short a segment to find a cycle in it on or back: each multiple is looked at.
        for (; cycle < length; cycle += p) {
            for (unsigned k = 0; k < 8; ++k) {
                const std::ptrdiff_t place = cycle + at[k];
                if (0 <= place && place < size) {
                    segment[place] &= mask[k];
                }
            }
            if (cycle + p > size) {
                break;  // its multiples past the segment are the next segment's
            }
        }
        striking.cycle = static_cast<std::int32_t>(cycle - length);
        return;
    }
    if (cycle < 0) {
        // The cycle begun in the segment before: a multiple struck there strikes its place in
        // the next cycle instead, which lies in this segment and is struck anyway.
        for (unsigned k = 0; k < 8; ++k) {
            const std::ptrdiff_t place = cycle + at[k];
            segment[place < 0 ? place + p : place] &= mask[k];
        }
        cycle += p;
    }
    const std::ptrdiff_t whole_cycles_end = std::min(length, size - p + 1);
    for (; cycle < whole_cycles_end; cycle += p) {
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
    if (cycle < length) {
        // A cycle cut by the segment's end: a multiple past the end strikes its place in the
        // cycle before instead, which lies in the segment (cycle > size - p >= p) and is
        // struck already. The cycle stays the prime's: its multiples past the end are the
        // next segment's.
        for (unsigned k = 0; k < 8; ++k) {
            const std::ptrdiff_t place = cycle + at[k];
            segment[place >= size ? place - p : place] &= mask[k];
        }
    }
    striking.cycle = static_cast<std::int32_t>(cycle - length);
}

/// strike_prime for the primes from `striking` on while they are b modulo 30: a loop of the
/// class's own, whose constants stay in registers. Returns where the class ends.
template <std::uint32_t b>
SievingPrime* strike_class(std::uint8_t* segment, std::ptrdiff_t length, std::ptrdiff_t size,
                           SievingPrime* striking, const SievingPrime* end) {
    for (; striking != end && striking->prime % span == b; ++striking) {
        strike_prime<b>(segment, length, size, *striking);
    }
    return striking;
}

}  // namespace

void start_striking(std::span<SievingPrime> primes, std::uint64_t first_byte) {
    for (SievingPrime& striking : primes) {
        const std::uint64_t p = striking.prime;
        // The square p * p is the multiple p * (30 c + r) with c = p / 30 and r = p % 30.
        const std::uint64_t cycle = std::max(first_byte / p, p / span);
        const auto start = static_cast<std::int64_t>(p * cycle) - static_cast<std::int64_t>(first_byte);
        striking.cycle = static_cast<std::int32_t>(start);
    }
}

void strike(std::span<std::uint8_t> segment, std::size_t length, std::span<SievingPrime> primes) {
    std::uint8_t* const bytes = segment.data();
    const auto end = static_cast<std::ptrdiff_t>(length);
    const auto size = static_cast<std::ptrdiff_t>(segment.size());
    SievingPrime* striking = primes.data();
    const SievingPrime* const last = striking + primes.size();
    while (striking != last) {
        switch (striking->prime % span) {
        case 1: striking = strike_class<1>(bytes, end, size, striking, last); break;
        case 7: striking = strike_class<7>(bytes, end, size, striking, last); break;
        case 11: striking = strike_class<11>(bytes, end, size, striking, last); break;
        case 13: striking = strike_class<13>(bytes, end, size, striking, last); break;
        case 17: striking = strike_class<17>(bytes, end, size, striking, last); break;
        case 19: striking = strike_class<19>(bytes, end, size, striking, last); break;
        case 23: striking = strike_class<23>(bytes, end, size, striking, last); break;
        default: striking = strike_class<29>(bytes, end, size, striking, last); break;
        }
    }
}

void skip_segment(std::span<SievingPrime> primes, std::span<const std::uint32_t> skips, std::int32_t bytes) {
    for (std::size_t i = 0; i < primes.size(); ++i) {
        SievingPrime& striking = primes[i];
        const auto p = static_cast<std::int32_t>(striking.prime);
        const std::int32_t cycle = striking.cycle - bytes;
        if (cycle > -p) {
            striking.cycle = cycle;  // its cycle has begun, or lies further on
            continue;
        }
        // Whole cycles forward to the one that starts in (-p, 0], whose multiples before 0 lie
        // in the skipped bytes. A prime that has struck stood in (-p, p) and takes one step at
        // most, which takes no branch whose way changes from one prime to the next, which the
        // processor would mispredict (the benchmark `sieve_every_other_block` measures the
        // skipping); one whose square lay in the skipped bytes, further on, divides.
        std::int32_t forward = striking.cycle - static_cast<std::int32_t>(skips[i]);
        if (forward > p) [[unlikely]] {
            forward %= p;
        }
        forward -= forward > 0 ? p : 0;
        forward += forward <= -p ? p : 0;
        striking.cycle = forward;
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
