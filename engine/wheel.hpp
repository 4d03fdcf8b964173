#pragma once
// The sieve keeps one bit for each number coprime to 30: a byte holds the eight such numbers
// of a span of 30, so multiples of 2, 3 and 5 take no room and no work. This is wheel
// factorization (Pritchard's wheel sieves) with the wheel of 30, laid out a byte for each 30
// numbers as primesieve lays out its sieve array (its bits stand for 7 to 31, ours for 1 to 29).
// A range of ints is cut where the wheel begins: nothing below 2 is prime; 2, 3 and 5 have no
// bits on the wheel, so the count and the listing take them apart; the wheel's bits stand for
// the rest, from 7 on.
// Run time: O(1) / Memory: O(1).

#include <algorithm>
#include <array>
#include <cstdint>

namespace sosu::engine::wheel {

/// Numbers per sieve byte.
inline constexpr std::uint32_t span = 30;

/// The residues modulo 30 of the numbers that bits 0 to 7 of a byte stand for.
inline constexpr std::array<std::uint32_t, 8> residues{1, 7, 11, 13, 17, 19, 23, 29};

/// The bit that stands for each residue modulo 30: 0 to 7 for the residues coprime to 30, 8
/// for the others.
inline constexpr std::array<std::uint8_t, span> residue_bits = [] {
    std::array<std::uint8_t, span> bits{};
    bits.fill(8);
    for (std::uint8_t bit = 0; bit < residues.size(); ++bit) {
        bits[residues[bit]] = bit;
    }
    return bits;
}();

/// The bit that stands for residue r, for r coprime to 30.
constexpr unsigned bit_of(std::uint32_t r) {
    return residue_bits[r];
}

}  // namespace sosu::engine::wheel

namespace sosu::engine {

/// The primes that have no bits on the wheel, in order.
inline constexpr std::array<std::uint32_t, 3> unwheeled_primes{2, 3, 5};

/// [x, y] cut where the wheel begins.
struct WheelSplit {
    std::int64_t low;        ///< max(x, 2): the first number that may be prime
    std::int64_t high;       ///< y
    std::int64_t wheel_low;  ///< max(x, 7): where the wheel's part begins
};

constexpr WheelSplit split_at_wheel(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    return {low, y, std::max<std::int64_t>(low, 7)};
}

/// Whether the range holds no number that may be prime: then it holds no prime.
constexpr bool holds_no_candidate(const WheelSplit& range) {
    return range.low > range.high;
}

/// Whether a part of the range, [wheel_low, high], lies on the wheel.
constexpr bool has_wheel_part(const WheelSplit& range) {
    return range.wheel_low <= range.high;
}

/// Whether `n` lies in the range.
constexpr bool contains(const WheelSplit& range, std::int64_t n) {
    return range.low <= n && n <= range.high;
}

/// How many of 2, 3 and 5 the range holds.
constexpr std::int64_t count_unwheeled(const WheelSplit& range) {
    return std::count_if(unwheeled_primes.begin(), unwheeled_primes.end(),
                         [&](std::uint32_t prime) { return contains(range, prime); });
}

}  // namespace sosu::engine
