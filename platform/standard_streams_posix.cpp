#include "platform/standard_streams.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace sosu::platform {

// POSIX descriptors pass every byte unchanged already. A pipe, though, holds only 64 KiB by
// default, and the listing hands its lines on in pieces of up to a few hundred kilobytes: each
// would go through in several turns, the writer waiting on the reader between them. Raised to
// 1 MiB (what an unprivileged process may ask for by default), the pipe takes a piece in one
// turn; bench/run shows what that gives, a peer timed through a pipe of each size. Where the
// system refuses, the pipe stays as it is.
void prepare_standard_streams() {
#ifdef F_SETPIPE_SZ
    struct stat status {};
    if (fstat(standard_output, &status) == 0 && S_ISFIFO(status.st_mode)) {
        fcntl(standard_output, F_SETPIPE_SZ, 1 << 20);
    }
#endif
}

}  // namespace sosu::platform
