#pragma once
// The console of the program's first platform read code page 932. A console that reads
// anything else is given the texts in its own encoding: a Linux terminal the codeset of the
// user's locale (console_encoding_posix.cpp), a Windows console UTF-16 through WriteConsoleW,
// whatever its code page (console_encoding_windows.cpp). Pipes and files get the Shift_JIS
// bytes unchanged.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sosu::platform {

/// Shows the program's Shift_JIS bytes on a console that reads another encoding. The bytes
/// arrive in pieces, as the output is flushed: a two-byte character cut between two pieces is
/// held back and shown with the next one.
class Transcoder {
public:
    /// A converter into the Unix codeset `codeset` that writes to `fd`, or nothing when the
    /// system cannot convert into it. Defined on POSIX systems only: a Windows console is
    /// reached through console_transcoder alone, and nothing there calls this.
    static std::optional<Transcoder> into(const std::string& codeset, int fd);

    /// Shows `bytes` converted; a character that the target lacks becomes one "?". False when
    /// the write fails.
    bool write(std::string_view bytes);

private:
    friend std::optional<Transcoder> console_transcoder(int fd);
    struct Closer {
        void operator()(void* target) const;
    };
    explicit Transcoder(void* target) : target_(target) {}
    /// On POSIX the iconv converter and the descriptor it writes to; on Windows the console's
    /// output handle, not ours to close.
    std::unique_ptr<void, Closer> target_;
    std::string held_;  ///< the start of a character cut off at the end of the last piece
};

/// What texts written to `fd` need: nothing unless `fd` is a console that does not show
/// Shift_JIS as it is (a terminal whose locale's codeset is another, or any Windows console),
/// else a transcoder that writes to it. A terminal whose codeset the system cannot convert
/// into is given ASCII.
std::optional<Transcoder> console_transcoder(int fd);

}  // namespace sosu::platform
