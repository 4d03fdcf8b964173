#include "platform/durable_write.hpp"

#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <string_view>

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

bool interrupted(const std::error_code& error) {
    return error == std::errc::interrupted;
}

/// `step()`, which gives its error, taken again for as long as a signal interrupts it.
template <typename Step>
std::error_code retried(Step step) {
    for (;;) {
        const std::error_code error = step();
        if (!interrupted(error)) {
            return error;
        }
    }
}

/// Takes the first `count` bytes of `bytes`.
void take(std::span<unsigned char>& bytes, std::size_t count) {
    bytes = bytes.subspan(count);
}

void take(Pieces& pieces, std::size_t count) {
    pieces.take(count);
}

/// All of `bytes` through `step`, one call at a time, each of which takes a part from the start
/// of what it is given: the next call is given the rest, or the same again after an
/// interruption. The first other error, or nothing.
template <typename Bytes, typename Step>
std::error_code all_through(Bytes bytes, Step step) {
    while (!bytes.empty()) {
        const Transfer done = step(bytes);
        if (interrupted(done.error)) {
            continue;
        }
        if (done.error) {
            return done.error;
        }
        take(bytes, done.count);
    }
    return {};
}

/// A name for the file while it is written, beside its final name `name`: nobody can know it
/// beforehand, and its end says that the file is incomplete.
std::string temporary_name(const std::string& name, std::span<const unsigned char> random) {
    std::string temporary = name + ".";
    for (unsigned char byte : random) {
        temporary += name_alphabet[byte % name_alphabet.size()];
    }
    return temporary + ".incomplete";
}

/// The file being written under its temporary name. Unless it was renamed onto its final name,
/// it is closed and removed when this goes out of scope, however that happens: a failed step,
/// or an exception on its way out.
class TemporaryFile {
public:
    TemporaryFile(FileSystem& files, int fd, const std::string& name)
        : files_(files), fd_(fd), name_(name) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) {
            files_.close_file(fd_);
        }
        if (!renamed_) {
            files_.remove_file(name_);
        }
    }

    /// Has `write` write into the file, the blocks of a stretch it expects set aside ahead of
    /// the writes (BufferedOutput::expect), and its stretches sent on to the disk as they are done.
    WriteOutcome write_with(const std::function<void(BufferedOutput&)>& write) {
        std::error_code error;
        std::uint64_t handed_on = 0;
        std::uint64_t sent = 0;
        BufferedOutput out([&](std::span<const std::string_view> pieces) {
            error = all_through(Pieces(pieces), [&](const Pieces& rest) {
                return files_.write(fd_, rest);
            });
            if (error) {
                return false;
            }
            for (std::string_view piece : pieces) {
                handed_on += piece.size();
            }
            if (handed_on - sent >= write_back_stretch) {
                files_.start_write_back(fd_, sent, handed_on - sent);
                sent = handed_on;
            }
            return true;
        }, [&](std::uint64_t offset, std::uint64_t length) { files_.reserve_blocks(fd_, offset, length); });
        write(out);
        if (!out.flush()) {
            return {FileStep::write, error};
        }
        return {};
    }

    /// Syncs and closes the file, renames it onto `name` and syncs the directory.
    WriteOutcome sync_and_rename(const std::string& name) {
        const std::error_code unsynced = retried([&] { return files_.sync_file(fd_); });
        const std::error_code unclosed = files_.close_file(fd_);
        fd_ = -1;
        if (unsynced) {
            return {FileStep::sync_file, unsynced};
        }
        if (unclosed) {
            return {FileStep::close_file, unclosed};
        }
        // Checked again, since the write may have taken long enough for the name to change.
        if (const std::error_code refused = files_.check_name(name)) {
            return {FileStep::check_name, refused};
        }
        if (const std::error_code unrenamed = files_.replace_file(name_, name)) {
            return {FileStep::replace_file, unrenamed};
        }
        renamed_ = true;
        const std::error_code unsynced_entry = retried([&] { return files_.sync_directory(name); });
        if (unsynced_entry) {
            return {FileStep::sync_directory, unsynced_entry};
        }
        return {};
    }

private:
    FileSystem& files_;
    int fd_;
    const std::string& name_;
    bool renamed_ = false;
};

WriteOutcome write_steps(const std::string& name, const std::function<void(BufferedOutput&)>& write,
                         FileSystem& files) {
    // What stands under the name is looked at before the long write, not after it.
    if (const std::error_code refused = files.check_name(name)) {
        return {FileStep::check_name, refused};
    }
    for (unsigned attempt = 0; attempt < temporary_name_attempts; ++attempt) {
        std::array<unsigned char, random_characters> random{};
        if (const std::error_code error = all_through(
                std::span<unsigned char>(random),
                [&](std::span<unsigned char> rest) { return files.random_bytes(rest); })) {
            return {FileStep::random_bytes, error};
        }
        const std::string temporary = temporary_name(name, random);
        // Set before the file exists, so that no moment is left in which a signal finds it
        // unknown. A signal before the creation removes at most a file that chance gave the
        // same unpredictable name.
        const RemovalOnInterrupt removal(temporary);
        NewFile created;
        const std::error_code error = retried([&] {
            created = files.create_new_file(temporary);
            return created.error;
        });
        if (error == std::errc::file_exists) {
            continue;  // drawn again
        }
        if (error) {
            return {FileStep::create_new_file, error};
        }
        TemporaryFile file(files, created.fd, temporary);
        if (const WriteOutcome outcome = file.write_with(write); !outcome.written()) {
            return outcome;
        }
        return file.sync_and_rename(name);
    }
    return {FileStep::create_new_file, std::make_error_code(std::errc::file_exists)};
}

}  // namespace

WriteOutcome write_durably(const std::string& name, const std::function<void(BufferedOutput&)>& write,
                           FileSystem& files) {
    try {
        return write_steps(name, write, files);
    } catch (const std::bad_alloc&) {
        // The file was closed and removed on the way here.
        return {FileStep::write, std::make_error_code(std::errc::not_enough_memory)};
    }
}

}  // namespace sosu::platform
