#include "primes/listing.hpp"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "dialogue/texts.hpp"

namespace sosu::primes {

void write_listing(platform::TextOutput& out, std::span<const int> num) {
    out.write_text(texts::fill(texts::count_line, static_cast<std::int64_t>(num.size())));
    // The prime line "%d\n", formed directly in its final bytes: a listing can run to a hundred
    // million lines.
    char line[16];
    std::size_t written = 0;
    for (int prime : num) {
        if (++written % 4096 == 0 && out.failed()) {
            return;  // nobody will read the rest
        }
        char* end = std::to_chars(line, line + sizeof line, prime).ptr;
        std::memcpy(end, platform::line_end.data(), platform::line_end.size());
        end += platform::line_end.size();
        out.write_raw(std::string_view(line, static_cast<std::size_t>(end - line)));
    }
}

}  // namespace sosu::primes
