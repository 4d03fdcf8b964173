#pragma once
// A range of ints as the sieve on the wheel of 30 (wheel.hpp) takes it: nothing below 2 is
// prime; 2, 3 and 5 have no bits on the wheel, so the count and the listing take them apart;
// the wheel's bits stand for the rest, from 7 on.
// Run time: O(1) / Memory: O(1).

#include <algorithm>
#include <array>
#include <cstdint>

namespace sosu::engine {

/// The primes that have no bits on the wheel, in order.
inline constexpr std::array<std::uint32_t, 3> unwheeled_primes{2, 3, 5};

/// [x, y] cut where the wheel begins.
struct WheelSplit {
    std::int64_t low;        ///< max(x, 2): the first number that may be prime
    std::int64_t high;       ///< y
    std::int64_t wheel_low;  ///< max(x, 7): where the wheel's part begins
};

constexpr WheelSplit split_at_wheel(int x, int y) {
    const std::int64_t low = std::max(x, 2);
    return {low, y, std::max<std::int64_t>(low, 7)};
}

/// Whether the range holds no number that may be prime: then it holds no prime.
constexpr bool holds_no_candidate(const WheelSplit& range) {
    return range.low > range.high;
}

/// Whether a part of the range, [wheel_low, high], lies on the wheel.
constexpr bool has_wheel_part(const WheelSplit& range) {
    return range.wheel_low <= range.high;
}

/// Whether `n` lies in the range.
constexpr bool contains(const WheelSplit& range, std::int64_t n) {
    return range.low <= n && n <= range.high;
}

/// How many of 2, 3 and 5 the range holds.
constexpr std::int64_t count_unwheeled(const WheelSplit& range) {
    return std::count_if(unwheeled_primes.begin(), unwheeled_primes.end(),
                         [&](std::uint32_t prime) { return contains(range, prime); });
}

}  // namespace sosu::engine
