#pragma once
// The sieve keeps one bit for each number coprime to 30: a byte holds the eight such numbers
// of a span of 30, so multiples of 2, 3 and 5 take no room and no work.

#include <array>
#include <cstdint>

namespace sosu::primes::wheel {

/// Numbers per sieve byte.
inline constexpr std::uint32_t span = 30;

/// The residues modulo 30 of the numbers that bits 0 to 7 of a byte stand for.
inline constexpr std::array<std::uint32_t, 8> residues{1, 7, 11, 13, 17, 19, 23, 29};

/// The bit that stands for residue r, for r coprime to 30.
constexpr unsigned bit_of(std::uint32_t r) {
    unsigned bit = 0;
    while (residues[bit] != r) {
        ++bit;
    }
    return bit;
}

/// The number that bit `bit` (0 to 63) of a 64-bit word of the sieve stands for, counted from
/// the first number of the word's first byte.
inline constexpr std::array<std::uint32_t, 64> word_offsets = [] {
    std::array<std::uint32_t, 64> offsets{};
    for (unsigned bit = 0; bit < 64; ++bit) {
        offsets[bit] = span * (bit / 8) + residues[bit % 8];
    }
    return offsets;
}();

}  // namespace sosu::primes::wheel
