#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

/// The error of the call that just failed.
std::error_code last_error() {
    return {errno, std::generic_category()};
}

/// Nothing when `result`, what a call returned, is not the -1 of a failed one.
std::error_code error_of(long result) {
    return result == -1 ? last_error() : std::error_code();
}

/// The directory that holds `name`: the working directory for a name without one.
std::string directory_of(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : name.substr(0, slash);
}

/// Whether `standing`, found under `name`, may be renamed over only by its owner, the
/// directory's owner or a privileged user, and this process is none of them: the rule of a
/// sticky directory such as /tmp. The rename would fail; known at once, it is said at once.
bool refused_by_sticky_directory(const struct stat& standing, const std::string& name) {
    struct stat directory {};
    if (::stat(directory_of(name).c_str(), &directory) != 0) {
        return false;  // nothing can be known: the rename decides
    }
    const uid_t me = ::geteuid();
    return (directory.st_mode & S_ISVTX) != 0 && me != 0 && standing.st_uid != me &&
           directory.st_uid != me;
}

class SystemFiles final : public FileSystem {
public:
    std::error_code check_name(const std::string& name) override {
        struct stat standing {};
        if (::lstat(name.c_str(), &standing) != 0) {
            // Nothing there; or nothing can be known, and then the rename would fail anyway.
            return errno == ENOENT ? std::error_code() : last_error();
        }
        const auto sticky_rule = std::make_error_code(std::errc::operation_not_permitted);
        if (S_ISLNK(standing.st_mode)) {
            return refused_by_sticky_directory(standing, name) ? sticky_rule : std::error_code();
        }
        // A FIFO, a device or a socket would be replaced by the rename just as a file is, but
        // the name is not a result file's: somebody made it for another purpose, and opening it
        // in place would write into it (or wait for a reader forever). A directory would make
        // the rename fail anyway.
        if (!S_ISREG(standing.st_mode)) {
            return std::make_error_code(std::errc::file_exists);
        }
        // The rename needs the right to write the directory only; a file this user could not
        // open for writing is kept.
        if (::access(name.c_str(), W_OK) != 0) {
            return last_error();
        }
        return refused_by_sticky_directory(standing, name) ? sticky_rule : std::error_code();
    }

    Transfer random_bytes(std::span<unsigned char> bytes) override {
        const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
        return {got > 0 ? static_cast<std::size_t>(got) : 0, error_of(got)};
    }

    NewFile create_new_file(const std::string& name) override {
        // 0666 before the umask, as any file a user makes.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        return {fd, error_of(fd)};
    }

    Transfer write(int fd, const Pieces& pieces) override {
        const std::ptrdiff_t written = write_some(fd, pieces);
        return {written > 0 ? static_cast<std::size_t>(written) : 0, error_of(written)};
    }

    void reserve_blocks(int fd, std::uint64_t offset, std::uint64_t length) override {
        reserve_file_blocks(fd, offset, length);
    }

    void start_write_back(int fd, std::uint64_t offset, std::uint64_t length) override {
        ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                          SYNC_FILE_RANGE_WRITE);
    }

    std::error_code sync_file(int fd) override { return error_of(::fdatasync(fd)); }

    std::error_code close_file(int fd) override { return error_of(::close(fd)); }

    std::error_code replace_file(const std::string& from, const std::string& to) override {
        return error_of(std::rename(from.c_str(), to.c_str()));
    }

    std::error_code sync_directory(const std::string& name) override {
        // The new name is an entry of the directory: until the directory is synced, a power cut
        // may leave the old entry, never a part of the file, whose data was synced before.
        const int directory = ::open(directory_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (directory >= 0) {
            const std::error_code synced = error_of(::fsync(directory));
            ::close(directory);
            return synced;
        }
        if (errno != EACCES) {
            return last_error();
        }
        // A directory this user may write and search but not read (mode 0300, a drop box) opens
        // for nothing that fsync takes: an O_PATH descriptor is refused with EBADF. syncfs(2)
        // writes out the whole file system that holds it, the entry with it; it is reached
        // through the file itself, which lies on that file system.
        const int file = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (file < 0) {
            return last_error();
        }
        const std::error_code synced = error_of(::syncfs(file));
        ::close(file);
        return synced;
    }

    void remove_file(const std::string& name) override { ::unlink(name.c_str()); }
};

}  // namespace

FileSystem& system_files() {
    // It holds nothing: one for the whole program.
    static SystemFiles files;
    return files;
}

}  // namespace sosu::platform
