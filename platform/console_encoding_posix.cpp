#include "platform/console_encoding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

namespace sosu::platform {
namespace {

constexpr const char* source_codeset = "CP932";

/// The codeset name in capitals without punctuation, so that "Shift_JIS" matches "SHIFT-JIS".
std::string squeezed(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
    }
    return out;
}

bool names_shift_jis(std::string_view codeset) {
    constexpr std::array names{"SHIFTJIS", "SJIS", "CP932", "MS932", "WINDOWS31J"};
    return std::find(names.begin(), names.end(), squeezed(codeset)) != names.end();
}

bool names_ascii(std::string_view codeset) {
    constexpr std::array names{"ANSIX341968", "ASCII", "USASCII", "646"};
    return std::find(names.begin(), names.end(), squeezed(codeset)) != names.end();
}

/// The codeset of the user's character-type locale, asked without changing the program's own
/// locale; the C locale's when the user's cannot be loaded.
std::string user_codeset() {
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) {
        return "ANSI_X3.4-1968";
    }
    std::string codeset = nl_langinfo_l(CODESET, user);
    freelocale(user);
    return codeset;
}

}  // namespace

void Transcoder::Closer::operator()(void* descriptor) const {
    iconv_close(static_cast<iconv_t>(descriptor));
}

std::optional<Transcoder> Transcoder::into(const std::string& codeset) {
    iconv_t descriptor = iconv_open(codeset.c_str(), source_codeset);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    return Transcoder(descriptor);
}

std::string Transcoder::convert(std::string_view text) {
    auto descriptor = static_cast<iconv_t>(descriptor_.get());
    std::string out(text.size() * 4 + 16, '\0');
    char* in_at = const_cast<char*>(text.data());  // iconv's signature, not a write
    std::size_t in_left = text.size();
    char* out_at = out.data();
    std::size_t out_left = out.size();
    auto grow = [&] {
        auto done = static_cast<std::size_t>(out_at - out.data());
        out.resize(out.size() * 2);
        out_at = out.data() + done;
        out_left = out.size() - done;
    };
    while (in_left > 0) {
        if (iconv(descriptor, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) {
            break;
        }
        if (errno == E2BIG) {
            grow();
            continue;
        }
        // An unconvertible or cut-off byte: show a placeholder and go on with the next one.
        if (out_left == 0) {
            grow();
        }
        *out_at++ = '?';
        --out_left;
        ++in_at;
        --in_left;
    }
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(out_at - out.data()));
    return out;
}

std::optional<Transcoder> console_transcoder(int fd) {
    if (isatty(fd) == 0) {
        return std::nullopt;
    }
    std::string codeset = user_codeset();
    if (names_shift_jis(codeset)) {
        return std::nullopt;
    }
    return Transcoder::into(names_ascii(codeset) ? std::string("UTF-8") : codeset);
}

}  // namespace sosu::platform
