// Operands made for the words of a line, and the rewriting before the dispatch: prefixes,
// implied LET and implied GOSUB.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "core/operand_building.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

// Each word stands alone after PAUSE, so it is word 2 and its operand is in slot 2. Decimal and
// hexadecimal digits are read up to the first character that does not fit ("12AB" is 12, "$G1" is
// 0), and the value keeps its low 32 bits: 4294967296 gives 0, and "$123456789" loses its leading
// 1. Underscores are dropped from the name, except in "%" words, which keep them in the name but
// skip them in the value.
TEST(OperandBuilding, IntegerNotations) {
  struct Case {
    std::string word;
    std::string name;
    // The 32 bits seen as a signed number: $FFFFFFFF is expected as -1 and 2147483648 as the
    // smallest int32.
    std::int32_t value;
  };
  // Some rows need tracing. "1" with 40 zeros is cut to 10^31, whose low 32 bits are 0x80000000.
  // "%" with 40 ones keeps its whole name, but only 31 ones reach the value, 0x7FFFFFFF. A quoted
  // word takes the code of the character after the opening quote, unsigned, so \xff is 255. In "_"
  // the underscore is dropped first, and the closing quote, 34, is what gets read.
  const Case cases[] = {
      {"12", "12", 12},
      {"12AB", "12AB", 12},
      {"1_000", "1000", 1000},
      {"$FF", "$FF", 255},
      {"$ff", "$ff", 255},
      {"$1_F", "$1F", 31},
      {"$", "$", 0},
      {"$G1", "$G1", 0},
      // The assembler reads no "0x": such a constant's text is its value in "$" form.
      {"0x1F", "$1F", 31},
      {"0X1f", "$1F", 31},
      {"0x1_f", "$1F", 31},
      {"0x", "$00", 0},
      {"0x1FG", "$1F", 31},
      {"0x100", "$0100", 256},
      {"0xFFFF", "$FFFF", 65535},
      {"0xFFFFFFFF", "$FFFFFFFF", -1},
      {"0x123456789", "$23456789", 0x23456789},
      {"007", "007", 7},
      {"$FFFFFFFF", "$FFFFFFFF", -1},
      {"$80000000", "$80000000", std::numeric_limits<std::int32_t>::min()},
      {"4294967295", "4294967295", -1},
      {"4294967296", "4294967296", 0},
      {"2147483648", "2147483648", std::numeric_limits<std::int32_t>::min()},
      {"99999999999999999999", "99999999999999999999", 1661992959},
      {"$123456789", "$123456789", 0x23456789},
      // Cut to 32 characters before it is read.
      {"1" + std::string(40, '0'), "1" + std::string(31, '0'), std::numeric_limits<std::int32_t>::min()},
      {"%1010", "%1010", 10},
      {"%1_0", "%1_0", 2},
      {"%12", "%12", 3},
      {"%", "%", 0},
      {"%" + std::string(40, '1'), "%" + std::string(40, '1'), 0x7FFFFFFF},
      {"\"A\"", "\"A\"", 65},
      {"\"ab\"", "\"ab\"", 97},
      {"\"a_b\"", "\"ab\"", 97},
      {"\"_\"", "\"\"", 34},
      {"\"", "\"", 0},
      {"\"\xff\"", "\"\xff\"", 255},
  };
  // One rig serves all the words, so ErrorCount adds up over them and a single check after the
  // loop shows that none of these notations is an error.
  StatementRig h;
  for (const Case& c : cases) {
    h.Prepare("PAUSE " + c.word);
    // A wrong word count ends the test here, because slot 2 would then say nothing about the word
    // under test.
    ASSERT_EQ(h.st.ParamCount, 2) << c.word;
    const Operand& op = h.Op(2);
    EXPECT_EQ(op.kind, kConstant) << c.word;
    EXPECT_EQ(op.name, c.name) << c.word;
    // Only a "0x" word is rewritten, to the same text, so that lines copying the word get it too.
    EXPECT_EQ(h.st.ParamText[2], c.word.rfind("0", 0) == 0 && c.word.size() > 1 && (c.word[1] | 0x20) == 'x' ? c.name : c.word)
        << c.word;
    EXPECT_EQ(op.value, c.value) << c.word;
    EXPECT_EQ(op.local, 0) << c.word;
    // 1 marks an operand made for this line alone; a slot that points at a declared symbol has 0.
    EXPECT_EQ(h.st.OperandOwned[2], 1) << c.word;
  }
  EXPECT_EQ(h.st.ErrorCount, 0);
}

