/*
 * Turns numbers and character views into new strings for assembler lines, keeping no state between
 * calls.
 */
#include "core/text.hpp"

namespace vortel {

std::string PadRight(std::string_view s, int width) {
  std::string out(s);
  // Compared as int, so a negative width adds nothing instead of wrapping to a huge count.
  if (width > static_cast<int>(s.size())) {
    int blanks = width - static_cast<int>(s.size());
    if (blanks > 51) blanks = 51;
    out.append(static_cast<std::size_t>(blanks), ' ');
  }
  return out;
}

std::string HexText(std::int64_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::uint64_t v;
  if (n < 0) {
    // Negative values are written as their 16-bit two's complement.
    v = static_cast<std::uint64_t>(n) & 0xFFFFu;
  } else {
    v = static_cast<std::uint64_t>(n);
  }
  std::string digits;
  // Whole bytes go in front, lowest first: 4660 gives 34, then 12, so $1234; 0 still runs once,
  // giving $00.
  do {
    unsigned byte = static_cast<unsigned>(v & 0xFFu);
    digits.insert(digits.begin(), kDigits[byte % 16]);
    digits.insert(digits.begin(), kDigits[byte / 16]);
    v >>= 8;
  } while (v != 0);
  return "$" + digits;
}

std::string IntText(std::int64_t n) { return std::to_string(n); }

std::string UpperCaseText(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// An n past the end takes all of s.
std::string Cut(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }

}  // namespace vortel
