#pragma once
// The sieve keeps one bit for each number coprime to 30: a byte holds the eight such numbers
// of a span of 30, so multiples of 2, 3 and 5 take no room and no work. This is wheel
// factorization (Pritchard's wheel sieves) with the wheel of 30, laid out a byte for each 30
// numbers as primesieve lays out its sieve array (its bits stand for 7 to 31, ours for 1 to 29).
// Run time: O(1) / Memory: O(1), constants only.

#include <array>
#include <cstdint>

namespace sosu::engine::wheel {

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

}  // namespace sosu::engine::wheel