// The point splits a fraction into several words, which are joined into one operand and then
// removed, so in "#1.5e2, 3" the comma becomes word 3. Word 2 keeps the text "#1", while the
// operand's name holds the joined "1.5e2". A malformed fraction still leaves a kFloatConstant,
// with value 0 and one error.
TEST(OperandBuilding, FractionalConstants) {
  struct Case {
    std::string line;
    std::string words;
    std::string name;
    // The IEEE 754 single as raw bits: 1.5 is 0x3FC00000. 1e39 is too large for a single and
    // becomes infinity, 0x7F800000, without an error.
    std::uint32_t bits;
    bool error;
  };
  const Case cases[] = {
      {"PAUSE #1.5", "PAUSE|#1", "1.5", 0x3FC00000u, false},
      {"PAUSE #2", "PAUSE|#2", "2", 0x40000000u, false},
      {"PAUSE #.5", "PAUSE|#", ".5", 0x3F000000u, false},
      {"PAUSE #1e3", "PAUSE|#1e3", "1e3", 0x447A0000u, false},
      {"PAUSE #1.5e2, 3", "PAUSE|#1|,|3", "1.5e2", 0x43160000u, false},
      {"PAUSE #0.1", "PAUSE|#0", "0.1", 0x3DCCCCCDu, false},
      {"PAUSE #1_0.5", "PAUSE|#1_0", "10.5", 0x41280000u, false},
      {"PAUSE #1e39", "PAUSE|#1e39", "1e39", 0x7F800000u, false},
      {"PAUSE #1.x", "PAUSE|#1", "1.x", 0u, true},
      {"PAUSE #", "PAUSE|#", "", 0u, true},
      {"PAUSE #1.", "PAUSE|#1", "1.", 0x3F800000u, false},
      {"PAUSE #x", "PAUSE|#x", "x", 0u, true},
  };
  for (const Case& c : cases) {
    // A new rig for each case, so that ErrorCount and the output text belong to this line alone.
    StatementRig h;
    h.Prepare(c.line);
    EXPECT_EQ(h.Words(), c.words) << c.line;
    const Operand& op = h.Op(2);
    EXPECT_EQ(op.kind, kFloatConstant) << c.line;
    EXPECT_EQ(op.name, c.name) << c.line;
    EXPECT_EQ(static_cast<std::uint32_t>(op.value), c.bits) << c.line;
    EXPECT_EQ(h.st.ErrorCount, c.error ? 1 : 0) << c.line;
    if (c.error) {
      // The message quotes the word left in slot 2, so "#1.x" is reported as "#1" and not as
      // "1.x".
      EXPECT_EQ(h.Src(), " ERROR  8  INVALID PARAMETER \"" + h.st.ParamText[2] + "\"  ; " + c.line + "\n");
    }
  }
}

// The result is the nearest single, with ties going to the even neighbour: 16777217 is 2^24 + 1,
// midway between 2^24 and 2^24 + 2, and becomes 2^24, 0x4B800000. Leaving the range is no failure:
// 1e400 gives infinity and 1e-400 gives zero.
TEST(OperandBuilding, FractionTextsAndTheirNearestSingle) {
  auto bits = [](const std::string& text) {
    // A start value that none of the expected results has, so a parse that reports success without
    // storing anything is noticed.
    std::int32_t b = 12345;
    EXPECT_TRUE(ParseFraction(text, b)) << text;
    return static_cast<std::uint32_t>(b);
  };
  EXPECT_EQ(bits("0"), 0u);
  EXPECT_EQ(bits("1.0"), 0x3F800000u);
  EXPECT_EQ(bits("16777217"), 0x4B800000u);
  EXPECT_EQ(bits("3.4028235e38"), std::bit_cast<std::uint32_t>(std::numeric_limits<float>::max()));
  EXPECT_EQ(bits("3.5e38"), 0x7F800000u);
  EXPECT_EQ(bits("1e400"), 0x7F800000u);
  EXPECT_EQ(bits("1E+400"), 0x7F800000u);
  EXPECT_EQ(bits("1e-400"), 0u);
  EXPECT_EQ(bits("1e-50"), 0u);
  // The smallest single above zero, with just the lowest bit set; 1e-50 in the line before lies
  // nearer to zero and rounds to it.
  EXPECT_EQ(bits("1.4e-45"), 1u);
  EXPECT_EQ(bits("2.5E-1"), 0x3E800000u);
  // The whole text must be a number: no leading sign "+" or blank, nothing behind it, at least one
  // digit beside the point and one in the exponent. "inf" and "nan", which the standard library's
  // converters accept, are refused as well.
  for (const char* bad : {"", ".", "e5", "1e", "1e+", "1.2.3", "+1", " 1", "1,5", "1f", "0x10", "inf", "nan"}) {
    std::int32_t b = 0;
    EXPECT_FALSE(ParseFraction(bad, b)) << bad;
  }
}

