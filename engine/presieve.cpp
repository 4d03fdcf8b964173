#include "engine/presieve.hpp"

#include <algorithm>
#include <array>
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

/// Applies `pattern` to `segment` from sieve byte `first_byte` on, run by run: a copy for the
/// first pattern, an AND for the others. Each run is a plain loop the compiler vectorises.
template <bool first>
void apply(const std::vector<std::uint8_t>& pattern, std::span<std::uint8_t> segment, std::uint64_t first_byte) {
    const std::size_t period = pattern.size();
    auto from = static_cast<std::size_t>(first_byte % period);
    std::uint8_t* out = segment.data();
    for (std::size_t left = segment.size(); left > 0;) {
        const std::size_t run = std::min(left, period - from);
        const std::uint8_t* in = pattern.data() + from;
        if constexpr (first) {
            std::copy_n(in, run, out);
        } else {
            for (std::size_t i = 0; i < run; ++i) {
                out[i] &= in[i];
            }
        }
        out += run;
        left -= run;
        from = 0;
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
                const auto mask = static_cast<std::uint8_t>(~(1U << wheel::bit_of(prime * r % wheel::span)));
                std::uint64_t byte = prime * r / wheel::span;
                if (byte < first_byte) {
                    byte += (first_byte - byte + prime - 1) / prime * prime;
                }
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
        apply<true>(all[0], segment, first_byte);
        for (std::size_t i = 1; i < all.size(); ++i) {
            apply<false>(all[i], segment, first_byte);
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
