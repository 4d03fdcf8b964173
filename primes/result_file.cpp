#include "primes/result_file.hpp"

#include <cstdint>
#include <string>

#include "dialogue/texts.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"
#include "primes/listing.hpp"

namespace sosu::primes {
namespace {

/// Writes the listing into a new file `str`. A file whose writing failed is removed, so that a
/// result file that stands is always complete.
bool write_result_file(const std::string& str, const Listing& listing) {
    const int fd = platform::create_file(str);
    if (fd < 0) {
        return false;
    }
    bool written = false;
    {
        platform::TextOutput file(fd);
        write_listing(file, listing);
        written = file.flush();
    }
    const bool closed = platform::close_file(fd);
    if (!written || !closed) {
        platform::remove_file(str);
        return false;
    }
    return true;
}

}  // namespace

bool offer_result_file(dialogue::Console& console, const Listing& listing) {
    const std::optional<int> b = ask(console, texts::file_prompt);
    if (!b) {
        return false;
    }
    if (*b != 0) {
        return true;
    }
    const std::int64_t t = platform::current_time();
    const std::string str = texts::fill(texts::file_name_format, t);
    dialogue::say(console, texts::fill(texts::name_line, str));
    if (!write_result_file(str, listing)) {
        dialogue::say(console, texts::failure_notice);
    }
    return true;
}

}  // namespace sosu::primes
