#pragma once
// How many cores the program may use at once: the one place that asks the system, for the
// workers of a long listing. More workers than that would only take turns on the cores they
// share, each waiting for the others.

namespace sosu::platform {

/// The cores this process may run on at once, at least 1: on Linux those of its affinity mask
/// (taskset), and no more than its cgroup's CPU quota allows, rounded up (a container given
/// half a core gets one worker); on Windows those of its process affinity. Reads a few small
/// files of /proc and /sys on Linux, so it is asked only where a range has work to share.
unsigned usable_cores();

}  // namespace sosu::platform
