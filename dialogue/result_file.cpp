#include "dialogue/result_file.hpp"

#include <cstdint>
#include <string>

#include "dialogue/texts.hpp"
#include "platform/clock.hpp"
#include "platform/durable_write.hpp"
#include "dialogue/listing.hpp"

namespace sosu::dialogue {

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
    // The user learns the name before the write, which may take long or be cut short.
    console.out.flush();
    // Whatever happens, a file under the time name holds a whole listing.
    const platform::WriteOutcome outcome = platform::write_durably(
        str, [&](platform::TextOutput& file) { write_listing(file, listing); });
    // Whichever step failed, the user learns only that the file could not be made.
    if (outcome != platform::WriteOutcome::written) {
        dialogue::say(console, texts::failure_notice);
    }
    return true;
}

}  // namespace sosu::dialogue
