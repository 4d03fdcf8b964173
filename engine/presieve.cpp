#include "engine/presieve.hpp"

#include <algorithm>
#include <vector>


namespace sosu::engine {
namespace {

/// Built up one prime at a time: the pattern so far, repeated `prime` times, then the
/// multiples of `prime` struck out; the product of the primes is the period.
std::vector<std::uint8_t> make_pattern() {
    std::vector<std::uint8_t> pattern{0xFF};
    for (std::uint32_t prime : presieved_primes) {
        const std::size_t previous = pattern.size();
        pattern.resize(previous * prime);
        for (std::size_t copy = 1; copy < prime; ++copy) {
            std::copy_n(pattern.begin(), previous, pattern.begin() + static_cast<std::ptrdiff_t>(copy * previous));
        }
        // prime * (30 c + r) lies in byte prime * c + prime * r / 30.
        for (std::uint32_t r : wheel::residues) {
            const auto mask = static_cast<std::uint8_t>(~(1U << wheel::bit_of(prime * r % wheel::span)));
            for (std::size_t byte = prime * r / wheel::span; byte < pattern.size(); byte += prime) {
                pattern[byte] &= mask;
            }
        }
    }
    return pattern;
}

}  // namespace

void presieve(std::span<std::uint8_t> segment, std::uint64_t first_byte) {
    static const std::vector<std::uint8_t> pattern = make_pattern();  // made once, then only read
    const std::size_t period = pattern.size();
    auto from = static_cast<std::size_t>(first_byte % period);
    for (std::size_t at = 0; at < segment.size();) {
        const std::size_t run = std::min(segment.size() - at, period - from);
        std::copy_n(pattern.begin() + static_cast<std::ptrdiff_t>(from), run, segment.begin() + static_cast<std::ptrdiff_t>(at));
        at += run;
        from = 0;
    }
}

}  // namespace sosu::engine
