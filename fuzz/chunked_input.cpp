#include "fuzz/chunked_input.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include "fuzz/require.hpp"

namespace sosu::fuzz {

ChunkedInput::ChunkedInput(const std::vector<std::string_view>& chunks) {
    // A sequenced-packet socket keeps the chunks apart: a read takes one whole record.
    int ends[2];
    require(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0, "socketpair");
    for (std::string_view chunk : chunks) {
        require(!chunk.empty(), "an empty chunk would read as the end");
        const auto written = write(ends[1], chunk.data(), chunk.size());
        require(written == static_cast<ssize_t>(chunk.size()), "writing a chunk");
    }
    close(ends[1]);
    fd_ = ends[0];
}

ChunkedInput::~ChunkedInput() {
    close(fd_);
}

}  // namespace sosu::fuzz
