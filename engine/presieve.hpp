#pragma once
// The multiples of the smallest primes repeat with a short period, so a segment starts as the
// AND of a few precomputed patterns instead of being struck out prime by prime: the design of
// primesieve's PreSieve (16 tables of the primes up to 163, ANDed into each segment), the
// primes grouped here so that each period stays under 26,000 bytes.
// Run time: O(segment) per pattern, 16 patterns in 4 passes / Memory: O(173 KB) of patterns,
// made once.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/wheel.hpp"

namespace sosu::engine {

/// The largest prime whose multiples the patterns strike out: further on a pattern costs more
/// than it saves. The benchmark `sieve` of bench/engine_benchmark.cpp measures the choice.
inline constexpr std::uint32_t largest_presieved_prime = 163;

/// Fills `segment`, whose first byte is sieve byte `first_byte`, with the candidates left
/// once the multiples of 2, 3, 5 and of the presieved primes are gone, and those primes
/// themselves kept; the number 1 is cleared.
void presieve(std::span<std::uint8_t> segment, std::uint64_t first_byte);

}  // namespace sosu::engine
