#pragma once
// The result file is made by name alone, so it lands in the working directory. It is written
// under a name of its own first and renamed onto its final name once complete. durable_write
// takes these steps through its FileSteps, which its tests make fail one by one.

#include <cstdint>
#include <span>
#include <string>

namespace sosu::platform {

/// A descriptor of a new file, or -1; `name_taken` when the name was in use already.
struct NewFile {
    int fd = -1;
    bool name_taken = false;
};

/// Creates `name` for writing, only where nothing stands under that name: a link is not
/// followed, and an existing file is not opened.
NewFile create_new_file(const std::string& name);

/// Fills `bytes` from the system's source of unpredictable numbers; false when it has none.
bool random_bytes(std::span<unsigned char> bytes);

/// Lets the system begin writing `length` bytes from `offset` of the file to its disk, without
/// waiting for them, so that a later sync_file waits only for what came after. Where the
/// system cannot be asked, nothing happens.
void start_write_back(int fd, std::uint64_t offset, std::uint64_t length);

/// Waits until the file's data (and its size) are on the disk; false when the system reports
/// them lost.
bool sync_file(int fd);

/// Closes a descriptor from create_new_file; false when the system reports the data lost.
bool close_file(int fd);

/// Removes `name`, such as a file whose writing failed.
void remove_file(const std::string& name);

/// Whether a finished file may be renamed onto `name`: true when nothing stands there, or a
/// link (replaced, never followed), or a regular file this user may write; false for a
/// directory, a FIFO, a device, a socket, a file this user may not write, and a link or file
/// of another user in a directory where only its owner may replace it (sticky, as /tmp is).
bool may_replace(const std::string& name);

/// Renames `from` onto `to`, replacing what may_replace allows in one step: `to` is at every
/// moment either what stood there before or the whole of `from`. On Windows the move is written
/// through to the disk before it returns.
bool replace_file(const std::string& from, const std::string& to);

/// Puts the directory entry of `name`, such as one that replace_file made, on the disk, so that
/// it outlives a power cut: the directory is synced (on Windows the move did it already). False
/// when the system reports the entry lost, or the directory cannot be opened to be synced.
bool sync_directory(const std::string& name);

}  // namespace sosu::platform
