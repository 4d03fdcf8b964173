#pragma once
// Writing a file so that its name never holds a part of it: not after a failed write, an
// interrupt, or a power cut. Knows nothing of what is written, nor of the console.

#include <functional>
#include <string>
#include <system_error>

#include "platform/buffered_output.hpp"
#include "platform/files.hpp"

namespace sosu::platform {

/// How a durable write ended: written, or the step that failed and the system's error.
struct WriteOutcome {
    FileStep failed = FileStep::none;
    std::error_code error;

    bool written() const { return failed == FileStep::none; }
    bool operator==(const WriteOutcome&) const = default;
};

/// Has `write` write into a new file under an unpredictable name beside `name`,
/// "<name>.<ten random letters, digits, - or _>.incomplete", made there exclusively and never
/// through a link; then syncs it to the disk, renames it onto `name` and syncs the directory,
/// each step through `files`. A step interrupted by a signal (EINTR) is taken again, but for
/// the close, which a second time could close another's descriptor; a write or a draw of
/// random bytes that took only a part goes on with the rest; a drawn name that is taken is
/// drawn again, up to 100 times.
/// Whatever happens, `name` holds either what stood there before or all that `write` wrote,
/// even after a power cut; a failed step, an exception out of `write` and every signal that
/// would end the program remove the file under its own name. Nothing under `name` changes
/// unless the write is written, or its directory's sync failed after the rename (`failed` is
/// FileStep::sync_directory): the whole file is kept under the name then, since it is most
/// likely on the disk, and nothing better could take its place. What stands under `name` is
/// checked (check_name) before `write` is called, and again before the rename.
/// Memory that runs out on the way (std::bad_alloc; the listing that `write` writes takes by far
/// the most) is a failed write, FileStep::write with std::errc::not_enough_memory; any other
/// exception out of `write` reaches the caller.
/// Run time: that of `write`, and the wait for the disk to take its last few megabytes.
WriteOutcome write_durably(const std::string& name, const std::function<void(BufferedOutput&)>& write,
                           FileSystem& files);

}  // namespace sosu::platform
