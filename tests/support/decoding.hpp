#pragma once
// The program's Shift_JIS texts decoded by the system's iconv, to say what a terminal or a
// console should show of them.

#include <string>
#include <string_view>

namespace sosu::testing {

/// `cp932` in `codeset`; fails the test when iconv cannot convert all of it.
std::string decoded(std::string_view cp932, const char* codeset = "UTF-8");

/// `cp932` as a terminal of ISO-8859-1 shows it: each character outside that codeset as "?".
std::string in_latin1(std::string_view cp932);

/// `cp932` as a terminal of ASCII shows it: each character outside ASCII as "?".
std::string in_ascii(std::string_view cp932);

}  // namespace sosu::testing
