// Small text helpers used to build assembler lines.
#pragma once

#include <cstdint>
#include <cstring>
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
// a in upper case equals upperKeyword. Inline: the line loop calls it for nearly every word.
inline bool EqualsUpper(std::string_view a, std::string_view upperKeyword) {
  if (a.size() != upperKeyword.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (static_cast<unsigned char>(c - 'a') < 26) c = static_cast<char>(c - 'a' + 'A');
    if (c != upperKeyword[i]) return false;
  }
  return true;
}
// Equal but for the case of the ASCII letters.
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]);
    const unsigned char y = static_cast<unsigned char>(b[i]);
    if (x == y) continue;
    // Only a letter and the same letter in the other case differ in just the 0x20 bit.
    if ((x ^ y) != 0x20) return false;
    const unsigned char lower = x | 0x20;
    if (lower < 'a' || lower > 'z') return false;
  }
  return true;
}

// Hashing and comparison that ignore the case of the ASCII letters, so that a table keyed by
// upper-case names can be searched with a name as written, without an upper-case copy.
struct NoCaseHash {
  using is_transparent = void;
  // Eight characters at a time with the 0x20 bit of each set: names that differ only in the case
  // of their letters hash alike (other names may too; the equality test tells them apart).
  std::size_t operator()(std::string_view s) const {
    constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
    constexpr std::uint64_t kMix = 0xff51afd7ed558ccdull;
    std::uint64_t h = static_cast<std::uint64_t>(s.size()) * 0x9e3779b97f4a7c15ull;
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      h = (h ^ (w | kCaseBits)) * kMix;
      h ^= h >> 29;
    }
    const std::size_t n = s.size() - i;
    if (n > 0) {
      // The last one to seven characters, read as two overlapping halves (or first, middle and
      // last for fewer than four): every character counts.
      const char* p = s.data() + i;
      std::uint64_t w;
      if (n >= 4) {
        std::uint32_t lo;
        std::uint32_t hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + n - 4, 4);
        w = lo | (static_cast<std::uint64_t>(hi) << 32);
      } else {
        w = static_cast<unsigned char>(p[0]) | (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
            (static_cast<std::uint64_t>(static_cast<unsigned char>(p[n - 1])) << 16);
      }
      h = (h ^ (w | kCaseBits)) * kMix;
      h ^= h >> 29;
    }
    return static_cast<std::size_t>(h);
  }
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(a, b); }
};
// The first n bytes of s.
std::string Cut(std::string_view s, std::size_t n);

}  // namespace vortel
