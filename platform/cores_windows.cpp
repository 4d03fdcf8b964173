#include "platform/cores.hpp"

#include <windows.h>

namespace sosu::platform {

// The process's affinity: the cores of its processor group that it may run on (start /affinity
// sets it). Windows has no quota of the kind a Linux cgroup sets for a console program.
unsigned usable_cores() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0) {
        return 1;
    }
    unsigned cores = 0;
    for (; process != 0; process &= process - 1) {
        ++cores;
    }
    return cores > 0 ? cores : 1;
}

}  // namespace sosu::platform
