#pragma once
// The result file is opened by name alone, so it lands in the working directory.

#include <string>

namespace sosu::platform {

/// Creates `name`, or empties it when it exists, for writing: a descriptor, or -1.
int create_file(const std::string& name);

/// Closes a descriptor from create_file; false when the system reports the data lost.
bool close_file(int fd);

/// Removes `name`, such as a file whose writing failed.
void remove_file(const std::string& name);

}  // namespace sosu::platform
