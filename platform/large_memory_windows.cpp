#include "platform/large_memory.hpp"

namespace sosu::platform {

// Huge pages on Windows need a privilege that ordinary accounts lack: plain memory serves.

void* allocate_large(std::size_t bytes) {
    return ::operator new(bytes == 0 ? 1 : bytes);
}

void release_large(void* memory, std::size_t) noexcept {
    ::operator delete(memory);
}

}  // namespace sosu::platform
