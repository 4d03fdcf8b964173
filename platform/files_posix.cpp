#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sosu::platform {
namespace {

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
bool kept_by_sticky_directory(const struct stat& standing, const std::string& name) {
    struct stat directory {};
    if (::stat(directory_of(name).c_str(), &directory) != 0) {
        return false;  // nothing can be known: the rename decides
    }
    const uid_t me = ::geteuid();
    return (directory.st_mode & S_ISVTX) != 0 && me != 0 && standing.st_uid != me &&
           directory.st_uid != me;
}

}  // namespace

NewFile create_new_file(const std::string& name) {
    int fd = -1;
    do {
        // 0666 before the umask, as any file a user makes.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return {fd, fd < 0 && errno == EEXIST};
}

bool random_bytes(std::span<unsigned char> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno != EINTR) {
            return false;
        }
        filled += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    return true;
}

void start_write_back(int fd, std::uint64_t offset, std::uint64_t length) {
    // Only a hint: a failure here shows again, and is reported, at the final sync.
    ::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length),
                      SYNC_FILE_RANGE_WRITE);
}

bool sync_file(int fd) {
    int synced = -1;
    do {
        synced = ::fdatasync(fd);
    } while (synced != 0 && errno == EINTR);
    return synced == 0;
}

bool close_file(int fd) {
    return ::close(fd) == 0;
}

void remove_file(const std::string& name) {
    ::unlink(name.c_str());
}

bool may_replace(const std::string& name) {
    struct stat standing {};
    if (::lstat(name.c_str(), &standing) != 0) {
        // Nothing there; or nothing can be known, and then the rename fails on its own.
        return errno == ENOENT;
    }
    if (S_ISLNK(standing.st_mode)) {
        return !kept_by_sticky_directory(standing, name);
    }
    // A FIFO, a device or a socket would be replaced by the rename just as a file is, but the
    // name is not a result file's: somebody made it for another purpose, and opening it in
    // place, as the program once did, would have written into it (or waited for a reader
    // forever). A directory would make the rename fail anyway.
    if (!S_ISREG(standing.st_mode)) {
        return false;
    }
    // The rename needs the right to write the directory only; a file this user could not have
    // opened for writing is kept, as it always was.
    return ::access(name.c_str(), W_OK) == 0 && !kept_by_sticky_directory(standing, name);
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool sync_directory(const std::string& name) {
    // The new name is an entry of the directory: until the directory is synced, a power cut
    // may leave the old entry, never a part of the file, whose data was synced before.
    const int directory = ::open(directory_of(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        int synced = -1;
        do {
            synced = ::fsync(directory);
        } while (synced != 0 && errno == EINTR);
        ::close(directory);
        return synced == 0;
    }
    if (errno != EACCES) {
        return false;
    }
    // A directory this user may write and search but not read (mode 0300, a drop box) opens
    // for nothing that fsync takes: an O_PATH descriptor is refused with EBADF. syncfs(2)
    // writes out the whole file system that holds it, the entry with it; it is reached
    // through the file itself, which lies on that file system.
    const int file = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const bool synced = ::syncfs(file) == 0;
    ::close(file);
    return synced;
}

}  // namespace sosu::platform
