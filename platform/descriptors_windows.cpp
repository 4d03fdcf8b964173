#include "platform/descriptors.hpp"

#include <algorithm>
#include <climits>
#include <io.h>
#include <string>
#include <windows.h>

namespace sosu::platform {
namespace {

/// The C runtime counts in unsigned int and answers in int: one call moves at most this much.
constexpr std::size_t largest_call = std::size_t{1} << 30;

/// ReadConsoleW takes a bounded buffer; a longer line comes in several reads.
constexpr std::size_t largest_console_read = std::size_t{1} << 12;

constexpr wchar_t ctrl_z = 0x1A;

unsigned int call_size(std::size_t size) {
    return static_cast<unsigned int>(std::min(size, largest_call));
}

/// A line typed at the console, as the C runtime's text mode would give its bytes: CR LF as
/// LF, and the input ended by Ctrl-Z. The characters are read as UTF-16 and made Shift_JIS
/// here, never by the console: the console's own conversion into a code page such as 437 maps
/// a full-width digit onto the ASCII one, and the number reading would take "１０" for 10. Here
/// a character that code page 932 lacks becomes "?", and a full-width digit stays the two bytes
/// that no number starts with.
Read read_console(HANDLE console, char* bytes, std::size_t size) {
    // Every UTF-16 unit becomes at most two bytes of code page 932.
    std::wstring line(std::min(size / 2, largest_console_read), L'\0');
    DWORD got = 0;
    if (line.empty() ||
        ReadConsoleW(console, line.data(), static_cast<DWORD>(line.size()), &got, nullptr) == 0) {
        return {};
    }
    line.resize(got);
    Read read;
    if (const std::size_t end = line.find(ctrl_z); end != std::wstring::npos) {
        line.resize(end);
        read.last = true;
    }
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, L"\r\n") == 0) {
        line.erase(line.size() - 2, 1);
    }
    if (line.empty()) {
        return read;
    }
    const int converted = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, line.data(),
                                              static_cast<int>(line.size()), bytes,
                                              static_cast<int>(size), "?", nullptr);
    read.count = converted > 0 ? static_cast<std::size_t>(converted) : 0;
    read.last = read.last || converted <= 0;
    return read;
}

}  // namespace

void* windows_console(int fd) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0) {
        return nullptr;
    }
    return handle;
}

Read read_some(int fd, char* bytes, std::size_t size) {
    if (HANDLE console = windows_console(fd)) {
        return read_console(console, bytes, size);
    }
    const int got = ::_read(fd, bytes, call_size(size));
    return {.count = got > 0 ? static_cast<std::size_t>(got) : 0};
}

// The C runtime writes one buffer a call: a piece at a time.
std::ptrdiff_t write_some(int fd, const Pieces& pieces) {
    const std::string_view piece = pieces.first();
    return ::_write(fd, piece.data(), call_size(piece.size()));
}

bool write_all(int fd, Pieces pieces) {
    while (!pieces.empty()) {
        const std::ptrdiff_t written = write_some(fd, pieces);
        if (written <= 0) {
            return false;
        }
        pieces.take(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<std::uint64_t> file_write_position(int) {
    return std::nullopt;
}

bool is_pipe(int) {
    return false;
}

void reserve_file_blocks(int, std::uint64_t, std::uint64_t) {}

}  // namespace sosu::platform
