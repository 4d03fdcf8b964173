#include "dialogue/calculation.hpp"

#include <utility>

#include "dialogue/texts.hpp"
#include "engine/prime_count.hpp"
#include "dialogue/listing.hpp"
#include "dialogue/result_file.hpp"

namespace sosu::dialogue {

bool run_calculation(dialogue::Console& console) {
    dialogue::say(console, texts::range_prompt);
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
    return offer_result_file(console, listing);
}

}  // namespace sosu::dialogue
