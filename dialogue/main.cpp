// sosu: lists the prime numbers in a range of integers typed at the console.

#include <unistd.h>

#include "dialogue/console.hpp"
#include "dialogue/program_loop.hpp"
#include "platform/console_encoding.hpp"

int main() {
    sosu::dialogue::InputBuffer in(STDIN_FILENO);
    sosu::platform::TextOutput out(STDOUT_FILENO, sosu::platform::console_transcoder(STDOUT_FILENO));
    sosu::dialogue::Console console{in, out};
    return sosu::dialogue::run_program(console);
}
