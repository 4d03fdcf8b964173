#pragma once
// Reading and writing the program's standard input and output (and on Windows the result
// file's writes too). Every byte goes through unchanged: the writers make the CR LF line ends,
// the dialogue those of the texts and line_formatter those of the prime lines. (On Windows the
// C runtime's mode of a descriptor still applies: standard_streams and files set it; and a
// console is read as UTF-16, made Shift_JIS the way text mode would give it.)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/pieces.hpp"

namespace sosu::platform {

/// What one read gave.
struct Read {
    std::size_t count = 0;  ///< bytes read; 0 at the end of the input or on a lasting error
    bool last = false;      ///< the input ends after these bytes (Ctrl-Z on a Windows console)
};

/// Reads what is there, up to `size` bytes, waiting for at least one. On a Windows console
/// `size` must hold at least two bytes.
Read read_some(int fd, char* bytes, std::size_t size);

/// One write of as much of `pieces` as the system takes at once (on Windows, of their first
/// piece): how many bytes it took, or -1 with errno set.
std::ptrdiff_t write_some(int fd, const Pieces& pieces);

/// Writes all of `pieces`, one after another, as few calls as the system allows, resuming
/// after interruptions and partial writes; false on an error.
bool write_all(int fd, Pieces pieces);

/// Writes all of `bytes`, as write_all of one piece.
inline bool write_all(int fd, const char* bytes, std::size_t size) {
    const std::string_view piece(bytes, size);
    return write_all(fd, Pieces(std::span(&piece, 1)));
}

/// Where the next write to `fd` lands when `fd` is a regular file: its offset, or its end when it
/// appends. Nothing for a pipe, a console or a device, and on Windows.
std::optional<std::uint64_t> file_write_position(int fd);

/// Whether `fd` is a pipe (or a FIFO). Never on Windows.
bool is_pipe(int fd);

/// Asks the file system to set aside the blocks of `length` bytes from `offset` of the regular
/// file `fd`, leaving its size and its bytes as they are. A file system that allocates blocks as
/// bytes come (ext4's delayed allocation) writes a long stretch into blocks set aside at once in
/// far less time a byte: bench/run's file row. A system that cannot, or has no room, is left as
/// it is, and the writes meet any error themselves. Nothing on tmpfs, where it costs more than
/// it gains, and on Windows.
void reserve_file_blocks(int fd, std::uint64_t offset, std::uint64_t length);

/// The Windows console behind `fd` (its HANDLE), or nothing when `fd` is not a console. Told by
/// the console's mode: GetFileType would take NUL, a character device, for one. Defined on
/// Windows only, where the console is read (here) and written (console_encoding) around the
/// C runtime.
void* windows_console(int fd);

}  // namespace sosu::platform
