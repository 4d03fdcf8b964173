#include "engine/presieve.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace sosu::engine {
namespace {

/// The presieved primes in groups whose products, each the period of one pattern, stay under
/// 26,000 bytes; 0 fills a group up.
using Group = std::array<std::uint32_t, 4>;
constexpr std::array<Group, 16> pattern_primes{{
    {7, 11, 13, 17}, {19, 23, 29}, {31, 37}, {41, 43}, {47, 53}, {59, 61}, {67, 71}, {73, 79},
    {83, 89}, {97, 101}, {103, 107}, {109, 113}, {127, 131}, {137, 139}, {149, 151}, {157, 163},
}};

/// The sieve bytes of one period of `primes`, all multiples of them struck out (the primes
/// themselves too: the caller puts them back). prime * (30 c + r) lies in byte
/// prime * c + prime * r / 30.
std::vector<std::uint8_t> make_pattern(const Group& group) {
    const std::span<const std::uint32_t> primes(group.data(), static_cast<std::size_t>(std::find(group.begin(), group.end(), 0U) - group.begin()));
    std::size_t period = 1;
    for (std::uint32_t prime : primes) {
        period *= prime;
    }
    std::vector<std::uint8_t> pattern(period, 0xFF);
    for (std::uint32_t prime : primes) {
        for (std::uint32_t r : wheel::residues) {
            const auto mask = static_cast<std::uint8_t>(~(1U << wheel::bit_of(prime * r % wheel::span)));
            for (std::size_t byte = prime * r / wheel::span; byte < period; byte += prime) {
                pattern[byte] &= mask;
            }
        }
    }
    return pattern;
}

using Patterns = std::array<std::vector<std::uint8_t>, pattern_primes.size()>;

/// Patterns ANDed into a segment in each pass over it. A pass loads and stores the segment once,
/// so fewer passes move fewer bytes; but each pattern of a pass holds a pointer in a register,
/// and an i686 has few: four a pass keep within them. The benchmark `sieve` measures the choice.
constexpr std::size_t patterns_a_pass = 4;
static_assert(pattern_primes.size() % patterns_a_pass == 0, "passes of as many patterns each");

const Patterns& patterns() {
    static const Patterns made = [] {  // made once, then only read
        Patterns all;
        for (std::size_t i = 0; i < all.size(); ++i) {
            all[i] = make_pattern(pattern_primes[i]);
        }
        return all;
    }();
    return made;
}

/// ANDs `count` patterns from `patterns` on into `segment`, from sieve byte `first_byte` on, in
/// one pass (or writes their AND, for the first ones): run by run, each run ending where one of
/// them starts its period again. Each run is a loop over 64-bit words, which the compiler
/// vectorises with SSE2 and a Pentium Pro takes as pairs of its words: a loop over bytes, left
/// as it is there, took five times the instructions of a word's.
template <std::size_t count, bool first>
void apply(const std::vector<std::uint8_t>* patterns, std::span<std::uint8_t> segment, std::uint64_t first_byte) {
    std::array<std::size_t, count> from{};
    for (std::size_t k = 0; k < count; ++k) {
        from[k] = static_cast<std::size_t>(first_byte % patterns[k].size());
    }
    std::uint8_t* out = segment.data();
    for (std::size_t left = segment.size(); left > 0;) {
        std::size_t run = left;
        std::array<const std::uint8_t*, count> in{};
        for (std::size_t k = 0; k < count; ++k) {
            run = std::min(run, patterns[k].size() - from[k]);
            in[k] = patterns[k].data() + from[k];
        }
        constexpr std::size_t word_bytes = sizeof(std::uint64_t);
        const std::size_t words = run / word_bytes;
        for (std::size_t w = 0; w < words; ++w) {
            std::uint64_t word = ~std::uint64_t{0};
            if (!first) {
                std::memcpy(&word, out + w * word_bytes, word_bytes);
            }
            for (std::size_t k = 0; k < count; ++k) {
                std::uint64_t pattern = 0;
                std::memcpy(&pattern, in[k] + w * word_bytes, word_bytes);
                word &= pattern;
            }
            std::memcpy(out + w * word_bytes, &word, word_bytes);
        }
        for (std::size_t i = words * word_bytes; i < run; ++i) {
            std::uint8_t byte = first ? std::uint8_t{0xFF} : out[i];
            for (std::size_t k = 0; k < count; ++k) {
                byte &= in[k][i];
            }
            out[i] = byte;
        }
        for (std::size_t k = 0; k < count; ++k) {
            from[k] += run;
            from[k] = from[k] == patterns[k].size() ? 0 : from[k];
        }
        out += run;
        left -= run;
    }
}

/// Below this many bytes a segment is struck prime by prime, as the patterns are made: making
/// the patterns, 173 KB, would cost a short range more than its whole sieve.
constexpr std::size_t patterned_bytes = 4096;

void strike_presieved_primes(std::span<std::uint8_t> segment, std::uint64_t first_byte) {
    std::fill(segment.begin(), segment.end(), std::uint8_t{0xFF});
    const std::uint64_t end_byte = first_byte + segment.size();
    for (const Group& group : pattern_primes) {
        for (std::uint32_t prime : group) {
            if (prime == 0) {
                continue;
            }
            for (std::uint32_t r : wheel::residues) {
                std::uint64_t byte = prime * r / wheel::span;
                if (byte < first_byte) {
                    byte += (first_byte - byte + prime - 1) / prime * prime;
                }
                const auto mask = static_cast<std::uint8_t>(~(1U << wheel::bit_of(prime * r % wheel::span)));
                for (; byte < end_byte; byte += prime) {
                    segment[static_cast<std::size_t>(byte - first_byte)] &= mask;
                }
            }
        }
    }
}

}  // namespace

void presieve(std::span<std::uint8_t> segment, std::uint64_t first_byte) {
    if (segment.size() < patterned_bytes) {
        strike_presieved_primes(segment, first_byte);
    } else {
        const Patterns& all = patterns();
        apply<patterns_a_pass, true>(all.data(), segment, first_byte);
        for (std::size_t i = patterns_a_pass; i < all.size(); i += patterns_a_pass) {
            apply<patterns_a_pass, false>(all.data() + i, segment, first_byte);
        }
    }
    // The presieved primes lie in the first six bytes: put them back, and take 1 out.
    constexpr std::uint64_t presieved_bytes = largest_presieved_prime / wheel::span + 1;
    if (first_byte >= presieved_bytes) {
        return;
    }
    for (const Group& group : pattern_primes) {
        for (std::uint32_t prime : group) {
            if (prime == 0) {
                continue;
            }
            const std::uint64_t byte = prime / wheel::span;
            if (first_byte <= byte && byte - first_byte < segment.size()) {
                segment[static_cast<std::size_t>(byte - first_byte)] |= static_cast<std::uint8_t>(1U << wheel::bit_of(prime % wheel::span));
            }
        }
    }
    if (first_byte == 0 && !segment.empty()) {
        segment[0] &= static_cast<std::uint8_t>(~1U);
    }
}

}  // namespace sosu::engine
