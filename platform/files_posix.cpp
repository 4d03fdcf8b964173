#include "platform/files.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace sosu::platform {

int create_file(const std::string& name) {
    int fd = -1;
    do {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool close_file(int fd) {
    return ::close(fd) == 0;
}

void remove_file(const std::string& name) {
    ::unlink(name.c_str());
}

}  // namespace sosu::platform
