// sosu: lists the prime numbers in a range of integers typed at the console.

#include <new>

#include "dialogue/console.hpp"
#include "dialogue/program_loop.hpp"
#include "dialogue/texts.hpp"
#include "platform/allocator.hpp"
#include "platform/console_encoding.hpp"
#include "platform/interrupts.hpp"
#include "platform/standard_streams.hpp"

namespace {

int run() {
    namespace platform = sosu::platform;
    sosu::dialogue::Console console(platform::standard_input, platform::standard_output,
                                    platform::console_transcoder(platform::standard_output));
    try {
        return sosu::dialogue::run_program(console);
    } catch (const std::bad_alloc&) {
        // Out of memory, the program ends as it ends at the end of the input. Whatever it was
        // writing has been taken back on the way here. (A result file is another matter: memory
        // that runs out while it is written fails the write, and the dialogue goes on.)
        sosu::dialogue::say(console, sosu::texts::end_notice);
        console.out.flush();
        return 1;
    }
}

}  // namespace

int main() {
    namespace platform = sosu::platform;
    platform::keep_slots_in_the_heap();
    platform::ignore_file_size_signal();
    platform::prepare_standard_streams();
    try {
        return run();
    } catch (const std::bad_alloc&) {
        return 1;  // not even the console could be set up
    }
}
