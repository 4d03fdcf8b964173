/*
 * Carries a dialogue's texts out to the console and numbers back in. Texts pass through write_text
 * into the output buffer; say does not flush it, so ask does before it waits in read_number.
 */
#include "dialogue/console.hpp"

#include "dialogue/number_input.hpp"
#include "engine/line_end.hpp"

namespace sosu::dialogue {

void write_text(platform::BufferedOutput& out, std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t line_feed = text.find('\n', at);
        if (line_feed == std::string_view::npos) {
            out.write(text.substr(at));
            break;
        }
        // This piece is empty where line feeds adjoin: "a\n\nb" goes out as "a", CR LF, nothing,
        // CR LF, "b".
        out.write(text.substr(at, line_feed - at));
        out.write(engine::line_end);
        at = line_feed + 1;
    }
}

void say(Console& console, std::string_view text) {
    write_text(console.out, text);
}

std::optional<int> ask(Console& console, std::string_view prompt) {
    for (;;) {
        say(console, prompt);
        // The whole prompt is visible before the wait; and with nobody to see it, there is
        // nothing to wait for.
        if (!console.out.flush()) {
            return std::nullopt;
        }
        NumberRead answer = read_number(console.in);
        switch (answer.outcome) {
        case Reading::number:
            return answer.value;
        case Reading::end_of_input:
            return std::nullopt;
        case Reading::no_number:
            // read_number leaves the byte that stopped it unread, so without this "abc" would fail
            // on its "a" again and again.
            skip_line(console.in);
            break;
        }
    }
}

}  // namespace sosu::dialogue
