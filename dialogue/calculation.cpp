#include "dialogue/calculation.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "dialogue/result_file.hpp"
#include "dialogue/texts.hpp"
#include "engine/listing_scheduler.hpp"
#include "platform/clock.hpp"
#include "platform/files.hpp"

namespace sosu::dialogue {

void write_listing(platform::BufferedOutput& out, const Listing& listing) {
    write_text(out, listing.count_line);
    engine::write_prime_lines(listing.x, listing.y, listing.kept, [&](std::string_view lines) {
        out.write(lines);
        return !out.failed();
    });
}

bool run_calculation(Console& console) {
    say(console, texts::range_prompt);
    const std::optional<int> x = ask(console, texts::lower_bound_prompt);
    if (!x) {
        return false;
    }
    const std::optional<int> y = ask(console, texts::upper_bound_prompt);
    if (!y) {
        return false;
    }
    // The count line heads the listing, so the count comes first, without the primes.
    // A narrow range's sieve bits come with its count, so its listings need not sieve again.
    engine::RangeCount counted = engine::count_and_keep(*x, *y);
    const Listing listing{texts::fill(texts::count_line, counted.count), *x, *y, std::move(counted.kept)};
    write_listing(console.out, listing);
    const FileOffer offer = offer_result_file(
        console, [&](platform::BufferedOutput& file) { write_listing(file, listing); },
        platform::current_time, platform::system_files());
    return offer.answered;
}

}  // namespace sosu::dialogue
