// rand_s, msvcrt's unpredictable numbers, is declared only on request, before any header.
#define _CRT_RAND_S
#include "platform/files.hpp"

#include <stdlib.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace sosu::platform {
namespace {

// The program's file names are ASCII: each char is a UTF-16 unit of the same value.
std::wstring wide(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

}  // namespace

NewFile create_new_file(const std::string& name) {
    // CREATE_NEW neither opens an existing file nor follows a link to one. Sharing the right
    // to delete lets the console's control handler remove the file while it is still open.
    // The handle is not inherited by other processes.
    HANDLE file = ::CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return {-1, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS};
    }
    // Binary mode: the listing's line ends are CR LF already, and text mode would add a CR.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        ::CloseHandle(file);
        ::DeleteFileW(wide(name).c_str());
    }
    return {fd, false};
}

bool random_bytes(std::span<unsigned char> bytes) {
    for (unsigned char& byte : bytes) {
        unsigned int number = 0;
        if (::rand_s(&number) != 0) {
            return false;
        }
        byte = static_cast<unsigned char>(number);
    }
    return true;
}

// Windows has no way to start the write-back of a part of a file: the final flush writes all.
void start_write_back(int, std::uint64_t, std::uint64_t) {}

bool sync_file(int fd) {
    return ::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) != 0;
}

bool close_file(int fd) {
    return ::_close(fd) == 0;
}

void remove_file(const std::string& name) {
    ::DeleteFileW(wide(name).c_str());
}

bool may_replace(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesW(wide(name).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return true;  // a link: the move replaces the link itself
    }
    // A directory is not a file to replace, and a read-only file could not have been opened
    // for writing either.
    return (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) == 0;
}

bool replace_file(const std::string& from, const std::string& to) {
    // Write-through: the move returns once the new name is on the disk.
    return ::MoveFileExW(wide(from).c_str(), wide(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool sync_directory(const std::string&) {
    return true;  // the move was written through, its new name with it
}

}  // namespace sosu::platform
