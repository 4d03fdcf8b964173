#include "platform/descriptors.hpp"

#include <algorithm>
#include <climits>
#include <io.h>

namespace sosu::platform {
namespace {

/// The C runtime counts in unsigned int and answers in int: one call moves at most this much.
constexpr std::size_t largest_call = std::size_t{1} << 30;

unsigned int call_size(std::size_t size) {
    return static_cast<unsigned int>(std::min(size, largest_call));
}

}  // namespace

std::size_t read_some(int fd, char* bytes, std::size_t size) {
    const int got = ::_read(fd, bytes, call_size(size));
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

bool write_all(int fd, const char* bytes, std::size_t size) {
    while (size > 0) {
        const int written = ::_write(fd, bytes, call_size(size));
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace sosu::platform
