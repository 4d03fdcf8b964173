#pragma once
// A prime that strikes its multiples out of the sieve, segment after segment. Its multiples
// coprime to 30, p * (30 c + r), come in cycles of eight: cycle c lies in the p bytes from
// byte p * c on, each multiple at the same place within its cycle.
// Run time: O(segment / p) a prime and segment, O(1) a prime to skip one / Memory: O(1) a prime.

#include <cstdint>
#include <span>
#include <vector>

namespace sosu::engine {

struct SievingPrime {
    std::uint32_t prime;
    std::int32_t cycle;  ///< where the current cycle starts, from the current segment's start
    std::uint32_t next;  ///< the multiple of that cycle (0 to 7) to strike next
};

/// Sets each prime to strike its multiples from its square on, in a sieve whose current
/// segment starts at sieve byte `first_byte`.
void start_striking(std::span<SievingPrime> primes, std::uint64_t first_byte);

/// Strikes the multiples of each prime out of `segment` and moves it on to the segment that
/// follows.
void strike(std::span<std::uint8_t> segment, std::span<SievingPrime> primes);

/// Moves each prime, which has struck the segment before, on past one more segment of
/// `bytes` bytes without striking it: that segment is another worker's. `skips[i]` is
/// `bytes` modulo the prime of `primes[i]`, so that no division is needed here.
void skip_segment(std::span<SievingPrime> primes, std::span<const std::uint32_t> skips, std::int32_t bytes);

/// The primes from 167 to sqrt(`high`): the ones beyond the presieve.
std::vector<std::uint32_t> primes_to_strike_with(std::int64_t high);

}  // namespace sosu::engine
