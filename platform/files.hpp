#pragma once
// The result file is made by name alone, so it lands in the working directory. It is written
// under a name of its own first and renamed onto its final name once complete.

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

/// Closes a descriptor from create_new_file; false when the system reports the data lost.
bool close_file(int fd);

/// Removes `name`, such as a file whose writing failed.
void remove_file(const std::string& name);

/// Whether a finished file may be renamed onto `name`: true when nothing stands there, or a
/// link (replaced, never followed), or a regular file this user may write; false for a
/// directory, a FIFO, a device, a socket, or a file this user may not write.
bool may_replace(const std::string& name);

/// Renames `from` onto `to`, replacing what may_replace allows in one step: `to` is at every
/// moment either what stood there before or the whole of `from`.
bool replace_file(const std::string& from, const std::string& to);

/// A number of this process, unique among the processes running at the same time.
unsigned long process_number();

}  // namespace sosu::platform
