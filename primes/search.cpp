#include "primes/search.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "primes/ordered_workers.hpp"
#include "primes/presieve.hpp"
#include "primes/sieve_bits.hpp"
#include "primes/sieving_prime.hpp"
#include "primes/wheel.hpp"

namespace sosu::primes {
namespace {

/// Sieve bytes struck out at a time: the segment stays in the first- and second-level caches.
constexpr std::size_t segment_bytes = std::size_t{64} << 10;
/// Segments a worker sieves in a row before it sets its primes for a block further on.
constexpr std::size_t segments_per_block = 8;
constexpr std::size_t block_bytes = segment_bytes * segments_per_block;

/// Sieves one block into `bits`, from sieve byte `first_byte` on, with the numbers outside
/// [low, high] and the number 1 cleared; the last word is filled up with zeros. Gives the
/// block as whole words.
std::span<const std::uint8_t> sieve_block(std::vector<std::uint8_t>& bits, std::uint64_t first_byte,
                                          std::size_t bytes, std::int64_t low, std::int64_t high,
                                          std::vector<SievingPrime>& striking) {
    const std::size_t words = (bytes + 7) / 8;
    bits.resize(words * 8);
    std::fill(bits.begin() + static_cast<std::ptrdiff_t>(bytes), bits.end(), 0);
    start_striking(striking, first_byte);
    for (std::size_t at = 0; at < bytes; at += segment_bytes) {
        const std::span<std::uint8_t> segment(bits.data() + at, std::min(segment_bytes, bytes - at));
        presieve(segment, first_byte + at);
        strike(segment, striking);
    }
    if (first_byte == 0) {
        // 1 is no prime; the presieved primes are, though the presieve struck them out.
        bits[0] = static_cast<std::uint8_t>((bits[0] | presieved_in_first_byte) & ~1U);
    }
    // Clear the bits of the first and last bytes that lie outside the range.
    const std::uint64_t last_byte = first_byte + bytes - 1;
    for (unsigned bit = 0; bit < 8; ++bit) {
        const auto keep_first = static_cast<std::int64_t>(wheel::span * first_byte + wheel::residues[bit]) >= low;
        const auto keep_last = static_cast<std::int64_t>(wheel::span * last_byte + wheel::residues[bit]) <= high;
        if (!keep_first) {
            bits[0] &= static_cast<std::uint8_t>(~(1U << bit));
        }
        if (!keep_last) {
            bits[bytes - 1] &= static_cast<std::uint8_t>(~(1U << bit));
        }
    }
    return bits;
}

/// Sieves [low, high], 7 <= low, into `out`, block by block on every worker; gives the count.
std::size_t sieve_range(std::int64_t low, std::int64_t high, int* out) {
    const auto first_byte = static_cast<std::uint64_t>(low) / wheel::span;
    const auto bytes = static_cast<std::size_t>(static_cast<std::uint64_t>(high) / wheel::span - first_byte + 1);
    const std::size_t blocks = (bytes + block_bytes - 1) / block_bytes;

    std::vector<SievingPrime> striking;
    for (std::uint32_t prime : primes_to_strike_with(high)) {
        striking.push_back({prime, 0, 0});
    }
    // Grouped by their class modulo 30, the primes take the same branch of strike() one after
    // another, which the processor then predicts.
    std::stable_sort(striking.begin(), striking.end(), [](const SievingPrime& a, const SievingPrime& b) {
        return a.prime % wheel::span < b.prime % wheel::span;
    });
    struct Worker {
        std::vector<std::uint8_t> bits;
        std::vector<SievingPrime> striking;
        std::size_t count = 0;
        std::size_t offset = 0;
    };
    std::array<Worker, 2> workers{Worker{{}, striking}, Worker{{}, striking}};
    std::size_t found = 0;
    auto block_start = [&](std::size_t block) { return first_byte + block * block_bytes; };
    run_in_order(
        blocks,
        [&](std::size_t block, unsigned w) {
            Worker& worker = workers[w];
            const std::size_t size = std::min(block_bytes, bytes - block * block_bytes);
            worker.count = count_bits(sieve_block(worker.bits, block_start(block), size, low, high, worker.striking));
        },
        [&](std::size_t, unsigned w) {
            workers[w].offset = found;
            found += workers[w].count;
            return true;
        },
        [&](std::size_t block, unsigned w) {
            extract(workers[w].bits, block_start(block), out + workers[w].offset, workers[w].count);
        });
    return found;
}

}  // namespace

std::size_t prime_count_bound(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return 0;
    }
    const std::int64_t odd_numbers_and_two = (high - low) / 2 + 2;
    // Rosser and Schoenfeld: pi(n) < 1.25506 n / ln n for every n > 1.
    const double below_high = 1.25506 * static_cast<double>(high) / std::log(static_cast<double>(high));
    const auto pi_bound = static_cast<std::int64_t>(below_high) + 1;
    return static_cast<std::size_t>(std::min(odd_numbers_and_two, pi_bound));
}

PrimeList find_primes(int x, int y) {
    PrimeList num;
    // 64-bit bounds: the walk must be able to step past the largest int.
    const std::int64_t low = std::max(x, 2);
    const std::int64_t high = y;
    if (low > high) {
        return num;
    }
    // Room for the most the range can hold, none of it touched until a prime is written.
    num.resize(prime_count_bound(x, y));
    std::size_t found = 0;
    for (int prime : {2, 3, 5}) {
        if (low <= prime && prime <= high) {
            num[found++] = prime;
        }
    }
    if (const std::int64_t wheel_low = std::max<std::int64_t>(low, 7); wheel_low <= high) {
        found += sieve_range(wheel_low, high, num.data() + found);
    }
    num.resize(found);
    return num;
}

}  // namespace sosu::primes
