/*
 * Sends the count line as text but the prime lines raw, since the formatter has already ended
 * those in CR LF.
 */
#include "dialogue/listing.hpp"

#include <string_view>

#include "engine/listing_scheduler.hpp"

namespace sosu::dialogue {

void write_listing(platform::TextOutput& out, const Listing& listing) {
    out.write_text(listing.count_line);
    engine::write_prime_lines(listing.x, listing.y, listing.kept, [&](std::string_view lines) {
        out.write_raw(lines);
        return !out.failed();  // nobody reads the rest
    });
}

}  // namespace sosu::dialogue
