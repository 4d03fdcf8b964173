#pragma once
// The CPU quota of a Linux process's cgroups, read from the texts of /proc and the files of
// the cgroups' directories: plain text, so that tests can hand it any system's.
// Run time: O(mounts * cgroups + depth) files read / Memory: O(the texts).

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sosu::platform {

/// Gives the whole of a file, or nothing when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;

/// The cores the CPU quota of a process's cgroups allows, rounded up (half a core is one), the
/// tightest of its cgroup's and of those above it, in version 1 or 2; nothing without a quota.
/// `cgroups` is the process's /proc/self/cgroup, which names its cgroup in each hierarchy
/// ("4:cpu,cpuacct:/path", or "0::/path" for version 2); `mounts` its /proc/self/mountinfo,
/// which says where each hierarchy is mounted and from which of its cgroups (a container sees
/// its own cgroup as the mount's root); `read_file` reads the cgroups' cpu.max, or
/// cpu.cfs_quota_us and cpu.cfs_period_us.
std::optional<unsigned> quota_cores(std::string_view cgroups, std::string_view mounts, const FileReader& read_file);

}  // namespace sosu::platform
