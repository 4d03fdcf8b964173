#pragma once
// The first cores of the calling thread's affinity mask, for tests that run the workers, or ask
// for the cores, on fewer of them than the machine has (Linux).

#include <sched.h>

#include <cstddef>
#include <optional>

namespace sosu::testing {

/// The first `count` cores of `all`, or nothing when it has fewer.
inline std::optional<cpu_set_t> first_cores(const cpu_set_t& all, int count) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&some) < count; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &some);
        }
    }
    return CPU_COUNT(&some) == count ? std::optional(some) : std::nullopt;
}

}  // namespace sosu::testing
