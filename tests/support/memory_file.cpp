/*
 * Keeps a file in memory behind a descriptor that the object owns and closes. Filling and reading
 * it both use explicit positions, so the descriptor's own offset belongs to whoever is handed
 * fd().
 */
#include "tests/support/memory_file.hpp"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sosu::testing {
namespace {

void require(bool holds, const char* what) {
    if (!holds) {
        throw std::system_error(errno, std::generic_category(), what);
    }
}

}  // namespace

MemoryFile::MemoryFile(std::string_view contents) : fd_(memfd_create("sosu-test", MFD_CLOEXEC)) {
    require(fd_ >= 0, "memfd_create");
    // Unlike write, pwrite leaves the offset at 0, where the first reader has to start.
    const auto written = pwrite(fd_, contents.data(), contents.size(), 0);
    require(written == static_cast<ssize_t>(contents.size()), "writing a memory file");
}

MemoryFile::~MemoryFile() {
    close(fd_);
}

std::string MemoryFile::contents() const {
    struct stat status {};
    require(fstat(fd_, &status) == 0, "fstat of a memory file");
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    // pread likewise leaves the offset alone, so looking at the contents does not disturb later
    // reads or writes through fd().
    const auto got = pread(fd_, bytes.data(), bytes.size(), 0);
    require(got == static_cast<ssize_t>(bytes.size()), "reading a memory file");
    return bytes;
}

}  // namespace sosu::testing
