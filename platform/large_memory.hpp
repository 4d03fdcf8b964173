#pragma once
// Memory for lists of hundred of millions of numbers. Fresh pages are slow to fault in one by
// one, so such memory asks the system for huge pages; and it is not zeroed by the program,
// since each value is written before it is read.

#include <cstddef>
#include <new>

namespace sosu::platform {

/// `bytes` of memory that may be backed by huge pages; throws std::bad_alloc.
void* allocate_large(std::size_t bytes);

/// Gives back memory from allocate_large.
void release_large(void* memory, std::size_t bytes) noexcept;

/// An allocator over allocate_large whose elements start uninitialised, so that resizing a
/// vector to a large bound touches no page until the value is written.
template <typename T>
struct LargeAllocator {
    using value_type = T;

    LargeAllocator() = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(allocate_large(count * sizeof(T))); }
    void deallocate(T* memory, std::size_t count) noexcept {
        release_large(memory, count * sizeof(T));
    }

    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;  // default-initialised: left as the page holds it
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(static_cast<Args&&>(args)...);
    }

    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace sosu::platform
