// The cores the program may use: no more than its affinity mask names, nor than its cgroup's
// CPU quota allows, rounded up, wherever in the cgroups above it the quota is set.

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "platform/cores.hpp"
#include "platform/cpu_quota.hpp"
#include "tests/support/first_cores.hpp"

namespace sosu::platform {
namespace {

using sosu::testing::first_cores;

TEST(Cores, NoMoreThanTheAffinityMaskNames) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    const unsigned unrestricted = usable_cores();
    EXPECT_GE(unrestricted, 1U);
    EXPECT_LE(unrestricted, static_cast<unsigned>(CPU_COUNT(&all)));
    for (int count : {1, 2, 3}) {
        const std::optional<cpu_set_t> some = first_cores(all, count);
        if (!some) {
            continue;
        }
        ASSERT_EQ(sched_setaffinity(0, sizeof *some, &*some), 0);
        EXPECT_EQ(usable_cores(), std::min(unrestricted, static_cast<unsigned>(count))) << count << " cores";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

/// A cgroup of the cpu controller (version 1) made below this process's own, removed at the end,
/// with the process moved into it and back; none where this process may not make one.
class QuotaGroup {
public:
    static std::optional<QuotaGroup> below_own() {
        std::ifstream cgroups("/proc/self/cgroup");
        std::string line;
        std::string own;
        while (std::getline(cgroups, line)) {
            std::istringstream fields(line);
            std::string id;
            std::string controllers;
            std::string path;
            std::getline(fields, id, ':');
            std::getline(fields, controllers, ':');
            std::getline(fields, path);
            if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
                own = path;
            }
        }
        for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
            const std::filesystem::path parent = std::string(mount) + (own == "/" ? "" : own);
            std::error_code error;
            if (!own.empty() && std::filesystem::exists(parent / "cpu.cfs_quota_us", error)) {
                const std::filesystem::path group = parent / ("sosu-test-" + std::to_string(getpid()));
                if (std::filesystem::create_directory(group, error)) {
                    return QuotaGroup(parent, group);
                }
            }
        }
        return std::nullopt;
    }

    QuotaGroup(QuotaGroup&& other) noexcept : parent_(std::move(other.parent_)), groups_(std::move(other.groups_)) {}
    QuotaGroup(const QuotaGroup&) = delete;
    QuotaGroup& operator=(const QuotaGroup&) = delete;
    ~QuotaGroup() {
        if (groups_.empty()) {
            return;
        }
        write(parent_ / "cgroup.procs", std::to_string(getpid()));
        for (auto group = groups_.rbegin(); group != groups_.rend(); ++group) {
            std::error_code error;
            std::filesystem::remove(*group, error);
        }
    }

    /// A cgroup below the deepest one made so far, which this process is moved into.
    bool nest() {
        const std::filesystem::path group = groups_.back() / "inner";
        std::error_code error;
        if (!std::filesystem::create_directory(group, error)) {
            return false;
        }
        groups_.push_back(group);
        return enter();
    }

    /// Sets the quota of the cgroup `depth` below the first one made (0 for that one itself).
    bool set_quota(std::size_t depth, long microseconds, long period) {
        return write(groups_[depth] / "cpu.cfs_period_us", std::to_string(period)) &&
               write(groups_[depth] / "cpu.cfs_quota_us", std::to_string(microseconds));
    }

    bool enter() { return write(groups_.back() / "cgroup.procs", std::to_string(getpid())); }

private:
    QuotaGroup(std::filesystem::path parent, std::filesystem::path group)
        : parent_(std::move(parent)), groups_{std::move(group)} {}

    static bool write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream out(file);
        out << text << std::flush;
        return static_cast<bool>(out);
    }

    std::filesystem::path parent_;
    std::vector<std::filesystem::path> groups_;
};

TEST(Cores, NoMoreThanTheCgroupsQuotaAllowsRoundedUpWhereverAboveItIsSet) {
    const unsigned unrestricted = usable_cores();
    std::optional<QuotaGroup> group = QuotaGroup::below_own();
    if (!group || !group->enter()) {
        GTEST_SKIP() << "no cgroup of the cpu controller can be made here";
    }
    struct Case {
        long quota, period;
        unsigned cores;
    };
    for (const Case c : {Case{50000, 100000, 1}, Case{150000, 100000, 2}, Case{200000, 100000, 2}, Case{-1, 100000, unrestricted}}) {
        SCOPED_TRACE(std::to_string(c.quota) + " of " + std::to_string(c.period));
        ASSERT_TRUE(group->set_quota(0, c.quota, c.period));
        EXPECT_EQ(usable_cores(), std::min(unrestricted, c.cores));
    }
    // The tighter of a cgroup's quota and its parent's binds: the child of one with a quota has
    // none of its own, or a tighter one.
    ASSERT_TRUE(group->set_quota(0, 250000, 100000));
    ASSERT_TRUE(group->nest());
    ASSERT_TRUE(group->set_quota(1, -1, 100000));
    EXPECT_EQ(usable_cores(), std::min(unrestricted, 3U)) << "the parent's quota";
    ASSERT_TRUE(group->set_quota(1, 100000, 100000));
    EXPECT_EQ(usable_cores(), 1U) << "the child's quota";
}

