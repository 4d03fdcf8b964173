#include "platform/buffered_output.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

/// The bytes a cache holds together, on every processor the program is built for.
constexpr std::size_t cache_line_bytes = 64;

/// Reads a byte of each cache line of `pieces`, which brings them into this core's cache.
void warm(std::span<const std::string_view> pieces) {
    for (std::string_view piece : pieces) {
        for (std::size_t at = 0; at < piece.size(); at += cache_line_bytes) {
            (void)*static_cast<const volatile char*>(piece.data() + at);
        }
    }
}

}  // namespace

BufferedOutput::BufferedOutput(int fd, std::optional<Transcoder> transcoder)
    : transcoder_(std::move(transcoder)), buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {
    // Converted here rather than text by text: a console shows the same bytes a file gets, and
    // the digits and line ends of the listing pass through every codeset unchanged.
    if (transcoder_) {
        hand_on_ = [this](std::span<const std::string_view> pieces) {
            return std::all_of(pieces.begin(), pieces.end(), [this](std::string_view piece) { return transcoder_->write(piece); });
        };
    } else {
        fd_ = fd;
        hand_on_ = [this](std::span<const std::string_view> pieces) { return write_to_descriptor(pieces); };
        reserve_ = [fd](std::uint64_t offset, std::uint64_t length) { reserve_file_blocks(fd, offset, length); };
    }
}

BufferedOutput::BufferedOutput(HandOn hand_on, Reserve reserve)
    : hand_on_(std::move(hand_on)), reserve_(std::move(reserve)),
      buffer_(std::make_unique_for_overwrite<char[]>(buffer_size)) {}

void BufferedOutput::write(std::span<const std::string_view> pieces) {
    if (failed_) {
        return;
    }
    std::size_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    if (size > buffer_size - used_) {
        if (!flush()) {
            return;
        }
        if (size > buffer_size) {
            failed_ = !hand_on(pieces);
            return;
        }
    }
    for (std::string_view piece : pieces) {
        if (!piece.empty()) {
            std::memcpy(buffer_.get() + used_, piece.data(), piece.size());
            used_ += piece.size();
        }
    }
}

void BufferedOutput::expect(std::uint64_t size) {
    if (!reserve_) {
        return;
    }
    if (fd_ >= 0) {
        // Its file may hold bytes from before this output, or be open to append to.
        const std::optional<std::uint64_t> position = file_write_position(fd_);
        if (!position) {
            return;
        }
        position_ = *position;
    }
    reserved_ = position_ + used_;
    stretch_end_ = reserved_ + size;
}

void BufferedOutput::warm_pipe_writes(bool made_elsewhere) {
    warm_ = made_elsewhere && fd_ >= 0 && is_pipe(fd_);
}

bool BufferedOutput::hand_on(std::span<const std::string_view> pieces) {
    std::uint64_t size = 0;
    for (std::string_view piece : pieces) {
        size += piece.size();
    }
    // Asked for half the reach at a time at least, or else the stretch's last part: a long
    // write asks once in a few mebibytes.
    const std::uint64_t reach = std::min(stretch_end_, position_ + size + reserve_ahead);
    if (reach > reserved_ && (reach - reserved_ >= reserve_ahead / 2 || reach == stretch_end_)) {
        reserve_(reserved_, reach - reserved_);
        reserved_ = reach;
    }
    position_ += size;
    return hand_on_(pieces);
}

bool BufferedOutput::write_to_descriptor(std::span<const std::string_view> pieces) {
    if (warm_) {
        warm(pieces);
    }
    return write_all(fd_, Pieces(pieces));
}

bool BufferedOutput::flush() {
    if (!failed_ && used_ > 0) {
        const std::string_view held(buffer_.get(), used_);
        failed_ = !hand_on(std::span(&held, 1));
    }
    used_ = 0;
    return !failed_;
}

}  // namespace sosu::platform
