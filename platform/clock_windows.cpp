#include "platform/clock.hpp"

#include <windows.h>

namespace sosu::platform {

// Read from the system directly: the C runtime's _time64 gives up after the year 3000, and a
// count of nanoseconds (std::chrono::system_clock's) overflows after 2262.
std::int64_t current_time() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return seconds_since_1970(now.dwHighDateTime, now.dwLowDateTime);
}

}  // namespace sosu::platform
