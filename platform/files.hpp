#pragma once
// The file system as the result file meets it. The file is made by name alone, so it lands in
// the working directory; it is written under a name of its own first and renamed onto its final
// name once complete (durable_write). One interface, so that the durable write and the file
// offer run as well on a file system of the tests' own, which makes any step fail with any
// error (ninja's DiskInterface is the model). Each step is one call of the system (two or three
// where the step needs them) and gives the system's error as it is: on POSIX errno, on Windows
// the code of GetLastError, or errno where the C runtime takes the step. Taking a step again
// after an interruption (EINTR) is the durable write's.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/pieces.hpp"

namespace sosu::platform {

/// The steps of the file system, named after its functions below; `none` for no step.
enum class FileStep {
    none,
    check_name,
    random_bytes,
    create_new_file,
    write,
    reserve_blocks,
    start_write_back,
    sync_file,
    close_file,
    replace_file,
    sync_directory,
    remove_file,
};

/// A descriptor of a new file, or -1 and the error.
struct NewFile {
    int fd = -1;
    std::error_code error;
};

/// How many bytes one call took, at least one, or its error.
struct Transfer {
    std::size_t count = 0;
    std::error_code error;
};

class FileSystem {
public:
    FileSystem() = default;
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;
    virtual ~FileSystem() = default;

    /// Nothing when a finished file may be renamed onto `name`: nothing stands there, or a
    /// link (replaced, never followed), or a regular file this user may write. Else why not:
    /// std::errc::file_exists for a directory, a FIFO, a device or a socket;
    /// std::errc::permission_denied for a file this user may not write;
    /// std::errc::operation_not_permitted for a link or file of another user in a directory
    /// where only its owner may replace it (sticky, as /tmp is); the system's error when it
    /// cannot tell.
    virtual std::error_code check_name(const std::string& name) = 0;

    /// Fills the start of `bytes` from the system's source of unpredictable numbers.
    virtual Transfer random_bytes(std::span<unsigned char> bytes) = 0;

    /// Creates `name` for writing, only where nothing stands under that name: a link is not
    /// followed, and an existing file is not opened (std::errc::file_exists).
    virtual NewFile create_new_file(const std::string& name) = 0;

    /// Writes the start of `pieces` into the file, from as many of them as one call takes.
    virtual Transfer write(int fd, const Pieces& pieces) = 0;

    /// Sets the blocks of `length` bytes from `offset` of the file aside, its size and bytes
    /// left as they are (reserve_file_blocks): a file system that allocates blocks as bytes come
    /// writes into blocks set aside in less time. Only a hint: where the system cannot, or has
    /// no room, the writes meet any error themselves.
    virtual void reserve_blocks(int fd, std::uint64_t offset, std::uint64_t length) = 0;
    /// Lets the system begin writing `length` bytes from `offset` of the file to its disk,
    /// without waiting for them, so that a later sync_file waits only for what came after. Only
    /// a hint: where the system cannot be asked, or fails, the final sync shows it.
    virtual void start_write_back(int fd, std::uint64_t offset, std::uint64_t length) = 0;

    /// Waits until the file's data (and its size) are on the disk.
    virtual std::error_code sync_file(int fd) = 0;

    /// Closes a descriptor from create_new_file. An error reports the data lost; the
    /// descriptor is closed all the same, and is never to be closed again.
    virtual std::error_code close_file(int fd) = 0;

    /// Renames `from` onto `to`, replacing what check_name allows in one step: `to` is at every
    /// moment either what stood there before or the whole of `from`. On Windows the move is
    /// written through to the disk before it returns.
    virtual std::error_code replace_file(const std::string& from, const std::string& to) = 0;

    /// Puts the directory entry of `name`, such as one that replace_file made, on the disk, so
    /// that it outlives a power cut: the directory is synced (on Windows the move did it
    /// already). An error when the system reports the entry lost, or the directory cannot be
    /// opened to be synced.
    virtual std::error_code sync_directory(const std::string& name) = 0;

    /// Removes `name`, such as a file whose writing failed; nothing is to be done when it fails.
    virtual void remove_file(const std::string& name) = 0;
};

/// The system's file system.
FileSystem& system_files();

/// The program's file names, which are ASCII, in UTF-16: each char a unit of the same value.
/// Defined on Windows only, whose file functions and console handler take such names.
std::wstring wide_name(const std::string& name);

}  // namespace sosu::platform
