/*
 * Replaces the global operator new and delete of the program it is linked into with versions over
 * std::malloc and std::free, so that a test can make allocations fail on demand. Each new below
 * ends in allocate(), which consults atomics shared by the whole process, while arm() and disarm()
 * set them. Two objects armed at once would therefore overwrite each other's spared thread and
 * count.
 */
#include "tests/support/allocation_failure.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<std::thread::id> spared_thread;
std::atomic<unsigned> refusals{0};

void* allocate(std::size_t size) {
    // The acquire pairs with the release in arm(): a thread that sees true also sees the spared id
    // stored before it.
    if (armed.load(std::memory_order_acquire) && std::this_thread::get_id() != spared_thread.load()) {
        refusals.fetch_add(1);
        throw std::bad_alloc();
    }
    for (;;) {
        // malloc(0) may give null, which would pass for exhaustion here, while new must give a
        // real pointer even for size 0.
        if (void* memory = std::malloc(size == 0 ? 1 : size)) {
            return memory;
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        // A handler that returns may have released memory, so the loop tries again.
        handler();
    }
}

void* allocate_or_null(std::size_t size) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

// Every form of the replaceable operators that does not take an alignment, so that each new
// meets the delete of the same allocator, under the sanitizers too. (Over-aligned allocations
// keep the library's own pair.)
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_or_null(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace sosu::testing {

void AllocationFailure::arm(std::thread::id spared) {
    spared_thread.store(spared);
    refusals.store(0);
    // Stored last, so that no thread finds the switch on with an old spared id.
    armed.store(true, std::memory_order_release);
}

void AllocationFailure::disarm() {
    armed.store(false, std::memory_order_release);
}

unsigned AllocationFailure::refused() const {
    return refusals.load();
}

}  // namespace sosu::testing
