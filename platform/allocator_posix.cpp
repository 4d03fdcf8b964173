#include "platform/allocator.hpp"

#include <cstdlib>  // which says whether the C library is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace sosu::platform {

void keep_slots_in_the_heap() {
#if defined(__GLIBC__)
    // Half a mebibyte is the most glibc takes on a 32-bit system (its heaps there are 1 MiB),
    // and above a listing's slots. A larger block is still mapped, and given back, on its own.
    // Past this call glibc no longer raises the bound as freed mappings come back, nor the
    // length of free heap it keeps (128 KiB), so that freed memory goes back as before.
    (void)mallopt(M_MMAP_THRESHOLD, 512 * 1024);
#endif
}

}  // namespace sosu::platform
