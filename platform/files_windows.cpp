#include "platform/files.hpp"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

namespace sosu::platform {

// Binary mode: the listing's line ends are CR LF already, and text mode would add a CR to each.
int create_file(const std::string& name) {
    return ::_open(name.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                   _S_IREAD | _S_IWRITE);
}

bool close_file(int fd) {
    return ::_close(fd) == 0;
}

void remove_file(const std::string& name) {
    ::_unlink(name.c_str());
}

}  // namespace sosu::platform
