#include "platform/console_encoding.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <windows.h>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

constexpr UINT source_code_page = 932;

/// WriteConsoleW takes a bounded buffer; larger pieces go in several calls.
constexpr std::size_t largest_console_write = std::size_t{1} << 14;

/// How much of `bytes` is whole characters of code page 932; the rest is a lead byte whose
/// second byte has not come yet.
std::size_t whole_characters(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const bool lead = IsDBCSLeadByteEx(source_code_page, static_cast<BYTE>(bytes[at])) != 0;
        const std::size_t length = lead ? 2 : 1;
        if (at + length > bytes.size()) {
            break;
        }
        at += length;
    }
    return at;
}

bool write_console(HANDLE console, const std::wstring& text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto size = static_cast<DWORD>(std::min(text.size() - at, largest_console_write));
        DWORD written = 0;
        if (WriteConsoleW(console, text.data() + at, size, &written, nullptr) == 0 || written == 0) {
            return false;
        }
        at += written;
    }
    return true;
}

}  // namespace

void Transcoder::Closer::operator()(void*) const {}

// The console shows UTF-16 in whatever code page it was left in: its code page is never
// changed, since a change would outlive the program and garble the programs run after it.
bool Transcoder::write(std::string_view bytes) {
    std::string text = std::move(held_);
    held_.clear();
    text.append(bytes);
    const std::size_t whole = whole_characters(text);
    held_.assign(text, whole);
    if (whole == 0) {
        return true;
    }
    const int size = static_cast<int>(whole);
    const int wide_size = MultiByteToWideChar(source_code_page, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
    if (wide_size <= 0 ||
        MultiByteToWideChar(source_code_page, 0, text.data(), size, wide.data(), wide_size) != wide_size) {
        return false;
    }
    return write_console(static_cast<HANDLE>(target_.get()), wide);
}

std::optional<Transcoder> console_transcoder(int fd) {
    if (void* console = windows_console(fd)) {
        return Transcoder(console);
    }
    return std::nullopt;
}

}  // namespace sosu::platform
