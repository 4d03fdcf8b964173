#include "platform/console_encoding.hpp"

namespace sosu::platform {

// The Windows console shows the program's bytes in its own code page, as it did on the
// program's first platform: nothing is converted, and no converter is ever made.

void Transcoder::Closer::operator()(void*) const {}

std::optional<Transcoder> Transcoder::into(const std::string&) {
    return std::nullopt;
}

std::string Transcoder::convert(std::string_view text) {
    return std::string(text);
}

std::optional<Transcoder> console_transcoder(int) {
    return std::nullopt;
}

}  // namespace sosu::platform
