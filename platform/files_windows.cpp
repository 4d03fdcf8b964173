// rand_s, msvcrt's unpredictable numbers, is declared only on request, before any header.
#define _CRT_RAND_S
#include "platform/files.hpp"

#include <stdlib.h>

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

/// The error of the system's function that just failed.
std::error_code last_error() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

/// The error of the C runtime's function that just failed.
std::error_code runtime_error() {
    return {errno, std::generic_category()};
}

class SystemFiles final : public FileSystem {
public:
    std::error_code check_name(const std::string& name) override {
        const DWORD attributes = ::GetFileAttributesW(wide_name(name).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const std::error_code error = last_error();
            return error.value() == ERROR_FILE_NOT_FOUND ? std::error_code() : error;
        }
        if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
            return {};  // a link: the move replaces the link itself
        }
        // A directory is not a file to replace, and a read-only file could not have been
        // opened for writing either.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return std::make_error_code(std::errc::file_exists);
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return std::make_error_code(std::errc::permission_denied);
        }
        return {};
    }

    Transfer random_bytes(std::span<unsigned char> bytes) override {
        for (unsigned char& byte : bytes) {
            unsigned int number = 0;
            if (const errno_t error = ::rand_s(&number); error != 0) {
                return {0, {error, std::generic_category()}};
            }
            byte = static_cast<unsigned char>(number);
        }
        return {bytes.size(), {}};
    }

    NewFile create_new_file(const std::string& name) override {
        // CREATE_NEW neither opens an existing file nor follows a link to one. Sharing the
        // right to delete lets the console's control handler remove the file while it is still
        // open. The handle is not inherited by other processes.
        HANDLE file = ::CreateFileW(wide_name(name).c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                return {-1, std::make_error_code(std::errc::file_exists)};
            }
            return {-1, {static_cast<int>(error), std::system_category()}};
        }
        // Binary mode: the listing's line ends are CR LF already, and text mode would add a CR.
        const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            const std::error_code error = runtime_error();
            ::CloseHandle(file);
            ::DeleteFileW(wide_name(name).c_str());
            return {-1, error};
        }
        return {fd, {}};
    }

    Transfer write(int fd, const Pieces& pieces) override {
        // The first piece whole, as standard output is written (Windows has no EINTR to take a
        // step again after): the C runtime's calls each take one buffer, at most what its int
        // can answer.
        const std::string_view piece = pieces.first();
        if (!write_all(fd, piece.data(), piece.size())) {
            return {0, runtime_error()};
        }
        return {piece.size(), {}};
    }

    // Nothing set aside, as for the console's file (reserve_file_blocks).
    void reserve_blocks(int, std::uint64_t, std::uint64_t) override {}

    // Windows has no way to start the write-back of a part of a file: the final flush writes all.
    void start_write_back(int, std::uint64_t, std::uint64_t) override {}

    std::error_code sync_file(int fd) override {
        if (::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(fd))) == 0) {
            return last_error();
        }
        return {};
    }

    std::error_code close_file(int fd) override {
        return ::_close(fd) == 0 ? std::error_code() : runtime_error();
    }

    std::error_code replace_file(const std::string& from, const std::string& to) override {
        // Write-through: the move returns once the new name is on the disk.
        if (::MoveFileExW(wide_name(from).c_str(), wide_name(to).c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
            return last_error();
        }
        return {};
    }

    std::error_code sync_directory(const std::string&) override {
        return {};  // the move was written through, its new name with it
    }

    void remove_file(const std::string& name) override { ::DeleteFileW(wide_name(name).c_str()); }
};

}  // namespace

std::wstring wide_name(const std::string& name) {
    return std::wstring(name.begin(), name.end());
}

FileSystem& system_files() {
    // It holds nothing: one for the whole program.
    static SystemFiles files;
    return files;
}

}  // namespace sosu::platform