// After a leading "\" the same "#1" that PAUSE would turn into a fraction stays a plain word: slot
// 5 holds the shared placeholder, which the line does not own.
TEST(OperandBuilding, AssemblerLinesKeepTheirFractionWords) {
  StatementRig h;
  h.Prepare("\\ MOV W,#1");
  EXPECT_EQ(h.Words(), "\\|MOV|W|,|#1");
  EXPECT_EQ(&h.Op(5), h.Placeholder());
  EXPECT_EQ(h.st.OperandOwned[5], 0);
  EXPECT_EQ(h.st.ErrorCount, 0);
}

// Lookup ignores case and hands out the symbol's own operand, not a copy, so both spellings of
// "count" lead to one address. A word that names nothing gets the placeholder, and so do the
// commas.
TEST(OperandBuilding, NamesFindTheirSymbolsAndOtherWordsThePlaceholder) {
  StatementRig h;
  Operand* x = AddByteVarSymbol(h.st, "Count", 0x10);
  h.Prepare("PAUSE count, COUNT, other");
  EXPECT_EQ(&h.Op(2), x);
  EXPECT_EQ(&h.Op(4), x);
  EXPECT_EQ(&h.Op(6), h.Placeholder());
  EXPECT_EQ(h.Op(6).kind, kOtherWord);
  EXPECT_EQ(h.Op(6).name, "TEMP");
  // Neither symbols nor the placeholder belong to the line; an owned flag here would claim
  // operands that have to outlive it.
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(h.st.OperandOwned[static_cast<std::size_t>(i)], 0) << i;
  // Every slot past the line points at the placeholder too, the comment slot included.
  for (std::size_t i = 7; i <= 128; ++i) EXPECT_EQ(h.st.Operands[i], h.Placeholder()) << i;
}

// A "-" is a prefix when the word before it cannot end a value, as after "=", "*", "," or the
// command; after a name, a number or ")" it stays an operator. "~" and NOT become the prefix "~"
// even after a value, hence "y|~3". The first word of a line is not treated as a prefix, and one
// with nothing behind it vanishes, as in "x = -".
TEST(Rewriting, UnaryPrefixes) {
  StatementRig h;
  AddByteVarSymbol(h.st, "x", 0x10);
  AddByteVarSymbol(h.st, "y", 0x11);
  const std::pair<std::string, std::string> cases[] = {
      {"x = -5", "LET|x|=|-5"},
      {"x = y - 5", "LET|x|=|y|-|5"},
      {"x = y-5", "LET|x|=|y|-|5"},
      {"x = 5 - 3", "LET|x|=|5|-|3"},
      {"x = (y) - 3", "LET|x|=|(|y|)|-|3"},
      {"x = 2 * -y", "LET|x|=|2|*|-y"},
      {"x = NOT y", "LET|x|=|~y"},
      {"x = not y", "LET|x|=|~y"},
      {"x = ~y", "LET|x|=|~y"},
      {"x = y ~ 3", "LET|x|=|y|~3"},
      // The word that moves into the place of a removed prefix is not examined again.
      {"x = - - 5", "LET|x|=|--|5"},
      {"x = ~ ~ y", "LET|x|=|~~|y"},
      {"x = -", "LET|x|="},
      {"NOT x", "NOT|x"},
      {"- x", "-|x"},
      {"a = -b", "a|=|-b"},
      {"PAUSE -5", "PAUSE|-5"},
      {"PAUSE 1, -5", "PAUSE|1|,|-5"},
  };
  for (const auto& [line, words] : cases) {
    h.Prepare(line);
    EXPECT_EQ(h.Words(), words) << line;
    // Taking a prefix out moves the later words down one slot. The slots this frees must end up
    // without a prefix, or a stale sign could stick to a word of a later line.
    for (int i = h.st.ParamCount + 1; i <= 127; ++i) {
      EXPECT_TRUE(h.st.ParamPrefix[static_cast<std::size_t>(i)].empty()) << line << " slot " << i;
    }
  }
}

