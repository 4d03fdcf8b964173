/*
 * Gathers output in a 64 KiB buffer and hands it to a descriptor, through a transcoder if one is
 * given. Text has its line feeds replaced, then joins raw bytes in the buffer. The first failed
 * write is remembered: later bytes are dropped, and flush answers false.
 */
#include "platform/text_output.hpp"

#include <cstring>
#include <utility>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

constexpr std::size_t buffer_size = std::size_t{1} << 16;

}  // namespace

TextOutput::TextOutput(int fd, std::optional<Transcoder> transcoder)
    : fd_(fd), transcoder_(std::move(transcoder)), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {}

void TextOutput::write_text(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t line_feed = text.find('\n', at);
        if (line_feed == std::string_view::npos) {
            write_raw(text.substr(at));
            break;
        }
        write_raw(text.substr(at, line_feed - at));
        write_raw(engine::line_end);
        at = line_feed + 1;
    }
}

void TextOutput::write_raw(std::string_view bytes) {
    if (failed_) {
        return;
    }
    // With 65,000 bytes held, 600 more exceed the 536 free: the held ones go out first, which
    // keeps the order, and the 600 start the buffer anew.
    if (bytes.size() > buffer_size - used_) {
        if (!flush()) {
            return;
        }
        if (bytes.size() > buffer_size) {
            failed_ = !hand_on(bytes);
            return;
        }
    }
    std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
}

bool TextOutput::flush() {
    if (!failed_ && used_ > 0) {
        failed_ = !hand_on({buffer_.get(), used_});
    }
    // Emptied after a failure too: those bytes are not tried again.
    used_ = 0;
    return !failed_;
}

bool TextOutput::hand_on(std::string_view bytes) {
    // Converted here rather than text by text: a console shows the same bytes a file gets, and
    // the digits and line ends of the listing pass through every codeset unchanged.
    const bool handed_on =
        transcoder_ ? transcoder_->write(fd_, bytes) : write_all(fd_, bytes.data(), bytes.size());
    if (handed_on && progress_) {
        // Counted before any transcoding, so the descriptor may receive a different number.
        handed_on_ += bytes.size();
        progress_(handed_on_);
    }
    return handed_on;
}

}  // namespace sosu::platform
