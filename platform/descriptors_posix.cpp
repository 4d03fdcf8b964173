#include "platform/descriptors.hpp"

#include <cerrno>
#include <unistd.h>

namespace sosu::platform {

Read read_some(int fd, char* bytes, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, bytes, size);
        if (got >= 0) {
            return {.count = static_cast<std::size_t>(got)};
        }
        if (errno != EINTR) {
            return {};
        }
    }
}

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace sosu::platform
