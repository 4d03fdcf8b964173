/*
 * Prints a failed check to stderr, then aborts, whether or not NDEBUG is defined.
 */
#include "fuzz/require.hpp"

#include <cstdio>
#include <cstdlib>

namespace sosu::fuzz {

void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace sosu::fuzz
