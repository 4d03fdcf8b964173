#pragma once
// An in-memory file for the fuzz targets: the program reads and writes descriptors, and this
// gives it one without touching the disk.

#include <string>
#include <string_view>

namespace sosu::fuzz {

class MemoryFile {
public:
    /// A file holding `contents`, to be read from its start.
    explicit MemoryFile(std::string_view contents = {});
    ~MemoryFile();
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    int fd() const { return fd_; }

    /// Everything the file holds now.
    std::string contents() const;

private:
    int fd_;
};

/// Stops the fuzz target with `what` when `holds` is false: libFuzzer keeps the input.
void require(bool holds, const char* what);

}  // namespace sosu::fuzz
