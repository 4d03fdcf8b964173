#include "platform/interrupts.hpp"

#include <atomic>
#include <cwchar>
#include <windows.h>

#include "platform/files.hpp"

namespace sosu::platform {
namespace {

// The one piece of state the console's control handler, which runs on a thread of its own,
// may reach: the name of the file to remove, read only while `watching` is set.
wchar_t watched_name[MAX_PATH];
std::atomic<bool> watching = false;

BOOL WINAPI remove_on_interrupt(DWORD) {
    // Every event a console program gets (Ctrl-C, Ctrl-Break, the console window closed, the
    // hang-up of this platform, a log-off, a shut-down) ends it by the system's own handler.
    if (watching.load()) {
        // The file was opened to be deleted while open: it goes once the process ends.
        ::DeleteFileW(watched_name);
    }
    return FALSE;  // the next handler, the system's own, ends the program as before
}

}  // namespace

// Windows has no file size signal: a write beyond a limit simply fails.
void ignore_file_size_signal() {}

RemovalOnInterrupt::RemovalOnInterrupt(const std::string& name) {
    if (name.size() < MAX_PATH) {
        const std::wstring wide = wide_name(name);
        std::wmemcpy(watched_name, wide.c_str(), wide.size() + 1);
        watching.store(true);
    }
    ::SetConsoleCtrlHandler(remove_on_interrupt, TRUE);
}

RemovalOnInterrupt::~RemovalOnInterrupt() {
    ::SetConsoleCtrlHandler(remove_on_interrupt, FALSE);
    watching.store(false);
}

}  // namespace sosu::platform
