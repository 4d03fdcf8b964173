#include "platform/console_encoding.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include "platform/descriptors.hpp"

namespace sosu::platform {
namespace {

constexpr const char* source_codeset = "CP932";

/// What a transcoder holds on POSIX: its converter, and where the converted bytes go.
struct Target {
    iconv_t converter;
    int fd;
};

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

/// Whether `byte` opens a two-byte character of code page 932.
bool is_lead_byte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

/// Whether `byte` can close a two-byte character of code page 932.
bool is_trail_byte(unsigned char byte) {
    return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

/// How many bytes at the start of `rest` iconv could not convert: a whole two-byte character
/// when they form one (the target lacks it), else the one stray byte, so that a line end after
/// a stray lead byte survives.
std::size_t unconvertible_length(const char* rest, std::size_t left) {
    if (left >= 2 && is_lead_byte(static_cast<unsigned char>(rest[0])) &&
        is_trail_byte(static_cast<unsigned char>(rest[1]))) {
        return 2;
    }
    return 1;
}

/// `text`, after what was held back from the last piece, in the converter's codeset. A lead
/// byte at the very end is held back for the next piece.
std::string convert(iconv_t descriptor, std::string& held, std::string_view text) {
    std::string in = std::move(held);
    held.clear();
    in.append(text);
    std::string out(in.size() * 4 + 16, '\0');
    char* in_at = in.data();
    std::size_t in_left = in.size();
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
        if (errno == EINVAL) {
            held.assign(in_at, in_left);  // cut off: the rest of it comes with the next piece
            break;
        }
        // A character the target lacks, or a stray byte: one placeholder, then go on.
        if (out_left == 0) {
            grow();
        }
        *out_at++ = '?';
        --out_left;
        const std::size_t skipped = unconvertible_length(in_at, in_left);
        in_at += skipped;
        in_left -= skipped;
    }
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr);
    out.resize(static_cast<std::size_t>(out_at - out.data()));
    return out;
}

}  // namespace

void Transcoder::Closer::operator()(void* target) const {
    const std::unique_ptr<Target> closed(static_cast<Target*>(target));
    iconv_close(closed->converter);
}

std::optional<Transcoder> Transcoder::into(const std::string& codeset, int fd) {
    auto target = std::make_unique<Target>(Target{reinterpret_cast<iconv_t>(-1), fd});
    target->converter = iconv_open(codeset.c_str(), source_codeset);
    if (target->converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    return Transcoder(target.release());
}

bool Transcoder::write(std::string_view bytes) {
    const auto& target = *static_cast<const Target*>(target_.get());
    const std::string converted = convert(target.converter, held_, bytes);
    return write_all(target.fd, converted.data(), converted.size());
}

std::optional<Transcoder> console_transcoder(int fd) {
    if (isatty(fd) == 0) {
        return std::nullopt;
    }
    std::string codeset = user_codeset();
    if (names_shift_jis(codeset)) {
        return std::nullopt;
    }
    if (std::optional<Transcoder> known =
            Transcoder::into(names_ascii(codeset) ? std::string("UTF-8") : codeset, fd)) {
        return known;
    }
    // A codeset the converter does not know: ASCII, which the codesets of locales hold, still
    // reads on its terminal, each other character as one "?" rather than raw Shift_JIS.
    return Transcoder::into("ASCII", fd);
}

}  // namespace sosu::platform
