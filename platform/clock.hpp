#pragma once

#include <cstdint>

namespace sosu::platform {

/// The calendar time: whole seconds since 1970-01-01 00:00:00 UTC.
std::int64_t current_time();

}  // namespace sosu::platform
