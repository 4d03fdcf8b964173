#include "platform/files.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sosu::platform {

NewFile create_new_file(const std::string& name) {
    int fd = -1;
    do {
        // 0666 before the umask, as any file a user makes.
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return {fd, fd < 0 && errno == EEXIST};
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
        return true;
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
    return ::access(name.c_str(), W_OK) == 0;
}

bool replace_file(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

unsigned long process_number() {
    return static_cast<unsigned long>(::getpid());
}

}  // namespace sosu::platform
