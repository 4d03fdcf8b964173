// Windows' clock, counted in 100 ns since 1601, as seconds since 1970 at the ends of what
// a count of nanoseconds could hold and far beyond.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "dialogue/texts.hpp"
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

// The Windows build's clock as the system gives it, two 32-bit halves, and the name of the
// file made at that time: before 1970, where a count of nanoseconds since 1970 ends on either
// side, and the largest counts.
TEST(Clock, TheHalvesOfWindowsClockNameTheFile) {
    struct Case {
        std::uint32_t high, low;
        const char* name;
    };
    const Case cases[] = {
        {0, 0, "-11644473600"},                      // 1601-01-01 00:00:00
        {0x005603CA, 0x5A470F80, "-9223372037"},     // 1677-09-21 00:12:43
        {0x019DB1DE, 0xD4A5E980, "-1"},              // 1969-12-31 23:59:59
        {0x019DB1DE, 0xD53E8000, "0"},               // 1970-01-01 00:00:00
        {0x01DD8B5E, 0x0FD84000, "1797206400"},      // 2026-12-14 00:00:00
        {0x02E55FF3, 0x5035F080, "9223372037"},      // 2262-04-11 23:47:17
        {0x24C85A5E, 0xD127A980, "253402300799"},    // 9999-12-31 23:59:59
        {0x7FFFFFFF, 0xFFFFFFFF, "910692730085"},    // the largest a FILETIME holds
        {0xFFFFFFFF, 0xFFFFFFFF, "1833029933770"},   // and all 64 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts::fill(texts::file_name_format, seconds_since_1970(c.high, c.low)), c.name);
    }
}

}  // namespace
}  // namespace sosu::platform
