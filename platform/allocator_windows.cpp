#include "platform/allocator.hpp"

namespace sosu::platform {

// Nothing is asked of the Windows heap, whose large blocks bench/ has not timed.
void keep_slots_in_the_heap() {}

}  // namespace sosu::platform
