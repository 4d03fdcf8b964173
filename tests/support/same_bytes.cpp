/*
 * Compares two byte strings in one pass and, when they differ, builds a failure message from a
 * short window around the first difference.
 */
#include "tests/support/same_bytes.hpp"

#include <algorithm>
#include <string>

namespace sosu::testing {

::testing::AssertionResult same_bytes(const char* actual_expression,
                                      const char* expected_expression, std::string_view actual,
                                      std::string_view expected) {
    const auto [a, e] =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    // Both ends must be reached: when one string is only the beginning of the other, the mismatch
    // is at the shorter one's end.
    if (a == actual.end() && e == expected.end()) {
        return ::testing::AssertionSuccess();
    }
    constexpr std::size_t context = 64;
    const auto at = static_cast<std::size_t>(a - actual.begin());
    // Stops at 0 instead of wrapping: at 10 gives from 0, at 100 gives from 36.
    const std::size_t from = at - std::min(at, context);
    auto around = [&](std::string_view bytes) {
        return ::testing::PrintToString(std::string(bytes.substr(from, at - from + context)));
    };
    return ::testing::AssertionFailure()
           << actual_expression << " and " << expected_expression << " differ from byte " << at
           << " on (sizes " << actual.size() << " and " << expected.size() << ")\n"
           << "    actual: ..." << around(actual) << "...\n"
           << "  expected: ..." << around(expected) << "...";
}

}  // namespace sosu::testing
