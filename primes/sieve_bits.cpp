#include "primes/sieve_bits.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "primes/wheel.hpp"

namespace sosu::primes {
namespace {

/// For each value of a sieve byte: the offsets of its set bits' numbers from the byte's first
/// number, packed to the front.
struct ByteNumbers {
    std::array<std::array<std::uint32_t, 8>, 256> offsets;
};

constexpr ByteNumbers make_byte_numbers() {
    ByteNumbers table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((value >> bit) & 1U) {
                table.offsets[value][n++] = wheel::residues[bit];
            }
        }
    }
    return table;
}

constexpr ByteNumbers byte_numbers = make_byte_numbers();

}  // namespace

std::size_t count_bits(std::span<const std::uint8_t> bits) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bits.data() + at, 8);
        count += static_cast<std::size_t>(std::popcount(word));
    }
    return count;
}

void extract(std::span<const std::uint8_t> bits, std::uint64_t first_byte, int* out, std::size_t count) {
    auto base = static_cast<std::uint32_t>(wheel::span * first_byte);
    int* const end = out + count;
    std::size_t at = 0;
    // Eight numbers written for every byte, however many it holds: no branch to mispredict.
    // The spare ones are overwritten by the next byte's, and never reach past the block's end.
    for (; at < bits.size() && end - out >= 8; ++at, base += wheel::span) {
        const std::uint8_t byte = bits[at];
        const std::array<std::uint32_t, 8>& offsets = byte_numbers.offsets[byte];
        for (unsigned i = 0; i < 8; ++i) {
            out[i] = static_cast<int>(base + offsets[i]);
        }
        out += std::popcount(byte);
    }
    for (; at < bits.size(); ++at, base += wheel::span) {
        const std::uint8_t byte = bits[at];
        const std::array<std::uint32_t, 8>& offsets = byte_numbers.offsets[byte];
        for (int i = 0; i < std::popcount(byte); ++i) {
            *out++ = static_cast<int>(base + offsets[static_cast<unsigned>(i)]);
        }
    }
}

}  // namespace sosu::primes
