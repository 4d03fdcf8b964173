#pragma once
// A directory of the test's own, and the bytes of a file in it: what every test that makes
// files, in-process or through the program, starts from.

#include <filesystem>
#include <string>

namespace sosu::testing {

/// A fresh directory under the system's temporary one, removed with everything in it at the end
/// of the test. Throws when none can be made, so that no test runs in a directory it did not make.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

/// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& file);

}  // namespace sosu::testing
