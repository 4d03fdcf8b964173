#pragma once
// The offer of the result file after each listing: the answer 0 has the listing written into a
// file named after the time of the answer, durably (platform/durable_write); any other number
// declines it.

#include <cstdint>
#include <functional>
#include <optional>

#include "dialogue/console.hpp"
#include "platform/buffered_output.hpp"
#include "platform/durable_write.hpp"
#include "platform/files.hpp"

namespace sosu::dialogue {

/// How an offer ended.
struct FileOffer {
    /// False when the input ended at the prompt, which ends the dialogue.
    bool answered = false;
    /// How the write ended, once the answer was 0: the step that failed and the system's error.
    /// The user is told only whether the file was made, in the one failure notice of the texts;
    /// the tests read the step and the error here.
    std::optional<platform::WriteOutcome> write;
};

/// Asks whether to write the result file. On the answer 0 it reads the time from `clock`,
/// shows the file name made of it, and has `write_listing` write the file under that name in
/// the working directory through `files`; the failure notice follows when the file could not be
/// made, memory that ran out while it was written among the causes. Any other exception out of
/// `write_listing` reaches the caller, the file left unmade.
FileOffer offer_result_file(Console& console,
                            const std::function<void(platform::BufferedOutput&)>& write_listing,
                            const std::function<std::int64_t()>& clock, platform::FileSystem& files);

}  // namespace sosu::dialogue
