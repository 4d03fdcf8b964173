#include "dialogue/calculation.hpp"

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "dialogue/result_file.hpp"
#include "dialogue/texts.hpp"
#include "engine/listing_scheduler.hpp"
#include "engine/prime_count.hpp"
#include "platform/clock.hpp"
#include "platform/cores.hpp"
#include "platform/files.hpp"

namespace sosu::dialogue {
namespace {

/// The workers of a range's count and listing: as many as the cores the program may use, which
/// the system is asked for only where the range has blocks to share; a short range runs on this
/// thread alone.
unsigned workers_for(int x, int y) {
    return engine::block_count(x, y) > 1 ? platform::usable_cores() : 1;
}

}  // namespace

void write_listing(platform::BufferedOutput& out, const Listing& listing) {
    write_text(out, listing.count_line);
    if (listing.line_bytes) {
        out.expect(*listing.line_bytes);
    }
    engine::write_prime_lines(listing.bits, [&](std::span<const std::string_view> pieces) {
        out.write(pieces);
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
    engine::RangeCount counted = engine::count_and_keep(*x, *y, workers_for(*x, *y));
    const Listing listing{texts::fill(texts::count_line, counted.count), std::move(counted.bits), counted.line_bytes};
    write_listing(console.out, listing);
    const FileOffer offer = offer_result_file(
        console, [&](platform::BufferedOutput& file) { write_listing(file, listing); },
        platform::current_time, platform::system_files());
    return offer.answered;
}

}  // namespace sosu::dialogue
