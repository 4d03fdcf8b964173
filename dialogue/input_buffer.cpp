#include "dialogue/input_buffer.hpp"

#include "platform/descriptors.hpp"

namespace sosu::dialogue {

bool InputBuffer::refill() {
    // A read error ends the input as surely as its end does: nothing more will come.
    if (!ended_) {
        filled_ = platform::read_some(fd_, block_.data(), block_.size());
        position_ = 0;
        ended_ = filled_ == 0;
    }
    return !ended_;
}

}  // namespace sosu::dialogue
