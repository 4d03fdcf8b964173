// The integer square root is exact where a double's root is off: next to perfect squares and
// beyond 2^52.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/integer_square_root.hpp"

namespace sosu::engine {
namespace {

TEST(IntegerSquareRoot, ExactAtAndNextToEveryKindOfSquare) {
    for (std::uint64_t root : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{2}, std::uint64_t{46340},
                               std::uint64_t{46341}, std::uint64_t{65535}, std::uint64_t{65536},
                               std::uint64_t{94906265}, (std::uint64_t{1} << 31) - 1}) {
        SCOPED_TRACE(root);
        const std::uint64_t square = root * root;
        EXPECT_EQ(integer_square_root(square), root);
        EXPECT_EQ(integer_square_root(square + 2 * root), root);  // (root + 1)^2 - 1
        if (square > 0) {
            EXPECT_EQ(integer_square_root(square - 1), root - 1);
        }
    }
}

}  // namespace
}  // namespace sosu::engine
