// The word group's dispatcher: which operand order a line is compiled in, when the copy x := a
// runs first, and when a line counts as handled. The lines of every row are pinned by the
// let_word* fixtures; here the choices the dispatcher makes are shown side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::LineResult;
using testing::Listing;
using testing::StatementRig;

// K is written as a product so that it reaches the compiler as an expression constant rather than
// a plain number; the "x = y / K" row below depends on that.
const std::vector<std::string> kDeclarations = {"x VAR WORD", "y VAR WORD", "zz VAR WORD", "b VAR BYTE",
                                                "flag VAR BIT", "K CON 10*100"};

// Each call builds a fresh rig, so no state carries over from one line to the next and the code of
// two calls can be compared directly.
LineResult Compile(const std::string& line) {
  StatementRig rig(Listing::kWithSourceComments, "DEVICE SX28, OSC4MHZ", kDeclarations);
  return rig.Line(line);
}

TEST(LetWord, CommutativeOperatorsPutTheConstantAndXSecond) {
  EXPECT_EQ(Compile("x = 3 + y").code, Compile("x = y + 3").code);
  EXPECT_EQ(Compile("x = 3 & y").code, Compile("x = y & 3").code);
  EXPECT_EQ(Compile("x = 10 * y").code, Compile("x = y * 10").code);
  // x is both target and operand here: copying y into x first would destroy the old x before it is
  // added. Taken as x + y, x already holds the left operand.
  EXPECT_EQ(Compile("x = y + x").code, Compile("x = x + y").code);
  EXPECT_EQ(Compile("x = y * x").code, Compile("x = x * y").code);
  // Not commutative: x = 3 - y copies 3 and subtracts y.
  EXPECT_EQ(Compile("x = 3 - y").code.front(), "  MOV x_LSB,#3 & 255");
  EXPECT_NE(Compile("x = y - x").code, Compile("x = x - y").code);
}

TEST(LetWord, TheCopyRunsFirstExceptForMultiplyDivideAndTheBytePair) {
  for (const char* op : {"+", "-", "&", "|", "^", "<<", ">>", "MIN", "MAX"}) {
    EXPECT_EQ(Compile(std::string("x = y ") + op + " 2").code.front(), "  MOV x_LSB,y_LSB") << op;
  }
  // These operators load the left operand into __PARAM1 first, so x is not the first thing
  // written.
  for (const char* op : {"*", "*/", "**", "/", "//"}) {
    EXPECT_EQ(Compile(std::string("x = y ") + op + " 2").code.front(), "  MOV __PARAM1,y_LSB") << op;
  }
  // The whole listing is compared: left operand to the low byte, right to the high byte, and
  // nothing else. With b = $12, x becomes $1212.
  EXPECT_EQ(Compile("x = b , b").code, (std::vector<std::string>{"  MOV x_LSB,b", "  MOV x_MSB,b"}));
}

// Matches a whole line exactly, blanks included, which is what tells "DJNZ __PARAM5, @$-23" from
// "DJNZ __PARAM5,@$-23".
bool Has(const std::vector<std::string>& code, const std::string& line) {
  return std::find(code.begin(), code.end(), line) != code.end();
}

// Texts that look shared between forms but differ by a blank or a parenthesis.
TEST(LetWord, LookAlikeTextsKeepTheirOwnSpelling) {
  EXPECT_TRUE(Has(Compile("x = ~5").code, "  MOV x_LSB,#(5 & 255) ^ 255"));
  // In the byte pair the constant fills a single byte and goes unmasked, yet the value equals the
  // masked form above: 5 ^ 255 = 250.
  EXPECT_TRUE(Has(Compile("x = b , ~5").code, "  MOV x_MSB,#5 ^ 255"));
  EXPECT_TRUE(Has(Compile("x = ABS -5").code, "  MOV x_LSB,#(||(-5)) & $FF"));
  EXPECT_TRUE(Has(Compile("x = y + 300").code, "  ADD x_LSB,#300 & 255"));
  // Same low byte as in the addition above, 300 & 255 = 44, but spelled without the blank before
  // the ampersand.
  EXPECT_TRUE(Has(Compile("x = 300 / y").code, "  MOV __PARAM1,#300& 255"));
  EXPECT_TRUE(Has(Compile("x = y / 7").code, "  MOV __PARAM3,#7& 255"));
  EXPECT_TRUE(Has(Compile("x = y / zz").code, "  DJNZ __PARAM5, @$-23"));
  EXPECT_TRUE(Has(Compile("x = y // zz").code, "  DJNZ __PARAM5,@$-23"));
  EXPECT_TRUE(Has(Compile("x = y MIN 1000").code, "  CJAE x_LSB,#(1000 & 255),@$+9"));
  EXPECT_TRUE(Has(Compile("x = x &~ 255").code, "  AND x_LSB,#~(255 & 255)"));
  EXPECT_TRUE(Has(Compile("x = b &~ 255").code, "  MOV __PARAM1,#~(255 & 255)"));
  // The high byte of the constant: 1000 >> 8 = 3.
  EXPECT_TRUE(Has(Compile("x = 1000 &~ b").code, "  AND __PARAM2,#(1000 >> 8)"));
}

// The two expectations are independent: "x = y / 0" reports an error and still counts as handled.
struct HandledCase {
  const char* line;
  bool handled;
  std::vector<std::string> errors;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HandledCase; a failing row is then shown as its source line.
void PrintTo(const HandledCase& c, std::ostream* os) { *os << c.line; }

class LetWordHandled : public ::testing::TestWithParam<HandledCase> {};

TEST_P(LetWordHandled, ReportsAndHandled) {
  const LineResult r = Compile(GetParam().line);
  EXPECT_EQ(r.taken, GetParam().handled);
  // Compares the full list in order, so "8 x" must come before "8 *", and an extra report fails
  // the row.
  EXPECT_EQ(r.reports, GetParam().errors);
}

// GoogleTest numbers the rows by position, so inserting one in the middle renames the tests after
// it.
INSTANTIATE_TEST_SUITE_P(
    Forms, LetWordHandled,
    ::testing::Values(HandledCase{"x = y", true, {}}, HandledCase{"x = x", true, {}},
                      HandledCase{"x = y + K", true, {}}, HandledCase{"x = y / 0", true, {"8 0"}},
                      HandledCase{"x = y / K", true, {}},  // an expression constant may be anything
                      HandledCase{"x = x * x", false, {"8 x", "8 *"}},
                      HandledCase{"x = y FOO zz", false, {"8 FOO"}},
                      HandledCase{"x = y << flag", false, {"8 flag", "8 <<"}},
                      HandledCase{"x = y + -flag", true, {"6 flag"}},
                      HandledCase{"x = y + -zz", false, {"6 zz"}},
                      HandledCase{"x = ABS -y", false, {"6 y"}},
                      HandledCase{"x = y &~ zz", true, {"8 y"}},
                      HandledCase{"x = FOO y", false, {"9 FOO"}},
                      HandledCase{"x = y + zz + b", false, {"10"}}));

}  // namespace
}  // namespace vortel
