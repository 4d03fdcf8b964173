#include "platform/descriptors.hpp"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cstdint>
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

/// The pieces of one call, as many as every system allows (IOV_MAX is at least 16); the rest are
/// the next call's.
struct Vectors {
    std::array<iovec, 16> vectors;
    std::size_t count = 0;
};

Vectors front_vectors(const Pieces& pieces) {
    std::array<std::string_view, 16> front;
    Vectors vectors;
    vectors.count = pieces.front(front);
    for (std::size_t i = 0; i < vectors.count; ++i) {
        vectors.vectors[i] = {const_cast<char*>(front[i].data()), front[i].size()};
    }
    return vectors;
}

#ifdef __linux__
bool whole_pages(std::span<char> pages) {
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 && !pages.empty() && reinterpret_cast<std::uintptr_t>(pages.data()) % static_cast<std::uintptr_t>(page) == 0 &&
           pages.size() % static_cast<std::size_t>(page) == 0;
}

/// Puts fresh pages in the place of `pages`, whose own stay the pipe's until its reader has
/// them: writing there again changes nothing the reader gets.
bool replace_pages(std::span<char> pages) {
    return madvise(pages.data(), pages.size(), MADV_DONTNEED) == 0 ||
           mmap(pages.data(), pages.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) !=
               MAP_FAILED;
}
#endif

}  // namespace

std::ptrdiff_t write_some(int fd, const Pieces& pieces) {
    const Vectors front = front_vectors(pieces);
    return ::writev(fd, front.vectors.data(), static_cast<int>(front.count));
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

// A pipe copies what write() gives it into pages of its own, and its reader copies it out of
// them again; vmsplice(2) hands it the writer's pages instead, and the copy into the pipe is
// gone. Those pages must then never change, even once the pipe's reader has moved them on (as
// splice(2) does to another pipe) where no writer can see it: they are replaced in the process
// after each call, and the pipe holds the only reference to the bytes given.
bool hand_over_all(int fd, Pieces pieces, std::span<char> pages) {
#ifdef __linux__
    if (whole_pages(pages)) {
        bool handed = false;
        while (!pieces.empty()) {
            const Vectors front = front_vectors(pieces);
            const ssize_t spliced = ::vmsplice(fd, front.vectors.data(), front.count, 0);
            if (spliced < 0) {
                if (worth_retrying(fd, POLLOUT)) {
                    continue;
                }
                break;  // not a pipe, or not one that takes pages: the rest is copied
            }
            handed = true;
            pieces.take(static_cast<std::size_t>(spliced));
        }
        if (handed && !replace_pages(pages)) {
            return false;
        }
    }
#else
    static_cast<void>(pages);
#endif
    return write_all(fd, pieces);
}

bool takes_pages(int fd) {
#ifdef __linux__
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
#else
    static_cast<void>(fd);
    return false;
#endif
}

}  // namespace sosu::platform