// LET is put in front when word 1 has the operand of a variable or an integer constant, even a
// bare number such as 5. Fractional constants and unknown names get none. A second word VAR, PIN
// or CON, in either case of letters, holds the rewriting back so that the line remains a
// declaration.
TEST(Rewriting, ImpliedLetForVariablesAndConstants) {
  StatementRig h;
  AddWordVarSymbol(h.st, "kWord", 0x10);
  AddByteVarSymbol(h.st, "kByte", 0x12);
  AddModeRegisterSymbol(h.st, "kMode", "!RA", "", "$0F");
  AddArraySymbol(h.st, "kArray", 0x30, 4);
  AddBitVarSymbol(h.st, "kBit", "kByte", 0x12, 3);
  AddLocalBitSymbol(h.st, "kArrayBit", "", 2, 1);
  AddConstSymbol(h.st, "kConst", 5);
  AddFloatConstSymbol(h.st, "kFloat", 0x3F800000);
  const std::pair<std::string, std::string> cases[] = {
      {"kWord = 1", "LET|kWord|=|1"},
      {"kByte = 1", "LET|kByte|=|1"},
      {"kMode = 1", "LET|kMode|=|1"},
      {"kArray = 1", "LET|kArray|=|1"},
      {"kBit = 1", "LET|kBit|=|1"},
      {"kArrayBit = 1", "LET|kArrayBit|=|1"},
      {"kConst = 1", "LET|kConst|=|1"},
      {"5 = 1", "LET|5|=|1"},
      {"kFloat = 1", "kFloat|=|1"},
      {"other = 1", "other|=|1"},
      {"kByte VAR Byte", "kByte|VAR|Byte"},
      {"kByte var byte", "kByte|var|byte"},
      {"kByte PIN RA", "kByte|PIN|RA"},
      {"kConst CON 5", "kConst|CON|5"},
      // A declared name in front of WCON, FUNC, TASK or SUB becomes an assignment.
      {"kConst WCON 5", "LET|kConst|WCON|5"},
      {"kByte SUB", "LET|kByte|SUB"},
      {"kByte", "LET|kByte"},
  };
  for (const auto& [line, words] : cases) {
    h.Prepare(line);
    EXPECT_EQ(h.Words(), words) << line;
    if (words.rfind("LET|", 0) == 0) {
      // Inserting LET moves the operands, owned flags and prefixes up along with the words, so
      // slot 1 must be reset rather than keep what belonged to the old first word.
      EXPECT_EQ(&h.Op(1), h.Placeholder()) << line;
      EXPECT_EQ(h.st.OperandOwned[1], 0) << line;
      EXPECT_TRUE(h.st.ParamPrefix[1].empty()) << line;
    }
  }
}

