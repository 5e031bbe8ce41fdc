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
// Equal but for the case of the ASCII letters.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Hashing and comparison that ignore the case of the ASCII letters, so that a table keyed by
// upper-case names can be searched with a name as written, without an upper-case copy.
struct NoCaseHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const {
    std::size_t h = 14695981039346656037ull;
    for (char c : s) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    return h;
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};
// The first n bytes of s.
std::string Cut(std::string_view s, std::size_t n);

}  // namespace vortel
