#include "platform/durable_write.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/descriptors.hpp"
#include "platform/interrupts.hpp"

namespace sosu::platform {
namespace {

/// Names tried before giving up. Another process can take a name only by guessing it among
/// 2^60, so a second taken name is already beyond chance: the bound keeps a broken source of
/// random numbers from holding the program forever.
constexpr unsigned temporary_name_attempts = 100;

/// 64 characters allowed in a file name on every system, one for each 6 bits.
constexpr std::string_view name_alphabet =
    "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz-_";
constexpr std::size_t random_characters = 10;

/// The system is asked to begin writing the file out after each such stretch, so that the
/// final sync waits only for the last one.
constexpr std::uint64_t write_back_stretch = std::uint64_t{8} << 20;

/// A name for the file while it is written, beside its final name `name`: nobody can know it
/// beforehand, and its end says that the file is incomplete. None without random numbers.
std::optional<std::string> temporary_name(const std::string& name, const FileSteps& steps) {
    std::array<unsigned char, random_characters> bytes{};
    if (!steps.random_bytes(bytes)) {
        return std::nullopt;
    }
    std::string temporary = name + ".";
    for (unsigned char byte : bytes) {
        temporary += name_alphabet[byte % name_alphabet.size()];
    }
    return temporary + ".incomplete";
}

/// The file being written under its temporary name. Unless it was renamed onto its final name,
/// it is closed and removed when this goes out of scope, however that happens: a failed step,
/// or an exception such as a failed allocation on its way out of the program.
class TemporaryFile {
public:
    TemporaryFile(int fd, std::string name, const FileSteps& steps)
        : fd_(fd), name_(std::move(name)), steps_(steps) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            steps_.close_file(fd_);
        }
        if (!renamed_) {
            steps_.remove_file(name_);
        }
    }

    int fd() const { return fd_; }

    /// Syncs and closes the file, renames it onto `name` and syncs the directory.
    WriteOutcome sync_and_rename(const std::string& name) {
        const bool synced = steps_.sync_file(fd_);
        const bool closed = steps_.close_file(fd_);
        fd_ = -1;
        if (!synced) {
            return WriteOutcome::sync_failed;
        }
        if (!closed) {
            return WriteOutcome::close_failed;
        }
        // Checked again, since the write may have taken long enough for the name to change.
        if (!steps_.may_replace(name)) {
            return WriteOutcome::name_kept_at_rename;
        }
        renamed_ = steps_.replace_file(name_, name);
        if (!renamed_) {
            return WriteOutcome::rename_failed;
        }
        return steps_.sync_directory(name) ? WriteOutcome::written
                                           : WriteOutcome::directory_sync_failed;
    }

private:
    int fd_;
    std::string name_;
    const FileSteps& steps_;
    bool renamed_ = false;
};

/// Has `write` write into the file, its stretches sent on to the disk as they are done; false
/// when a write failed.
bool write_into(TemporaryFile& file, const std::function<void(BufferedOutput&)>& write, const FileSteps& steps) {
    std::uint64_t handed_on = 0;
    std::uint64_t sent = 0;
    BufferedOutput out([&](std::string_view bytes) {
        if (!write_all(file.fd(), bytes.data(), bytes.size())) {
            return false;
        }
        handed_on += bytes.size();
        if (handed_on - sent >= write_back_stretch) {
            steps.start_write_back(file.fd(), sent, handed_on - sent);
            sent = handed_on;
        }
        return true;
    });
    write(out);
    return out.flush();
}

}  // namespace

FileSteps system_file_steps() {
    return {may_replace, random_bytes, create_new_file, start_write_back, sync_file,
            close_file,  replace_file, sync_directory,  remove_file};
}

WriteOutcome write_durably(const std::string& name, const std::function<void(BufferedOutput&)>& write,
                           const FileSteps& steps) {
    // What stands under the name is looked at before the long write, not after it.
    if (!steps.may_replace(name)) {
        return WriteOutcome::name_kept;
    }
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        const std::optional<std::string> temporary = temporary_name(name, steps);
        if (!temporary) {
            return WriteOutcome::no_random_name;
        }
        // Set before the file exists, so that no moment is left in which a signal finds it
        // unknown. A signal before the creation removes at most a file that chance gave the
        // same unpredictable name.
        const RemovalOnInterrupt removal(*temporary);
        const NewFile created = steps.create_new_file(*temporary);
        if (created.fd >= 0) {
            TemporaryFile file(created.fd, *temporary, steps);
            if (!write_into(file, write, steps)) {
                return WriteOutcome::write_failed;
            }
            return file.sync_and_rename(name);
        }
        if (!created.name_taken) {
            return WriteOutcome::not_created;
        }
    }
    return WriteOutcome::not_created;
}

}  // namespace sosu::platform
