#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <io.h>

namespace sosu::platform {

// The C runtime opens the standard descriptors in text mode, which writes "\n" as CR LF: the
// CR LF that text_output already wrote would reach the console as CR CR LF. Standard input is
// left in text mode, where Ctrl-Z at the start of a line ends the input, as the console's
// users know it; its CR LF reaches the number input as LF, which changes nothing there.
void prepare_standard_streams() {
    _setmode(standard_output, _O_BINARY);
}

}  // namespace sosu::platform
