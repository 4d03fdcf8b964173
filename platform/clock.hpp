#pragma once

#include <cstdint>

namespace sosu::platform {

/// The calendar time: whole seconds since 1970-01-01 00:00:00 UTC, for any time the system's
/// clock can hold.
std::int64_t current_time();

/// Windows' clock in whole seconds since 1970-01-01 00:00:00 UTC, from its count of 100 ns
/// since 1601-01-01 00:00:00 UTC. Never overflows: the seconds of any count fit many times over,
/// where a count of nanoseconds since 1970 in 64 bits ends in 2262.
constexpr std::int64_t seconds_since_1970(std::uint64_t ticks_since_1601) {
    constexpr std::uint64_t ticks_per_second = 10'000'000;
    constexpr std::int64_t seconds_from_1601_to_1970 = 11'644'473'600;
    return static_cast<std::int64_t>(ticks_since_1601 / ticks_per_second) -
           seconds_from_1601_to_1970;
}

/// The same from the two 32-bit halves in which Windows gives its count (FILETIME's
/// dwHighDateTime and dwLowDateTime).
constexpr std::int64_t seconds_since_1970(std::uint32_t high_ticks, std::uint32_t low_ticks) {
    return seconds_since_1970((std::uint64_t{high_ticks} << 32) | low_ticks);
}

}  // namespace sosu::platform
