#pragma once
// The multiples of the smallest primes repeat with a short period, so a segment starts as a
// copy of one pattern instead of being struck out prime by prime.
// Run time: O(segment) / Memory: O(7 * 11 * 13 * 17) bytes of pattern, made once.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/wheel.hpp"

namespace sosu::engine {

/// The primes whose multiples the pattern already strikes out. One more prime would make the
/// pattern 19 times larger, and slower to make than a short calculation takes, for no gain
/// that shows in the search.
inline constexpr std::uint32_t presieved_primes[] = {7, 11, 13, 17};

/// Fills `segment`, whose first byte is sieve byte `first_byte`, with the candidates left
/// once the multiples of 2, 3, 5 and the presieved primes are gone (those primes included).
void presieve(std::span<std::uint8_t> segment, std::uint64_t first_byte);

/// The bits of the sieve's first byte (the numbers 1 to 29) that the presieve clears although
/// they stand for primes: the presieved primes themselves.
inline constexpr std::uint8_t presieved_in_first_byte = [] {
    unsigned bits = 0;
    for (std::uint32_t prime : presieved_primes) {
        bits |= 1U << wheel::bit_of(prime);
    }
    return static_cast<std::uint8_t>(bits);
}();

}  // namespace sosu::engine
