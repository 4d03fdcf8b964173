#include "dialogue/console.hpp"

#include "dialogue/number_input.hpp"

namespace sosu::dialogue {

void say(Console& console, std::string_view text) {
    console.out.write_text(text);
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
            skip_line(console.in);
            break;
        }
    }
}

}  // namespace sosu::dialogue
