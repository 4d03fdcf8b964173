// sosu: lists the prime numbers in a range of integers typed at the console.

#include "dialogue/console.hpp"
#include "dialogue/program_loop.hpp"
#include "platform/console_encoding.hpp"
#include "platform/standard_streams.hpp"

int main() {
    namespace platform = sosu::platform;
    platform::prepare_standard_streams();
    sosu::dialogue::InputBuffer in(platform::standard_input);
    platform::TextOutput out(platform::standard_output,
                             platform::console_transcoder(platform::standard_output));
    sosu::dialogue::Console console{in, out};
    return sosu::dialogue::run_program(console);
}