// The first word is compared with SubTable as a whole and without regard to case, and keeps its
// spelling. Arguments also need a comma after the name, so "Beep 1, 2" grows by two words, while a
// bare "beep" grows by one.
TEST(Rewriting, ImpliedGosubForDeclaredRoutines) {
  StatementRig h;
  SubEntry beep;
  beep.Name = "BEEP";
  h.st.SubTable.push_back(beep);
  const std::pair<std::string, std::string> cases[] = {
      {"beep", "GOSUB|beep"},
      {"Beep 1, 2", "GOSUB|Beep|,|1|,|2"},
      {"BEEP -1", "GOSUB|BEEP|,|-1"},
      {"BEEP x", "GOSUB|BEEP|,|x"},
      // A second declaration of the name reaches its declaration compiler.
      {"Beep SUB 1", "Beep|SUB|1"},
      {"Beep FUNC 2, 1, 2", "Beep|FUNC|2|,|1|,|2"},
      {"beeper 1", "beeper|1"},
  };
  for (const auto& [line, words] : cases) {
    h.Prepare(line);
    EXPECT_EQ(h.Words(), words) << line;
    // More than two words means that there are arguments; then GOSUB, the routine's name and the
    // inserted comma fill slots 1 to 3, and none of them has an operand of its own.
    if (words.rfind("GOSUB|", 0) == 0 && h.st.ParamCount > 2) {
      for (int i : {1, 2, 3}) {
        EXPECT_EQ(&h.Op(i), h.Placeholder()) << line << " word " << i;
        EXPECT_EQ(h.st.OperandOwned[static_cast<std::size_t>(i)], 0) << line << " word " << i;
        EXPECT_TRUE(h.st.ParamPrefix[static_cast<std::size_t>(i)].empty()) << line << " word " << i;
      }
    }
  }
  h.Prepare("Beep 7");
  // The 7 was word 2 and is now word 4, behind "GOSUB", "Beep" and ",". Its operand and its owned
  // flag must have moved with it.
  EXPECT_EQ(h.Op(4).kind, kConstant);
  EXPECT_EQ(h.Op(4).value, 7);
  EXPECT_EQ(h.st.OperandOwned[4], 1);
}

// Gives " w2 w3 ..." with a blank in front of each word, so the result can be appended straight to
// a first word.
std::string WordsOf(int first, int count) {
  std::string line;
  for (int i = first; i < first + count; ++i) line += " w" + std::to_string(i);
  return line;
}

// Slots 1 to 127 hold words and slot 128 the comment. The line is full with "x" and w2 to w127, so
// LET pushes w127 out. GOSUB and its comma take two slots, which costs w126 and w127. The comment
// must not be overwritten by the shift.
TEST(Rewriting, A127WordLineLosesTheWordsPushedPastItsEnd) {
  StatementRig h;
  AddByteVarSymbol(h.st, "x", 0x10);
  h.Prepare("x" + WordsOf(2, 126) + " ' kept");
  ASSERT_EQ(h.st.ParamCount, 127);
  EXPECT_EQ(h.st.ParamText[1], "LET");
  EXPECT_EQ(h.st.ParamText[2], "x");
  EXPECT_EQ(h.st.ParamText[127], "w126");
  EXPECT_EQ(h.st.ParamText[128], "' kept");
  EXPECT_EQ(h.st.Operands[128], h.Placeholder());

  SubEntry beep;
  beep.Name = "BEEP";
  h.st.SubTable.push_back(beep);
  h.Prepare("beep" + WordsOf(2, 126) + " ' kept");
  ASSERT_EQ(h.st.ParamCount, 127);
  EXPECT_EQ(h.st.ParamText[1], "GOSUB");
  EXPECT_EQ(h.st.ParamText[2], "beep");
  EXPECT_EQ(h.st.ParamText[3], ",");
  EXPECT_EQ(h.st.ParamText[4], "w2");
  EXPECT_EQ(h.st.ParamText[127], "w125");
  EXPECT_EQ(h.st.ParamText[128], "' kept");

  // A fraction whose point is the last word takes no word from the comment.
  h.Prepare("PAUSE" + WordsOf(2, 124) + " #1. ' 5");
  // PAUSE, 124 words, "#1" and "." make 127 words; joining the fraction leaves 126. The name must
  // stay "1." although the comment in the next slot contains a 5.
  ASSERT_EQ(h.st.ParamCount, 126);
  EXPECT_EQ(h.Op(126).kind, kFloatConstant);
  EXPECT_EQ(h.Op(126).name, "1.");
  EXPECT_EQ(h.st.ErrorCount, 0);
}

// Here the whole statement is run, not just prepared. The two constants made for it are released
// afterwards, and a slot still pointing at one of them would refer to an operand that is gone when
// the next line starts.
TEST(Rewriting, LineOperandsAreReleasedAndSlotsReturnToThePlaceholder) {
  StatementRig h;
  h.Line("FROB 1, 2");
  for (std::size_t i = 0; i <= 128; ++i) {
    EXPECT_EQ(h.st.Operands[i], h.Placeholder()) << i;
    EXPECT_EQ(h.st.OperandOwned[i], 0) << i;
  }
  EXPECT_TRUE(h.st.LineOperands.empty());
}

}  // namespace
}  // namespace vortel
