#pragma once

#include "dialogue/console.hpp"
#include "dialogue/listing.hpp"

namespace sosu::dialogue {

/// Offers to write the listing to a file named after the current time, and writes it
/// on the answer 0. False when the input ended at the prompt.
bool offer_result_file(dialogue::Console& console, const Listing& listing);

}  // namespace sosu::dialogue
