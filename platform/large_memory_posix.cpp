#include "platform/large_memory.hpp"

#include <cstdint>
#include <sys/mman.h>

namespace sosu::platform {
namespace {

constexpr std::size_t huge_page = std::size_t{2} << 20;

/// Large blocks are whole, aligned huge pages, so that none of them falls back to small ones.
std::size_t mapped_size(std::size_t bytes) {
    if (bytes < huge_page) {
        return bytes == 0 ? 1 : bytes;
    }
    return (bytes + huge_page - 1) / huge_page * huge_page;
}

void* map(std::size_t bytes) {
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

void* allocate_large(std::size_t bytes) {
    const std::size_t size = mapped_size(bytes);
    if (size < huge_page) {
        return map(size);
    }
    auto* mapped = static_cast<char*>(map(size + huge_page));
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    const std::size_t head = (huge_page - address % huge_page) % huge_page;
    if (head > 0) {
        munmap(mapped, head);
    }
    munmap(mapped + head + size, huge_page - head);
    char* aligned = mapped + head;
    madvise(aligned, size, MADV_HUGEPAGE);  // a hint: without it the pages are merely small
    return aligned;
}

void release_large(void* memory, std::size_t bytes) noexcept {
    munmap(memory, mapped_size(bytes));
}

}  // namespace sosu::platform
