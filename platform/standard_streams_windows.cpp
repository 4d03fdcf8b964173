#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <io.h>

namespace sosu::platform {

// The C runtime opens the standard descriptors in text mode, which writes "\n" as CR LF: the
// CR LF that the program already wrote would reach a file or pipe as CR CR LF (a console is
// written around the C runtime). Redirected standard input is left in text mode, where Ctrl-Z
// ends the input, as the platform's users know it; its CR LF reaches the number input as LF,
// which changes nothing there. A console is read around the C runtime (descriptors_windows),
// in the same way.
void prepare_standard_streams() {
    _setmode(standard_output, _O_BINARY);
}

}  // namespace sosu::platform
