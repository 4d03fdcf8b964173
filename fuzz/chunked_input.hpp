#pragma once
// Input that arrives in pieces, as from a terminal or a pipe: each read of the descriptor
// takes one piece, so that the reader's block boundaries fall where the fuzzer puts them.

#include <string_view>
#include <vector>

namespace sosu::fuzz {

class ChunkedInput {
public:
    /// A descriptor that yields `chunks` one read at a time, and then the end. Each chunk must
    /// be non-empty and shorter than the reader's block.
    explicit ChunkedInput(const std::vector<std::string_view>& chunks);
    ~ChunkedInput();
    ChunkedInput(const ChunkedInput&) = delete;
    ChunkedInput& operator=(const ChunkedInput&) = delete;

    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace sosu::fuzz
