/*
 * Alternates calculations with the continue prompt; whichever way the loop is left, the end notice
 * is written and flushed.
 */
#include "dialogue/program_loop.hpp"

#include "dialogue/calculation.hpp"
#include "dialogue/texts.hpp"

namespace sosu::dialogue {

int run_program(Console& console) {
    for (;;) {
        if (!run_calculation(console)) {
            break;
        }
        std::optional<int> v = ask(console, texts::continue_prompt);
        // Any number but 1 goes on, 7 as much as 0.
        if (!v || *v == 1) {
            break;
        }
        say(console, texts::continue_notice);
    }
    say(console, texts::end_notice);
    console.out.flush();
    return 1;
}

}  // namespace sosu::dialogue
