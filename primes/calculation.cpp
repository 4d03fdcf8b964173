/*
 * Asks for two bounds, finds the primes between them, lists them and offers the same list as a
 * file; a missing bound ends it with false.
 */
#include "primes/calculation.hpp"

#include "dialogue/texts.hpp"
#include "primes/listing.hpp"
#include "primes/result_file.hpp"
#include "primes/search.hpp"

namespace sosu::primes {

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
    // Reversed bounds are not refused here: 10 and 5 give an empty list, and the file is still
    // offered.
    const PrimeList num = find_primes(*x, *y);
    write_listing(console.out, num);
    return offer_result_file(console, num);
}

}  // namespace sosu::primes
