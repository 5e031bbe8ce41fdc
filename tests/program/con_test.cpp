// CON and WCON: every value form, the value stored, the definition line and the errors.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Feeds CON, WCON and related lines to a StatementRig and compares the generated code, the error
// numbers and the symbol left behind. Each ConCase row drives ConForm: the rig optionally opens a
// body, runs the preparatory lines, then runs the line under test, whose result alone is compared.
// The separate tests below cover what one row cannot show, namely a local constant giving way to a
// global one, and text substitutions, which live in their own list and not among the symbols.
struct ConCase {
  std::vector<std::string> before;
  const char* line;
  Lines src;
  std::vector<int> errors;
  // Whether the statement was accepted as taken. This is separate from errors: a duplicate name
  // reports error 2 and is still taken, while a missing value reports error 9 and is not.
  bool handled;
  // The symbol named by word 1 afterwards: kind, value, element count; nullopt: none.
  std::optional<int> kind = std::nullopt;
  // For a fractional constant this is the bit pattern of the 32-bit float, so #1.5 is 0x3FC00000.
  // An expression such as a + 1 is left to the assembler, and its symbol holds -99999 in place of
  // a result.
  int value = 0;
  int elements = 0;
  // Opens the body before the preparatory lines run, so symbols from those lines are local too.
  bool inBody = false;
};

void PrintTo(const ConCase& c, std::ostream* os) { *os << c.line; }

class ConForm : public ::testing::TestWithParam<ConCase> {};

// The name is taken from the rig's words after the line has run, so a row need not repeat it. Rows
// without a kind require that no symbol of that name exists, which covers both refused lines and
// text substitutions.
TEST_P(ConForm, StoresTheValueAndWritesTheLine) {
  const ConCase& c = GetParam();
  StatementRig d{Listing::kCodeOnly};
  if (c.inBody) d.OpenBody();
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.taken, c.handled);
  const std::string name = d.st.ParamText[1];
  Operand* op = d.Find(name);
  // The return matters: the checks below dereference op, which is null here when the test passes.
  if (!c.kind) {
    EXPECT_EQ(op, nullptr) << name;
    return;
  }
  ASSERT_NE(op, nullptr) << name;
  EXPECT_EQ(op->kind, *c.kind);
  EXPECT_EQ(op->value, c.value);
  EXPECT_EQ(op->elementCount, c.elements);
  EXPECT_EQ(op->local, c.inBody ? 1 : 0);
}

// Test names carry the row's index within its own suite, so inserting a row renumbers the ones
// after it.
auto Name = [](const ::testing::TestParamInfo<ConCase>& info) { return "Case" + std::to_string(info.index); };

// In the duplicate rows the expected value is the earlier one: after k CON 5 and k CON 6, the
// written line says 6 but the symbol still holds 5. The x VAR BYTE row likewise keeps its byte
// variable at 0x0D.
INSTANTIATE_TEST_SUITE_P(
    Con, ConForm,
    ::testing::Values(
        ConCase{{}, "k CON 5", {"k                EQU  5"}, {}, true, kConstant, 5},
        ConCase{{}, "k CON $1F", {"k                EQU  $1F"}, {}, true, kConstant, 31},
        ConCase{{}, "k CON 1_000", {"k                EQU  1000"}, {}, true, kConstant, 1000},
        ConCase{{}, "k CON %1010_0000", {"k                EQU  %1010_0000"}, {}, true, kConstant, 160},
        ConCase{{}, "k CON -5", {"k                EQU  -5"}, {}, true, kConstant, -5},
        ConCase{{}, "k CON -2147483648", {"k                EQU  -2147483648"}, {}, true, kConstant, -2147483647 - 1},
        ConCase{{}, "k CON ~5", {"k                EQU  5"}, {}, true, kConstant, 5},
        ConCase{{}, "k CON \"A\"", {"k                EQU  \"A\""}, {}, true, kConstant, 65},
        // A quoted text of two characters or more is a text substitution, no symbol.
        ConCase{{}, "t CON \"RB.3\"", {"t             =  \"RB.3\""}, {}, true},
        ConCase{{}, "t CON \"a b\"", {"t             =  \"a b\""}, {}, true},
        // Expressions go to the assembler as written, without blanks.
        ConCase{{}, "e CON a + 1", {"e                EQU  a+1"}, {}, true, kConstant, -99999},
        ConCase{{}, "e CON -a * 2", {"e                EQU  -a*2"}, {}, true, kConstant, -99999},
        ConCase{{}, "e CON 1 + -2", {"e                EQU  1+-2"}, {}, true, kConstant, -99999},
        ConCase{{}, "fl CON #1.5", {"fl               EQU  $3FC00000"}, {}, true, kFloatConstant, 0x3FC00000},
        ConCase{{}, "fl CON -#1.5", {"fl               EQU  $BFC00000"}, {}, true, kFloatConstant,
                static_cast<int>(0xBFC00000u)},
        ConCase{{}, "fl CON #0.5", {"fl               EQU  $3F000000"}, {}, true, kFloatConstant, 0x3F000000},
        // Duplicates are refused but keep their line.
        ConCase{{"k CON 5"}, "k CON 6", {"k                EQU  6"}, {2}, true, kConstant, 5},
        ConCase{{"fl CON #1.0"}, "fl CON #2.0", {"fl               EQU  $40000000"}, {2}, true, kFloatConstant,
                0x3F800000},
        ConCase{{"x VAR BYTE"}, "x CON 6", {"x                EQU  6"}, {2}, true, kByteVar, 0x0D},
        // Errors.
        ConCase{{}, "k CON", {}, {9}, false},
        ConCase{{"x VAR BYTE"}, "k CON x", {}, {4}, false},
        ConCase{{}, "k CON nothing", {}, {4}, false},
        ConCase{{}, "k CON RB.3", {}, {4}, false}),
    Name);

