#include "dialogue/result_file.hpp"

#include <string>

#include "dialogue/texts.hpp"

namespace sosu::dialogue {

FileOffer offer_result_file(Console& console,
                            const std::function<void(platform::BufferedOutput&)>& write_listing,
                            const std::function<std::int64_t()>& clock, platform::FileSystem& files) {
    const std::optional<int> b = ask(console, texts::file_prompt);
    if (!b) {
        return {};
    }
    if (*b != 0) {
        return {true, std::nullopt};
    }
    const std::int64_t t = clock();
    const std::string str = texts::fill(texts::file_name_format, t);
    say(console, texts::fill(texts::name_line, str));
    // The user learns the name before the write, which may take long or be cut short.
    console.out.flush();
    // Whatever happens, a file under the time name holds a whole listing.
    const platform::WriteOutcome outcome = platform::write_durably(str, write_listing, files);
    // Whichever step failed, and whatever the error, the user learns only that the file could
    // not be made.
    if (!outcome.written()) {
        say(console, texts::failure_notice);
    }
    return {true, outcome};
}

}  // namespace sosu::dialogue
