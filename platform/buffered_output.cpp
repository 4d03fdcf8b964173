#include "platform/buffered_output.hpp"

#include <cstring>
#include <utility>

#include "platform/descriptors.hpp"

namespace sosu::platform {

BufferedOutput::BufferedOutput(int fd, std::optional<Transcoder> transcoder)
    : transcoder_(std::move(transcoder)), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {
    // Converted here rather than text by text: a console shows the same bytes a file gets, and
    // the digits and line ends of the listing pass through every codeset unchanged.
    if (transcoder_) {
        hand_on_ = [this](std::string_view bytes) { return transcoder_->write(bytes); };
    } else {
        hand_on_ = [fd](std::string_view bytes) { return write_all(fd, bytes.data(), bytes.size()); };
    }
}

BufferedOutput::BufferedOutput(HandOn hand_on)
    : hand_on_(std::move(hand_on)), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {}

void BufferedOutput::write(std::string_view bytes) {
    if (failed_) {
        return;
    }
    if (bytes.size() > buffer_size - used_) {
        if (!flush()) {
            return;
        }
        if (bytes.size() > buffer_size) {
            failed_ = !hand_on_(bytes);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

bool BufferedOutput::flush() {
    if (!failed_ && used_ > 0) {
        failed_ = !hand_on_({buffer_.get(), used_});
    }
    used_ = 0;
    return !failed_;
}

}  // namespace sosu::platform