// WCON differs from CON in giving its symbol an element count of 2 and in refusing fractional
// values and longer quoted texts with error 4. A single quoted character is still a number, so "A"
// gives 65.
INSTANTIATE_TEST_SUITE_P(
    Wcon, ConForm,
    ::testing::Values(
        ConCase{{}, "wk WCON 300", {"wk               EQU  300"}, {}, true, kConstant, 300, 2},
        ConCase{{}, "wk WCON -1", {"wk               EQU  -1"}, {}, true, kConstant, -1, 2},
        ConCase{{}, "wk WCON \"A\"", {"wk               EQU  \"A\""}, {}, true, kConstant, 65, 2},
        ConCase{{}, "wk WCON a + 1", {"wk               EQU  a+1"}, {}, true, kConstant, -99999, 2},
        ConCase{{}, "wk WCON \"hello\"", {}, {4}, false},
        ConCase{{}, "wk WCON #1.5", {}, {4}, false},
        ConCase{{}, "wk WCON", {}, {9}, false}),
    Name);

// Inside a body the definition is written with = instead of EQU, and the symbol is marked local.
// The kinds, values and element counts match those of the same forms outside.
INSTANTIATE_TEST_SUITE_P(
    Bodies, ConForm,
    ::testing::Values(
        ConCase{{}, "k CON 7", {"k             =  7"}, {}, true, kConstant, 7, 0, true},
        ConCase{{}, "k CON -7", {"k             =  -7"}, {}, true, kConstant, -7, 0, true},
        ConCase{{}, "e CON a * 2", {"e             =  a*2"}, {}, true, kConstant, -99999, 0, true},
        ConCase{{}, "fl CON #1.0", {"fl            =  $3F800000"}, {}, true, kFloatConstant, 0x3F800000, 0, true},
        ConCase{{}, "wk WCON 9", {"wk            =  9"}, {}, true, kConstant, 9, 2, true},
        ConCase{{}, "t CON \"text\"", {"t             =  \"text\""}, {}, true, std::nullopt, 0, 0, true},
        ConCase{{"k CON 7"}, "k CON 8", {"k             =  8"}, {2}, true, kConstant, 7, 0, true}),
    Name);

// A local constant hides a global one of the same name until the body's symbols are dropped.
TEST(ConScope, ALocalConstantShadowsAGlobalUntilTheBodyEnds) {
  StatementRig d{Listing::kCodeOnly};
  d.Line("limit CON 5");
  // The count is taken after the global CON and before the body's own, so that DropLocalSymbols
  // later removes the 9 and leaves the 5.
  SaveSymbolCount(d.st);
  d.OpenBody();
  LineResult local = d.Line("limit CON 9");
  EXPECT_TRUE(local.errors.empty());
  // The lookup ignores case: LIMIT finds the symbol that was defined as limit.
  EXPECT_EQ(d.Find("LIMIT")->value, 9);
  // Only integer constants may shadow: a fractional one of that name is a duplicate.
  EXPECT_EQ(d.Line("limit CON #1.0").errors, std::vector<int>{2});
  d.st.Body.InSub = false;
  DropLocalSymbols(d.st);
  EXPECT_EQ(d.Find("limit")->value, 5);
  EXPECT_EQ(d.Find("limit")->local, 0);
}

// The name is replaced before VAR is interpreted, so the line is handled as led VAR RB.3 and led
// becomes a bit variable. The name ledpin itself never enters the symbol table.
TEST(ConText, LaterLinesSeeTheTextInPlaceOfTheName) {
  StatementRig d{Listing::kCodeOnly};
  d.Line("ledpin CON \"RB.3\"");
  LineResult r = d.Line("led VAR ledpin");
  EXPECT_EQ(r.code, Lines{"led              EQU  RB.3"});
  ASSERT_NE(d.Find("led"), nullptr);
  EXPECT_EQ(d.Find("led")->kind, kBitVar);
  EXPECT_EQ(d.Find("ledpin"), nullptr);
}

TEST(ConText, TheHundredAndFirstTextIsRefused) {
  StatementRig d{Listing::kCodeOnly};
  // The names t0 to t99 fill the list to its limit of 100. ASSERT stops the test at the first
  // failure, since the checks below mean nothing unless the list is full.
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(d.Line("t" + std::to_string(i) + " CON \"text\"").errors.empty()) << i;
  }
  LineResult r = d.Line("t100 CON \"text\"");
  EXPECT_EQ(r.errors, std::vector<int>{32});
  EXPECT_FALSE(r.taken);
  // A refused text leaves no trace: no line is written and the list stays at 100 entries.
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.st.TextSubstitutions.size(), 100u);
}

}  // namespace
}  // namespace vortel
