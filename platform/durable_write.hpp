#pragma once
// Writing a file so that its name never holds a part of it: not after a failed write, an
// interrupt, or a power cut. Knows nothing of what is written, nor of the console.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/files.hpp"
#include "platform/buffered_output.hpp"

namespace sosu::platform {

/// The system's side of a durable write, one step each (files.hpp says what each does), so
/// that every step and each of its failures can be tried without a disk that fails.
struct FileSteps {
    std::function<bool(const std::string& name)> may_replace;
    std::function<bool(std::span<unsigned char> bytes)> random_bytes;
    std::function<NewFile(const std::string& name)> create_new_file;
    std::function<void(int fd, std::uint64_t offset, std::uint64_t length)> start_write_back;
    std::function<bool(int fd)> sync_file;
    std::function<bool(int fd)> close_file;
    std::function<bool(const std::string& from, const std::string& to)> replace_file;
    std::function<bool(const std::string& name)> sync_directory;
    std::function<void(const std::string& name)> remove_file;
};

/// The steps as the system takes them: the functions of files.hpp.
FileSteps system_file_steps();

/// How a durable write ended: written, or the step that failed. The user sees one notice for
/// all of them; the steps are told apart for the tests and whoever looks into a failure.
enum class WriteOutcome {
    written,
    name_kept,            ///< what stands under the name may not be replaced: seen before the write
    no_random_name,       ///< the system gave no random numbers for the temporary name
    not_created,          ///< the temporary file could not be made, or every name drawn was taken
    write_failed,         ///< a write into the temporary file failed
    sync_failed,          ///< the system reported the file's data lost at the sync
    close_failed,         ///< ... or at the close
    name_kept_at_rename,  ///< the name came to hold what may not be replaced while the file was written
    rename_failed,
    /// The whole file stands under the name, but the system reported its directory entry lost
    /// at the directory's sync, or the directory could not be opened for it: a power cut may
    /// still take the name back to what stood there before. The file is kept, since it is most
    /// likely on the disk, and nothing better could take its place.
    directory_sync_failed,
};

/// Has `write` write into a new file under an unpredictable name beside `name`,
/// "<name>.<ten random letters, digits, - or _>.incomplete", made there exclusively and never
/// through a link; then syncs it to the disk, renames it onto `name` and syncs the directory.
/// Whatever happens, `name` holds either what stood there before or all that `write` wrote,
/// even after a power cut; a failed step, an exception out of `write` and every signal that
/// would end the program remove the file under its own name. Nothing under `name` changes
/// unless the outcome is `written`, or `directory_sync_failed` after the rename; what stands
/// under `name` is looked at (may_replace) before `write` is called, and again before the
/// rename.
/// Run time: that of `write`, and the wait for the disk to take its last few megabytes.
WriteOutcome write_durably(const std::string& name, const std::function<void(BufferedOutput&)>& write,
                           const FileSteps& steps = system_file_steps());

}  // namespace sosu::platform
