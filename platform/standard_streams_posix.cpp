#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace sosu::platform {

// POSIX descriptors pass every byte unchanged already. A pipe, though, holds only 64 KiB by
// default: the listing, written a block of megabytes at a time, then waits on the reader at
// every 64 KiB. Raised to 1 MiB (what an unprivileged process may ask for), 1 to 10^9 went
// through `| cat` in well under half the time. Where the system refuses, the pipe stays as it is.
void prepare_standard_streams() {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(standard_output, &status) == 0 && S_ISFIFO(status.st_mode)) {
        fcntl(standard_output, F_SETPIPE_SZ, 1 << 20);
    }
#endif
}

}  // namespace sosu::platform
