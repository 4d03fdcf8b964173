#pragma once
// A prime that strikes its multiples out of the sieve, segment after segment. Its multiples
// coprime to 30, p * (30 c + r), come in cycles of eight: cycle c lies in the p bytes from
// byte p * c on, each multiple at the same place within its cycle. A prime strikes whole
// cycles, unrolled, as primesieve's EratSmall does; at a segment's ends, where a cycle is cut,
// a multiple that lies outside the segment strikes its place one cycle on or back instead, so
// that no branch is taken there.
// Run time: O(segment / p) a prime and segment, O(1) a prime to skip one / Memory: O(1) a prime.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sosu::engine {

struct SievingPrime {
    std::uint32_t prime;
    /// Where the prime's current cycle starts, from the current segment's start: above -prime.
    /// Its multiples that lie before the segment are struck.
    std::int32_t cycle;
};

/// Sets each prime to strike its multiples from the cycle of its square on, in a sieve whose
/// current segment starts at sieve byte `first_byte`. The multiples of that cycle below the
/// square are struck too: each has a factor below the prime, and none is the prime itself, whose
/// cycle is the first, for the primes here are above 30.
void start_striking(std::span<SievingPrime> primes, std::uint64_t first_byte);

/// Strikes the multiples of each prime out of the first `length` bytes of `segment`, and moves
/// it on to the segment that starts there. It may strike multiples in the rest of `segment`
/// as well, so the rest must hold its candidates already: those of a cycle that starts within
/// `length` bytes, which the prime, moved on, does not strike again. Primes grouped by their
/// class modulo 30 strike fastest: strike() takes each run of one class in a loop of its own.
void strike(std::span<std::uint8_t> segment, std::size_t length, std::span<SievingPrime> primes);

/// Moves each prime on past `bytes` bytes without striking them: they are another worker's, a
/// block or several. `skips[i]` is `bytes` modulo the prime of `primes[i]`, so that no
/// division is needed here.
void skip_segment(std::span<SievingPrime> primes, std::span<const std::uint32_t> skips, std::int32_t bytes);

/// The primes from 167 to sqrt(`high`): the ones beyond the presieve.
std::vector<std::uint32_t> primes_to_strike_with(std::int64_t high);

}  // namespace sosu::engine
