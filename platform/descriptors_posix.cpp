#include "platform/descriptors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <array>
#include <string_view>

namespace sosu::platform {
namespace {

/// Whether a call that failed with the current errno is worth making again: it was interrupted,
/// or `fd` is non-blocking and not ready, in which case this waits until it is. The parent that
/// left the descriptor non-blocking shares it with us: its flags stay as they are.
bool worth_retrying(int fd, short ready_for) {
    if (errno == EINTR) {
        return true;
    }
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
        return false;
    }
    pollfd ready{.fd = fd, .events = ready_for, .revents = 0};
    while (poll(&ready, 1, -1) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    // An end or an error shows in the next call itself: a read gives 0, a write its error.
    return true;
}

}  // namespace

std::ptrdiff_t write_some(int fd, const Pieces& pieces) {
    // Every system allows at least 16 pieces a call (IOV_MAX); the rest are the next call's.
    std::array<std::string_view, 16> front;
    std::array<iovec, front.size()> vectors;
    const std::size_t count = pieces.front(front);
    for (std::size_t i = 0; i < count; ++i) {
        vectors[i] = {const_cast<char*>(front[i].data()), front[i].size()};
    }
    return ::writev(fd, vectors.data(), static_cast<int>(count));
}

Read read_some(int fd, char* bytes, std::size_t size) {
    for (;;) {
        ssize_t got = ::read(fd, bytes, size);
        if (got >= 0) {
            return {.count = static_cast<std::size_t>(got)};
        }
        if (!worth_retrying(fd, POLLIN)) {
            return {};
        }
    }
}

bool write_all(int fd, Pieces pieces) {
    while (!pieces.empty()) {
        const std::ptrdiff_t written = write_some(fd, pieces);
        if (written < 0) {
            if (worth_retrying(fd, POLLOUT)) {
                continue;
            }
            return false;
        }
        pieces.take(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::uint64_t> file_write_position(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    const off_t position = flags >= 0 && (flags & O_APPEND) != 0 ? status.st_size : ::lseek(fd, 0, SEEK_CUR);
    if (flags < 0 || position < 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(position);
}

bool is_pipe(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

void reserve_file_blocks(int fd, std::uint64_t offset, std::uint64_t length) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    // tmpfs makes a page when it is set aside, under the same lock as its writes, so that
    // setting pages aside ahead of the writes only adds the calls (bench/run's result rows).
    if (struct statfs system {}; ::fstatfs(fd, &system) == 0 && system.f_type == TMPFS_MAGIC) {
        return;
    }
    // The size stays: should the writes stop short, the file ends where they did.
    (void)::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length));
#else
    (void)fd, (void)offset, (void)length;
#endif
}

}  // namespace sosu::platform
