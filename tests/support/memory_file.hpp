#pragma once
// An in-memory file for the tests and the fuzz targets: the program reads and writes
// descriptors, and this gives it one without touching the disk.

#include <string>
#include <string_view>

namespace sosu::testing {

class MemoryFile {
public:
    /// A file holding `contents`, to be read from its start. Throws std::system_error when the
    /// system makes none.
    explicit MemoryFile(std::string_view contents = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    /// Everything the file holds now, wherever its offset stands.
    std::string contents() const;

private:
    int fd_;
};

}  // namespace sosu::testing
