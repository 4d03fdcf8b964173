#include "platform/clock.hpp"

#include <ctime>

namespace sosu::platform {

// The system's own seconds: a count of nanoseconds (std::chrono::system_clock's) would
// overflow outside 1677 to 2262. The build asks for a 64-bit time_t on 32-bit systems too.
static_assert(sizeof(std::time_t) >= sizeof(std::int64_t), "time_t must hold 64-bit seconds");

std::int64_t current_time() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

}  // namespace sosu::platform
