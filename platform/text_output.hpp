#pragma once
// The text mode of the program's first platform: every line end "\n" reaches the device as
// CR LF (engine/line_end.hpp). Output is buffered; the caller flushes before it waits for the user.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/line_end.hpp"
#include "platform/console_encoding.hpp"

namespace sosu::platform {

/// Buffered text-mode output to a file descriptor that stays the caller's.
class TextOutput {
public:
    explicit TextOutput(int fd, std::optional<Transcoder> transcoder = std::nullopt);
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    /// Writes one of the program's Shift_JIS texts, line ends as CR LF.
    void write_text(std::string_view text);

    /// Writes bytes that are already in their final form, line ends included. Like the texts,
    /// they are converted for a console where a transcoder was given.
    void write_raw(std::string_view bytes);

    /// Hands everything buffered to the descriptor; false once any write has failed.
    bool flush();

    /// Whether a write has failed; later output is dropped.
    bool failed() const { return failed_; }

    /// Has `progress` called with the number of bytes handed to the descriptor so far, each
    /// time more have been handed on.
    void follow_progress(std::function<void(std::uint64_t handed_on)> progress) {
        progress_ = std::move(progress);
    }

private:
    /// Writes `bytes` to the descriptor, through the transcoder when there is one.
    bool hand_on(std::string_view bytes);

    int fd_;
    std::optional<Transcoder> transcoder_;
    // Not filled in advance: a short dialogue touches only the pages it writes.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
    std::uint64_t handed_on_ = 0;
    std::function<void(std::uint64_t)> progress_;
};

}  // namespace sosu::platform
