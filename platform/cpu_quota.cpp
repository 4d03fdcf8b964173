/*
 * Pairs each mounted hierarchy that can carry a CPU quota with the process's matching cgroup line,
 * joins the two into a directory and reads limits from there up to the mount point. A level that
 * sets no limit, or whose files cannot be read or parsed, gives an empty optional, which the
 * running minimum passes over, so the other levels still count. The parsing works on views into
 * the texts, and no state is kept between calls.
 */
#include "platform/cpu_quota.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <vector>

namespace sosu::platform {
namespace {

/// The words of `text` between the separator `separator`.
std::vector<std::string_view> split(std::string_view text, char separator) {
    // The words are views into `text`, which must outlive them. Empty words are kept: an empty
    // text gives one, and a final newline gives an empty last line, which the callers skip for
    // want of fields.
    std::vector<std::string_view> words;
    for (std::size_t at = 0;;) {
        const std::size_t end = text.find(separator, at);
        words.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) {
            return words;
        }
        at = end + 1;
    }
}

// Compares whole words, so that "cpuacct" or "cpuset" does not pass for "cpu".
bool has_word(std::string_view list, std::string_view word) {
    const std::vector<std::string_view> words = split(list, ',');
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The files end in a newline, which from_chars would leave unread, so it is trimmed first. The
// rest must be a number to its end; a minus sign is accepted, so -1 arrives as a value.
std::optional<std::int64_t> number(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.remove_suffix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

/// The cores a quota of `quota` microseconds a `period` gives, rounded up; none for no limit.
std::optional<unsigned> quota_cores(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
    // This is where version 1's -1 becomes no limit; it also keeps the division from a period of
    // zero.
    if (!quota || !period || *quota <= 0 || *period <= 0) {
        return std::nullopt;
    }
    // 150000 in 100000 gives 249999 / 100000 = 2 cores, and 50000 gives 149999 / 100000 = 1. The
    // cap below keeps a huge quota from being cut off in the narrower type.
    const std::int64_t cores = (*quota + *period - 1) / *period;
    return static_cast<unsigned>(std::min<std::int64_t>(cores, 1 << 22));
}

/// The limit that one cgroup directory sets: cpu.max in version 2 ("max 100000" or
/// "50000 100000"), cpu.cfs_quota_us and cpu.cfs_period_us in version 1 (-1 for no limit).
std::optional<unsigned> limit_in(const std::string& directory, bool version_2, const FileReader& read_file) {
    if (version_2) {
        const std::optional<std::string> max = read_file(directory + "/cpu.max");
        if (!max) {
            return std::nullopt;
        }
        const std::vector<std::string_view> fields = split(*max, ' ');
        if (fields.size() != 2 || fields[0] == "max") {
            return std::nullopt;
        }
        return quota_cores(number(fields[0]), number(fields[1]));
    }
    const std::optional<std::string> quota = read_file(directory + "/cpu.cfs_quota_us");
    const std::optional<std::string> period = read_file(directory + "/cpu.cfs_period_us");
    if (!quota || !period) {
        return std::nullopt;
    }
    return quota_cores(number(*quota), number(*period));
}

/// The tightest limit of the process's cgroup and of each above it, up to the mount of the
/// hierarchy: a parent's quota binds its children too.
std::optional<unsigned> limit_from(std::string directory, std::string_view mount, bool version_2,
                                   const FileReader& read_file) {
    std::optional<unsigned> tightest;
    for (;;) {
        const std::optional<unsigned> limit = limit_in(directory, version_2, read_file);
        if (limit && (!tightest || *limit < *tightest)) {
            tightest = limit;
        }
        if (directory.size() <= mount.size()) {
            return tightest;
        }
        // Drops the last path component, never going shorter than the mount: with the mount
        // /sys/fs/cgroup, /sys/fs/cgroup/a/b becomes /sys/fs/cgroup/a, then the mount itself,
        // which is read before the loop ends.
        directory.resize(std::max(directory.rfind('/'), mount.size()));
    }
}

}  // namespace

std::optional<unsigned> quota_cores(std::string_view cgroups, std::string_view mounts, const FileReader& read_file) {
    std::optional<unsigned> tightest;
    for (std::string_view mount_line : split(mounts, '\n')) {
        // id parent device root mount-point options [optional fields] - type source options
        const std::size_t dash = mount_line.find(" - ");
        if (dash == std::string_view::npos) {
            continue;
        }
        // The optional fields vary in number, so the line is cut at the dash: root and mount point
        // are counted from its start, type and options from the dash.
        const std::vector<std::string_view> before = split(mount_line.substr(0, dash), ' ');
        const std::vector<std::string_view> after = split(mount_line.substr(dash + 3), ' ');
        if (before.size() < 5 || after.size() < 3 || (after[0] != "cgroup" && after[0] != "cgroup2")) {
            continue;
        }
        const bool version_2 = after[0] == "cgroup2";
        if (!version_2 && !has_word(after[2], "cpu")) {
            continue;
        }
        const std::string_view root = before[3];
        const std::string_view mount_point = before[4];
        for (std::string_view cgroup_line : split(cgroups, '\n')) {
            // hierarchy-ID:controllers:path, the path free to hold colons of its own
            const std::size_t first = cgroup_line.find(':');
            const std::size_t second = first == std::string_view::npos ? first : cgroup_line.find(':', first + 1);
            if (second == std::string_view::npos) {
                continue;
            }
            const std::string_view controllers = cgroup_line.substr(first + 1, second - first - 1);
            // The version 2 line is the one with no controllers ("0::/path"); a version 1 mount
            // needs the line that lists cpu.
            if (version_2 ? !controllers.empty() : !has_word(controllers, "cpu")) {
                continue;
            }
            std::string_view path = cgroup_line.substr(second + 1);
            if (root != "/") {
                if (!path.starts_with(root)) {
                    continue;  // the cgroup lies outside what this mount shows
                }
                // With root /docker/x, the path /docker/x/y leaves /y below the mount point, and
                // /docker/x itself leaves nothing, so the directory is the mount point.
                path.remove_prefix(root.size());
            }
            std::string directory(mount_point);
            if (path != "/") {
                directory += path;
            }
            const std::optional<unsigned> limit = limit_from(directory, mount_point, version_2, read_file);
            if (limit && (!tightest || *limit < *tightest)) {
                tightest = limit;
            }
        }
    }
    return tightest;
}


}  // namespace sosu::platform
