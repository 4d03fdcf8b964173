#pragma once
// Transcripts and files compared byte for byte. A failure names the first byte that differs and
// shows the bytes around it: gtest's own line diff of two listings of many thousand lines takes
// memory in the square of their length, more than the machine has.

#include <gtest/gtest.h>

#include <string_view>

namespace sosu::testing {

/// For EXPECT_PRED_FORMAT2(same_bytes, actual, expected).
::testing::AssertionResult same_bytes(const char* actual_expression,
                                      const char* expected_expression, std::string_view actual,
                                      std::string_view expected);

}  // namespace sosu::testing
