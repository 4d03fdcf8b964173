#pragma once
// The console of the program's first platform read code page 932. A Linux terminal reads the
// codeset of the user's locale instead, so texts bound for a terminal are converted for it
// (console_encoding_posix.cpp). The Windows console is given the bytes unchanged
// (console_encoding_windows.cpp).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sosu::platform {

/// Converts the program's Shift_JIS texts into another codeset.
class Transcoder {
public:
    /// A converter into `codeset`, or nothing when the system cannot convert into it.
    static std::optional<Transcoder> into(const std::string& codeset);

    /// `text` in the target codeset; a byte that will not convert becomes "?".
    std::string convert(std::string_view text);

private:
    struct Closer {
        void operator()(void* descriptor) const;
    };
    explicit Transcoder(void* descriptor) : descriptor_(descriptor) {}
    std::unique_ptr<void, Closer> descriptor_;
};

/// What texts written to `fd` need: nothing unless `fd` is a terminal whose locale's
/// codeset is not Shift_JIS already.
std::optional<Transcoder> console_transcoder(int fd);

}  // namespace sosu::platform
