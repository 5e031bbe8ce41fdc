// Small text helpers used to build assembler lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vortel {

// s followed by blanks up to width characters (at most 51 blanks are added); never cut.
std::string PadRight(std::string_view s, int width);
// "$" and two upper-case hex digits for 0..255; larger values put the digits of the high part
// in front ($012C); a negative value is written as its 16-bit two's complement ($FFFB).
std::string HexText(std::int64_t n);
std::string IntText(std::int64_t n);
// Only the ASCII letters a..z change.
std::string UpperCaseText(std::string_view s);
bool EqualsUpper(std::string_view a, std::string_view upperKeyword);
// The first n bytes of s.
std::string Cut(std::string_view s, std::size_t n);

}  // namespace vortel
