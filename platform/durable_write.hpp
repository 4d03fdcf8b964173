#pragma once
// Writing a file so that its name never holds a part of it: not after a failed write, an
// interrupt, or a power cut. Knows nothing of what is written, nor of the console.

#include <functional>
#include <string>

#include "platform/text_output.hpp"

namespace sosu::platform {

/// Has `write` write into a new file under an unpredictable name beside `name`,
/// "<name>.<ten random letters, digits, - or _>.incomplete", made there exclusively and never
/// through a link; then syncs it to the disk, renames it onto `name` and syncs the directory.
/// Whatever happens, `name` holds either what stood there before or all that `write` wrote,
/// even after a power cut; a failed write and every signal that would end the program remove
/// the file under its own name. False, with nothing under `name` changed, when the file cannot
/// be made, written or synced, or what stands under `name` may not be replaced (may_replace),
/// which is known before `write` is called.
/// Run time: that of `write`, and the wait for the disk to take its last few megabytes.
bool write_durably(const std::string& name, const std::function<void(TextOutput&)>& write);

}  // namespace sosu::platform
