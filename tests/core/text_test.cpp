// The small text helpers that build assembler lines.
#include <gtest/gtest.h>

#include "core/text.hpp"

namespace vortel {
namespace {

// A width at or below the length, even a negative one, adds nothing. Padding "x" to 53 would need
// 52 blanks, so the cap leaves a result of 52 characters, one short of the width.
TEST(PadRight, PadsToTheWidthWithAtMost51BlanksAndNeverCuts) {
  struct Case {
    std::string s;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"abc", 6, "abc   "},
      {"abc", 3, "abc"},
      {"abc", 1, "abc"},
      {"sixteen_chars_ab", 12, "sixteen_chars_ab"},
      {"", 0, ""},
      {"", 60, std::string(51, ' ')},
      {"x", 53, "x" + std::string(51, ' ')},
      {"x", -4, "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(PadRight(c.s, c.width), c.expected) << c.s << " to " << c.width;
}

// Digits come in pairs, so the text grows by a whole byte: 255 gives two digits, 256 gives four.
// For -5 the 16-bit form is 65536 - 5 = 65531, which is $FFFB.
TEST(HexText, TwoDigitsPerByteWithTheHighPartInFront) {
  const std::pair<std::int64_t, const char*> cases[] = {
      {0, "$00"},     {10, "$0A"},    {15, "$0F"},       {255, "$FF"},          {256, "$0100"},
      {300, "$012C"}, {4660, "$1234"}, {65535, "$FFFF"}, {65536, "$010000"},    {0x7FFFFFFF, "$7FFFFFFF"},
      {0x1000000, "$01000000"},
      // No caller passes a negative value; it shows as its 16-bit two's complement.
      {-5, "$FFFB"},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(HexText(n), text) << n;
}

TEST(IntText, ShortestDecimal) {
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-7), "-7");
  EXPECT_EQ(IntText(2147483647), "2147483647");
  EXPECT_EQ(IntText(-2147483648LL), "-2147483648");
}

TEST(UpperCaseText, OnlyAsciiLettersChange) {
  EXPECT_EQ(UpperCaseText("x_lsb1"), "X_LSB1");
  EXPECT_EQ(UpperCaseText("MiXeD {}[]@`~"), "MIXED {}[]@`~");
  // The explicit length 4 keeps the zero byte and the z behind it; a plain literal would end at
  // the zero.
  EXPECT_EQ(UpperCaseText(std::string("\xe4\xff\x00z", 4)), std::string("\xe4\xff\x00Z", 4));
  EXPECT_EQ(UpperCaseText(""), "");
}

// Only the first argument is folded, so the keyword must already be in upper case. The lengths
// must match too: neither a longer nor a shorter word passes. The byte \xc1 is 'A' with its top
// bit set.
TEST(EqualsUpper, ComparesTheUpperCasedWordWithAnUpperCaseKeyword) {
  EXPECT_TRUE(EqualsUpper("pause", "PAUSE"));
  EXPECT_TRUE(EqualsUpper("PaUsE", "PAUSE"));
  EXPECT_FALSE(EqualsUpper("pauseus", "PAUSE"));
  EXPECT_FALSE(EqualsUpper("paus", "PAUSE"));
  EXPECT_TRUE(EqualsUpper("", ""));
  // Only a..z are folded: a character above 127 never equals a letter.
  EXPECT_FALSE(EqualsUpper("\xc1", "A"));
}

TEST(Cut, KeepsTheFirstBytes) {
  EXPECT_EQ(Cut("abcdef", 3), "abc");
  EXPECT_EQ(Cut("ab", 3), "ab");
  EXPECT_EQ(Cut(std::string(200, 'q'), 128), std::string(128, 'q'));
}

}  // namespace
}  // namespace vortel
