// Windows' clock, counted in 100 ns since 1601, as seconds since 1970 at the ends of what
// a count of nanoseconds could hold and far beyond.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "platform/clock.hpp"

namespace sosu::platform {
namespace {

using namespace std::chrono;

constexpr std::int64_t seconds_at(year_month_day day, seconds time_of_day = 0s) {
    return (sys_days(day) + time_of_day).time_since_epoch().count();
}

TEST(Clock, WindowsTicksBecomeWholeSecondsSince1970) {
    struct Case {
        std::uint64_t ticks;
        std::int64_t seconds;
    };
    const Case cases[] = {
        {0, seconds_at(1601y / January / 1)},
        {24'211'008'000'000'000, seconds_at(1677y / September / 21)},
        {116'444'735'990'000'000, -1},
        {116'444'735'999'999'999, -1},  // whole seconds are taken down, also before 1970
        {116'444'736'000'000'000, 0},
        {116'444'736'009'999'999, 0},
        {208'678'456'370'000'000, seconds_at(2262y / April / 11, 23h + 47min + 17s)},
        {2'650'467'743'990'000'000, seconds_at(9999y / December / 31, 23h + 59min + 59s)},
        {0x7FFF'FFFF'FFFF'FFFF, seconds_at(30828y / September / 14, 2h + 48min + 5s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_EQ(seconds_since_1970(c.ticks), c.seconds);
    }
}

}  // namespace
}  // namespace sosu::platform