// The quota as each system shows it: cgroups of version 2 and of version 1, on their own and
// side by side, seen from the host and from a container, with the quota set on the process's
// cgroup or above it, or on none; and texts the system never writes, which set no limit.
TEST(Cores, TheQuotaAsEachSystemWritesIt) {
    const std::string v2_mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid,nodev,noexec,relatime shared:4 - cgroup2 cgroup2 rw\n";
    const std::string v1_mount =
        "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime shared:9 - cgroup cgroup rw,cpu,cpuacct\n"
        "34 32 0:31 / /sys/fs/cgroup/memory rw,relatime shared:10 - cgroup cgroup rw,memory\n";
    const std::string hybrid_mount = "35 32 0:32 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
    const std::string container_mount = "40 39 0:26 /docker/abc /sys/fs/cgroup ro,relatime - cgroup2 cgroup2 rw\n";
    struct Case {
        const char* what;
        std::string cgroups, mounts;
        std::map<std::string, std::string> files;
        std::optional<unsigned> cores;
    };
    const std::vector<Case> cases{
        {"version 2, a core and a half", "0::/user.slice/app\n", v2_mount,
         {{"/sys/fs/cgroup/user.slice/app/cpu.max", "150000 100000\n"}}, 2},
        {"version 2, none on the cgroup, half a core above it", "0::/user.slice/app\n", v2_mount,
         {{"/sys/fs/cgroup/user.slice/app/cpu.max", "max 100000\n"}, {"/sys/fs/cgroup/user.slice/cpu.max", "50000 100000\n"}}, 1},
        {"version 2, the tighter of the cgroup's and its parent's", "0::/a/b\n", v2_mount,
         {{"/sys/fs/cgroup/a/b/cpu.max", "200000 100000\n"}, {"/sys/fs/cgroup/a/cpu.max", "700000 100000\n"}}, 2},
        {"version 2, no quota", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "max 100000\n"}}, std::nullopt},
        {"version 2, a path with a colon", "0::/a:b\n", v2_mount, {{"/sys/fs/cgroup/a:b/cpu.max", "300000 100000\n"}}, 3},
        {"version 2, a container's own cgroup as the mount's root", "0::/docker/abc\n", container_mount,
         {{"/sys/fs/cgroup/cpu.max", "250000 100000\n"}}, 3},
        {"version 2, a cgroup the mount does not show", "0::/elsewhere\n", container_mount,
         {{"/sys/fs/cgroup/cpu.max", "250000 100000\n"}}, std::nullopt},
        {"version 1, the cpu controller beside cpuacct", "5:memory:/a\n4:cpu,cpuacct:/a\n", v1_mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_quota_us", "50000\n"}, {"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_period_us", "100000\n"}}, 1},
        {"version 1, no quota", "4:cpu,cpuacct:/\n", v1_mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "-1\n"}, {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000\n"}}, std::nullopt},
        {"version 1, a quota without its period", "4:cpu,cpuacct:/\n", v1_mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "50000\n"}}, std::nullopt},
        {"both versions, the quota on version 1's", "4:cpu,cpuacct:/a\n0::/a\n", v1_mount + hybrid_mount,
         {{"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_quota_us", "300000\n"}, {"/sys/fs/cgroup/cpu,cpuacct/a/cpu.cfs_period_us", "100000\n"}}, 3},
        {"a cpu.max of one number", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "50000\n"}}, std::nullopt},
        {"a quota that is no number", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "half 100000\n"}}, std::nullopt},
        {"a quota with more than a number", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "50000us 100000\n"}}, std::nullopt},
        {"a quota of nothing", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "0 100000\n"}}, std::nullopt},
        {"a period of nothing", "0::/a\n", v2_mount, {{"/sys/fs/cgroup/a/cpu.max", "50000 0\n"}}, std::nullopt},
        {"a mount line cut short", "0::/a\n", "30 23 0:26 / /sys/fs/cgroup rw - cgroup2\n",
         {{"/sys/fs/cgroup/a/cpu.max", "50000 100000\n"}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
            const auto found = c.files.find(path);
            return found == c.files.end() ? std::nullopt : std::optional(found->second);
        };
        EXPECT_EQ(quota_cores(c.cgroups, c.mounts, read), c.cores);
    }
}

}  // namespace
}  // namespace sosu::platform
