/*
 * Ties a uniquely named temporary directory to an object's lifetime, and reads whole files as raw
 * bytes.
 */
#include "tests/support/scratch_directory.hpp"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace sosu::testing {

ScratchDirectory::ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "sosu-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the X's, so pattern holds the real path only after
    // this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch directory");
    }
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Errors go to ignored, as a destructor must not throw them.
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace sosu::testing
