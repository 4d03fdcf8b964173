#include "dialogue/input_buffer.hpp"

#include <cerrno>
#include <unistd.h>

namespace sosu::dialogue {

bool InputBuffer::refill() {
    // A read error ends the input as surely as its end does: nothing more will come.
    while (!ended_) {
        ssize_t got = ::read(fd_, block_.data(), block_.size());
        if (got > 0) {
            position_ = 0;
            filled_ = static_cast<std::size_t>(got);
            return true;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        ended_ = true;
    }
    return false;
}

}  // namespace sosu::dialogue
