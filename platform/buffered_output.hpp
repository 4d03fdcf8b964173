#pragma once
// The program's output, buffered: the console's and the result file's. It takes bytes and
// hands them on as they are; the line ends are its writers' (the texts' CR LF the dialogue's,
// the prime lines' the formatter's). The caller flushes before it waits for the user.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/console_encoding.hpp"

namespace sosu::platform {

/// Bytes buffered, and handed on a buffer at a time (longer pieces at once, as they are given)
/// to a descriptor or to a function of the caller's.
class BufferedOutput {
public:
    /// Takes all of `pieces`, one after another, or says that it could not.
    using HandOn = std::function<bool(std::span<const std::string_view> pieces)>;
    /// Asks for the blocks of `length` bytes from `offset` of the file the output ends in to be
    /// set aside (reserve_file_blocks): only a hint.
    using Reserve = std::function<void(std::uint64_t offset, std::uint64_t length)>;
    /// The bytes held before they are handed on.
    static constexpr std::size_t buffer_size = std::size_t{1} << 16;

    /// Output to the descriptor `fd`, which stays the caller's; shown through `transcoder`
    /// when one is given (which then writes to `fd` itself).
    explicit BufferedOutput(int fd, std::optional<Transcoder> transcoder = std::nullopt);
    /// Output handed to `hand_on`. Where it ends in a regular file written from its start, such
    /// as a new file, `reserve` sets that file's blocks aside: the bytes handed on stand for the
    /// file's write position.
    explicit BufferedOutput(HandOn hand_on, Reserve reserve = nullptr);
    BufferedOutput(const BufferedOutput&) = delete;
    BufferedOutput& operator=(const BufferedOutput&) = delete;

    /// Writes `bytes` as they are.
    void write(std::string_view bytes) { write(std::span(&bytes, 1)); }

    /// Writes `pieces` as they are, one after another: handed on together, without a copy,
    /// where they do not fit in what is left of the buffer.
    void write(std::span<const std::string_view> pieces);

    /// Tells the output that the next `size` bytes it is given are one long stretch. Where it
    /// writes to a regular file, or was given `reserve`, the file system is asked for their
    /// blocks up to `reserve_ahead` bytes ahead of the writes (reserve_file_blocks), and never
    /// past the stretch: a stretch cut short leaves at most that much set aside past the file's
    /// end, one written in full nothing. Nothing for any other output.
    void expect(std::uint64_t size);
    static constexpr std::uint64_t reserve_ahead = std::uint64_t{8} << 20;

    /// Tells the output whether most of the bytes it is given are made on other cores, while
    /// cores are to spare. Where it writes to a pipe, each write then first reads its bytes into
    /// this core's cache: the system copies a write into a pipe holding the pipe's lock, which
    /// the reader waits on meanwhile, and bytes just made on another core make that copy
    /// longer. Reading them costs this core what the reader gains, which pays only with other
    /// cores to make the bytes meanwhile (bench/run's pipe rows). Nothing for any other output.
    void warm_pipe_writes(bool made_elsewhere);

    /// Hands everything buffered on; false once any of it could not be.
    bool flush();

    /// Whether bytes could not be handed on; later output is dropped.
    bool failed() const { return failed_; }

private:
    /// Hands `pieces` on, their stretch's blocks asked for ahead of them.
    bool hand_on(std::span<const std::string_view> pieces);
    /// Hands `pieces` on to the descriptor.
    bool write_to_descriptor(std::span<const std::string_view> pieces);

    /// The descriptor written to without a transcoder, else -1.
    int fd_ = -1;
    /// Whether the descriptor's writes read their bytes first (warm_pipe_writes).
    bool warm_ = false;
    /// Where the next byte handed on lands (from the descriptor's position once a stretch is
    /// expected), the end of the expected stretch, and how far its blocks are set aside; the
    /// last two 0 while no stretch is expected.
    std::uint64_t position_ = 0;
    std::uint64_t stretch_end_ = 0;
    std::uint64_t reserved_ = 0;
    std::optional<Transcoder> transcoder_;
    HandOn hand_on_;
    Reserve reserve_;
    // Not filled in advance: a short dialogue touches only the pages it writes.
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    bool failed_ = false;
};

}  // namespace sosu::platform
