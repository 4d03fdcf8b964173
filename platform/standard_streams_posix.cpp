#include "platform/standard_streams.hpp"

namespace sosu::platform {

// POSIX descriptors pass every byte unchanged already.
void prepare_standard_streams() {}

}  // namespace sosu::platform
