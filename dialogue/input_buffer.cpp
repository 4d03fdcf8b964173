#include "dialogue/input_buffer.hpp"

#include "platform/descriptors.hpp"

namespace sosu::dialogue {

bool InputBuffer::refill() {
    // A read error ends the input as surely as its end does: nothing more will come. Nor
    // does anything after a read that was the last (Ctrl-Z on a Windows console).
    if (!ended_ && !last_read_) {
        const platform::Read got = platform::read_some(fd_, block_.get(), block_size);
        filled_ = got.count;
        position_ = 0;
        ended_ = filled_ == 0;
        last_read_ = got.last;
    } else {
        ended_ = true;
    }
    return !ended_;
}

}  // namespace sosu::dialogue
