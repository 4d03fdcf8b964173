#include "platform/cores.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/cpu_quota.hpp"

namespace sosu::platform {
namespace {

/// The cores of the affinity mask, which may name more than the 1024 of a cpu_set_t: the set is
/// made larger until the kernel's mask fits in it.
unsigned affinity_cores() {
    for (std::size_t cores = 1024; cores <= (std::size_t{1} << 22); cores *= 2) {
        cpu_set_t* const set = CPU_ALLOC(cores);
        if (set == nullptr) {
            break;
        }
        const std::size_t size = CPU_ALLOC_SIZE(cores);
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        if (got) {
            return count > 0 ? static_cast<unsigned>(count) : 1;
        }
        if (errno != EINVAL) {
            break;
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

/// The whole of a small file of /proc or /sys; nothing when it cannot be read.
std::optional<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string contents;
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            ::close(fd);
            return got == 0 ? std::optional(contents) : std::nullopt;
        }
        contents.append(chunk, static_cast<std::size_t>(got));
    }
}

}  // namespace

unsigned usable_cores() {
    const unsigned cores = affinity_cores();
    // A quota can only lower a count of two cores or more.
    const std::optional<std::string> cgroups = cores < 2 ? std::nullopt : read_file("/proc/self/cgroup");
    const std::optional<std::string> mounts = cgroups ? read_file("/proc/self/mountinfo") : std::nullopt;
    const std::optional<unsigned> quota = mounts ? quota_cores(*cgroups, *mounts, read_file) : std::nullopt;
    return std::max(1U, quota ? std::min(cores, *quota) : cores);
}

}  // namespace sosu::platform
