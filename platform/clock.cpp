/*
 * Reads the system clock as whole seconds.
 */
#include "platform/clock.hpp"

#include <chrono>

namespace sosu::platform {

std::int64_t current_time() {
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    // Rounds down where a cast would truncate: -0.5 s gives -1.
    return std::chrono::floor<std::chrono::seconds>(since_epoch).count();
}

}  // namespace sosu::platform
