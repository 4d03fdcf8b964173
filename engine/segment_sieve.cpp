#include "engine/segment_sieve.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/presieve.hpp"
#include "engine/wheel.hpp"

namespace sosu::engine {
namespace {

/// The part of a block that fits the first-level cache, and the primes that strike it often
/// enough to be worth striking part by part: measured, from about 8192 on a prime strikes a
/// part too seldom.
constexpr std::size_t part_bytes = std::size_t{32} << 10;
constexpr std::uint32_t small_prime_limit = 8192;

}  // namespace

SieveRange plan_sieve(std::int64_t low, std::int64_t high, unsigned lanes) {
    SieveRange range;
    range.low = low;
    range.high = high;
    range.first_byte = static_cast<std::uint64_t>(low) / wheel::span;
    range.bytes = sieve_bytes(low, high);
    range.lanes = lanes;
    range.primes = primes_to_strike_with(high);
    // The small primes first, then the large ones; in each part grouped by their class modulo
    // 30, so that the primes take the same branch of strike() one after another, which the
    // processor then predicts.
    auto order = [](std::uint32_t p) { return std::pair{p >= small_prime_limit, p % wheel::span}; };
    std::stable_sort(range.primes.begin(), range.primes.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return order(a) < order(b); });
    range.small_primes = static_cast<std::size_t>(
        std::count_if(range.primes.begin(), range.primes.end(), [](std::uint32_t p) { return p < small_prime_limit; }));
    const std::uint64_t skipped = std::uint64_t{lanes - 1} * block_bytes;
    range.skips.reserve(range.primes.size());
    for (std::uint32_t prime : range.primes) {
        range.skips.push_back(static_cast<std::uint32_t>(skipped % prime));
    }
    return range;
}

std::size_t sieve_bytes(std::int64_t low, std::int64_t high) {
    return static_cast<std::size_t>(static_cast<std::uint64_t>(high) / wheel::span -
                                    static_cast<std::uint64_t>(low) / wheel::span + 1);
}

std::size_t block_count(const SieveRange& range) {
    return blocks_for(range.bytes);
}

std::uint64_t block_first_byte(const SieveRange& range, std::size_t block) {
    return range.first_byte + block * block_bytes;
}

std::span<const std::uint8_t> sieve_block(const SieveRange& range, std::size_t block, BlockSieve& sieve,
                                          std::span<std::uint8_t> block_bits) {
    const std::uint64_t first_byte = block_first_byte(range, block);
    const std::size_t bytes = std::min(block_bytes, range.bytes - block * block_bytes);
    if (sieve.started && block == sieve.next_block + (range.lanes - 1)) {
        if (range.lanes > 1) {
            skip_segment(sieve.striking, range.skips, static_cast<std::int32_t>((range.lanes - 1) * block_bytes));
        }
    } else {
        sieve.striking.clear();
        for (std::uint32_t prime : range.primes) {
            sieve.striking.push_back({prime, 0});
        }
        start_striking(sieve.striking, first_byte);
        sieve.started = true;
    }
    sieve.next_block = block + 1;

    const std::size_t words = (bytes + 7) / 8;
    std::uint8_t* const bits = block_bits.first(words * 8).data();
    std::fill(bits + bytes, bits + words * 8, std::uint8_t{0});
    // The whole block is presieved first, for a prime may strike a part past its end. The small
    // primes strike each part while the part is in the first-level cache; the large ones, a few
    // strikes each, the whole block.
    const std::span<std::uint8_t> sieved(bits, bytes);
    presieve(sieved, first_byte);
    const std::span<SievingPrime> striking(sieve.striking);
    for (std::size_t at = 0; at < bytes; at += part_bytes) {
        strike(sieved.subspan(at), std::min(part_bytes, bytes - at), striking.first(range.small_primes));
    }
    strike(sieved, bytes, striking.subspan(range.small_primes));
    // Clear the bits of the first and last bytes that lie outside the range.
    const std::uint64_t last_byte = first_byte + bytes - 1;
    for (unsigned bit = 0; bit < 8; ++bit) {
        if (static_cast<std::int64_t>(wheel::span * first_byte + wheel::residues[bit]) < range.low) {
            bits[0] &= static_cast<std::uint8_t>(~(1U << bit));
        }
        if (static_cast<std::int64_t>(wheel::span * last_byte + wheel::residues[bit]) > range.high) {
            bits[bytes - 1] &= static_cast<std::uint8_t>(~(1U << bit));
        }
    }
    return {bits, words * 8};
}

std::size_t count_bits(std::span<const std::uint8_t> bits) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bits.data() + at, 8);
        count += static_cast<std::size_t>(std::popcount(word));
    }
    return count;
}

}  // namespace sosu::engine
