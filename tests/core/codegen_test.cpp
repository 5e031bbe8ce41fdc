// The lines of the shared code generators and the counts they report: delays, the bank restore,
// call arguments. Their timing and values are proved on the bench (tests/sim/delay_exec_test.cpp,
// tests/sim/loaders_exec_test.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "core/delay.hpp"
#include "core/bank.hpp"
#include "core/values.hpp"
#include "core/text.hpp"

namespace vortel::testing {
namespace {

using Lines = std::vector<std::string>;

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {{0.5, 0},   {1.5, 2},    {2.5, 2},        {3.5, 4},
                                             {-0.5, 0},  {-1.5, -2},  {2.4999999, 2},  {2.5000001, 3},
                                             {7.0, 7},   {49995.5, 49996}, {1e12 + 0.5, 1e12}};
  for (auto [x, want] : cases) EXPECT_EQ(RoundHalfEven(x), want) << x;
}

// --- EmitDelay -------------------------------------------------------------------------------

struct DelayCase {
  std::int64_t freq;
  std::int32_t overhead;
  double us;
  Lines lines;
  int words;
};

TEST(EmitDelay, LinesAndWords) {
  const DelayCase cases[] = {
      // 50 cycles: ten passes of the inner loop.
      {50000000, 0, 1, {"  MOV __PARAM4,#10", "  DJNZ __PARAM4,@$"}, 5},
      // 4 cycles: one pause of 4.
      {4000000, 0, 1, {"  JMP @$+2"}, 2},
      {4000000, 0, 1.75, {"  MOV __PARAM4,#1", "  DJNZ __PARAM4,@$", "  NOP", "  NOP"}, 7},
      // 1280 cycles: a full inner loop, its counter loaded with 0.
      {50000000, 0, 25.6, {"  MOV __PARAM4,#0", "  DJNZ __PARAM4,@$"}, 5},
      // 49995 cycles: 38 middle rounds of 1283 cycles, 247 inner passes, the load and fall-through
      // cycles and one NOP.
      {50000000, 5, 1000,
       {"  MOV __PARAM3,#39", "  MOV __PARAM4,#247", "  DJNZ __PARAM4,@$", "  DJNZ __PARAM3,@$-3", "  NOP"},
       11},
      // One second at 50 MHz: all three counters.
      {50000000, 0, 1000000,
       {"  MOV __PARAM2,#153", "  MOV __PARAM3,#59", "  MOV __PARAM4,#204", "  DJNZ __PARAM4,@$",
        "  DJNZ __PARAM3,@$-3", "  DJNZ __PARAM2,@$-6", "  JMP @$+2"},
       17},
  };
  for (const DelayCase& c : cases) {
    StatementRig rig(kSX28);
    rig.st.Freq = c.freq;
    SCOPED_TRACE(IntText(c.freq) + " Hz, " + std::to_string(c.us) + " us, overhead " + IntText(c.overhead));
    EXPECT_EQ(Counted(rig.st, EmitDelay, c.overhead, c.us), c.words);
    EXPECT_TRUE(rig.Take().code.empty()) << "counting wrote lines";
    EXPECT_EQ(Written(rig.st, EmitDelay, c.overhead, c.us), c.words);
    EXPECT_EQ(rig.Take().code, c.lines);
  }
}

// No cycle left: no instruction, but a pending source line gets a line of its own when writing;
// counting writes nothing and leaves the source line pending.
TEST(EmitDelay, NothingToWaitFlushesThePendingSourceLine) {
  for (double us : {0.1, -0.1, 0.0}) {
    StatementRig rig(kSX28);
    rig.st.SourceLine = "PAUSEUS 0";
    EXPECT_EQ(Counted(rig.st, EmitDelay, 10, us), 0);
    EXPECT_EQ(rig.TakeCode(), "") << us;
    EXPECT_EQ(Written(rig.st, EmitDelay, 10, us), 0);
    EXPECT_EQ(rig.TakeCode(), PadRight("", 32) + " ;PAUSEUS 0\n") << us;
    EXPECT_EQ(Written(rig.st, EmitDelay, 10, us), 0);
    EXPECT_EQ(rig.TakeCode(), "") << "the source line was written once";
  }
}

// A wait longer than one set of loops repeats the sets; one beyond 64 sets is refused.
TEST(EmitDelay, VeryLongWaits) {
  const double longestUs = 84083464.0 / 50.0;  // the longest set of loops at 50 MHz
  StatementRig rig(kSX28);
  Lines full = {"  MOV __PARAM2,#0", "  MOV __PARAM3,#0", "  MOV __PARAM4,#0", "  DJNZ __PARAM4,@$",
                "  DJNZ __PARAM3,@$-3", "  DJNZ __PARAM2,@$-6", "  JMP @$+2"};
  EXPECT_EQ(Written(rig.st, EmitDelay, 0, longestUs), 17);
  EXPECT_EQ(rig.Take().code, full);
  EXPECT_EQ(Written(rig.st, EmitDelay, 0, 2 * longestUs), 34);
  Lines twice = full;
  twice.insert(twice.end(), full.begin(), full.end());
  EXPECT_EQ(rig.Take().code, twice);
  EXPECT_EQ(rig.st.ErrorCount, 0);

  EXPECT_EQ(Counted(rig.st, EmitDelay, 0, 65.0 * longestUs), 0);
  EXPECT_EQ(rig.st.ErrorCount, 0) << "counting reports nothing";
  EXPECT_EQ(Written(rig.st, EmitDelay, 0, 65.0 * longestUs), 0);
  EXPECT_EQ(rig.st.ErrorCount, 1);
  EXPECT_NE(rig.Err().find("Error 8, Pass 1: INVALID PARAMETER"), std::string::npos);
  EXPECT_EQ(Written(rig.st, EmitDelay, 0, 1e300), 0);
  EXPECT_EQ(rig.st.ErrorCount, 2);
}

// --- RestoreBank -----------------------------------------------------------------------------

TEST(RestoreBank, ByDeviceAndBank) {
  struct Case {
    const Chip& chip;
    std::function<void(StatementRig&)> bank;  // what BANK made of CurrentBank; none = as DEVICE left it
    std::string line;
    int words;
  };
  auto constant = [](const char* text, std::int32_t value) {
    return [=](StatementRig& r) { r.st.Symbols.CurrentBank = r.NewConstant(text, value); };
  };
  auto variable = [](StatementRig& r) { r.st.Symbols.CurrentBank = r.Byte("bv", 0x15); };
  auto none = [](StatementRig&) {};
  const Case cases[] = {
      {kSX18, none, "  BANK $00", 1},          {kSX20, none, "  BANK $00", 1},
      {kSX28, none, "  BANK $00", 1},          {kSX48, none, "  MOV FSR,#$10", 2},
      {kSX52, none, "  MOV FSR,#$10", 2},      {kSX28, constant("1", 1), "  BANK 1", 1},
      {kSX52, constant("$00", 0), "  CLR FSR", 1}, {kSX52, constant("$30", 0x30), "  MOV FSR,#$30", 2},
      {kSX18, variable, "  MOV FSR,#bv", 2},   {kSX28, variable, "  MOV FSR,#bv", 2},
      {kSX52, variable, "  MOV FSR,#bv", 2},
  };
  for (const Case& c : cases) {
    StatementRig rig(c.chip);
    c.bank(rig);
    SCOPED_TRACE(std::string(c.chip.name) + " " + c.line);
    EXPECT_EQ(Counted(rig.st, RestoreBank), c.words);
    EXPECT_TRUE(rig.Take().code.empty());
    EXPECT_EQ(Written(rig.st, RestoreBank), c.words);
    EXPECT_EQ(rig.Take().code, Lines{c.line});
  }
}

// Before any DEVICE line the bank is the constant $00.
TEST(RestoreBank, BeforeAnyDevice) {
  StatementRig rig(kSX18, false);
  ASSERT_EQ(rig.st.Symbols.CurrentBank, nullptr);
  EXPECT_EQ(Written(rig.st, RestoreBank), 1);
  EXPECT_EQ(rig.Take().code, Lines{"  BANK $00"});
  EXPECT_EQ(Counted(rig.st, RestoreBank), 1);
}

// --- LoadSubArguments ------------------------------------------------------------------------

struct ArgText {
  std::string what;
  std::vector<std::uint8_t> types;          // declared argument types; empty: call of a label
  std::function<void(StatementRig&)> words;      // words 4, 6, ...
  Lines lines;
  int registers;
};

std::function<void(StatementRig&)> Arg(const char* name, const char* prefix = "") {
  return [=](StatementRig& r) { r.SetWord(4, FindSymbol(r.st, name), prefix); };
}
std::function<void(StatementRig&)> ConstArg(const char* text, std::int32_t value, const char* prefix = "") {
  return [=](StatementRig& r) { r.SetWord(4, r.NewConstant(text, value), prefix); };
}

void CheckArguments(const ArgText& c) {
  StatementRig rig(kSX28);
  SmallChipVariables(rig);
  int subIndex = 0;
  if (!c.types.empty()) {
    SubEntry sub;
    sub.Name = "ROUTINE";
    for (std::size_t t = 0; t < c.types.size() && t < 5; ++t) sub.ArgType[t + 1] = c.types[t];
    rig.st.SubTable.push_back(sub);
    subIndex = 1;
  }
  c.words(rig);
  SCOPED_TRACE(c.what);
  EXPECT_EQ(Written(rig.st, LoadSubArguments, subIndex, 4), c.registers);
  EXPECT_EQ(rig.Take().code, c.lines);
  EXPECT_EQ(rig.st.ErrorCount, 0) << rig.Err();
}

TEST(LoadSubArguments, EachKind) {
  float oneAndHalf = 1.5f;
  std::int32_t bits;
  std::memcpy(&bits, &oneAndHalf, sizeof bits);
  const ArgText cases[] = {
      {"word", {0}, Arg("wv"), {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB"}, 2},
      {"word as WORD", {2}, Arg("wv"), {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB"}, 2},
      {"word as BYTE: its first byte", {1}, Arg("wv"), {"  MOV __PARAM1,wv"}, 1},
      {"byte", {0}, Arg("b"), {"  MOV __PARAM1,b"}, 1},
      {"byte as WORD", {2}, Arg("b"), {"  MOV __PARAM1,b", "  CLR __PARAM2"}, 2},
      {"~byte as WORD", {2}, Arg("b", "~"), {"  MOV W,/b", "  MOV __PARAM1,W", "  CLR __PARAM2"}, 2},
      // The 16-bit negative: the high byte stays $FF unless the INC left the low byte 0.
      {"-byte as WORD", {2}, Arg("b", "-"),
       {"  MOV W,/b", "  MOV __PARAM1,W", "  INC __PARAM1", "  MOV __PARAM2,#$FF", "  SNZ", "  CLR __PARAM2"}, 2},
      {"array: one register per byte", {0}, Arg("trio"),
       {"  MOV FSR,#trio", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND", "  INC FSR", "  MOV __PARAM3,IND",
        "  BANK $00"},
       3},
      {"array as BYTE", {1}, Arg("trio"), {"  MOV FSR,#trio", "  MOV __PARAM1,IND", "  BANK $00"}, 1},
      {"array as WORD", {2}, Arg("trio"),
       {"  MOV FSR,#trio", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND", "  BANK $00"}, 2},
      {"element as WORD",
       {2},
       [](StatementRig& r) {
         Operand* a = FindSymbol(r.st, "arr");
         r.SetWord(4, r.Element(*a, "arr", a->value, FindSymbol(r.st, "idx")));
       },
       {"  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  MOV __PARAM1,IND", "  CLR __PARAM2", "  BANK $00"},
       2},
      {"-element as BYTE", {1},
       [](StatementRig& r) { r.SetWord(4, r.Element(*FindSymbol(r.st, "arr"), "arr+2", 0x72, nullptr), "-"); },
       {"  MOV FSR,#arr+2", "  MOV W,/IND", "  MOV __PARAM1,W", "  INC __PARAM1", "  BANK $00"},
       1},
      {"bit", {0}, Arg("f"), {"  CLR __PARAM1", "  ADDB __PARAM1,f"}, 1},
      {"bit as WORD", {2}, Arg("f"), {"  CLR __PARAM1", "  ADDB __PARAM1,f", "  CLR __PARAM2"}, 2},
      {"-bit as WORD: 0 or -1", {2}, Arg("f", "-"),
       {"  CLR __PARAM1", "  SUBB __PARAM1,f", "  MOV __PARAM2,__PARAM1"}, 2},
      {"text", {0},
       [](StatementRig& r) { r.SetWord(4, r.NewConstant("\"Hi!\"", 'H'), "", "\"Hi!\""); },
       {"  JMP @$+6", "  DW \"Hi!\",0", "  MOV __PARAM1,#($-4) & $FF", "  MOV __PARAM2,#($-6) >> 8"},
       2},
      {"constant", {0}, ConstArg("10", 10), {"  MOV __PARAM1,#10"}, 1},
      {"constant above 255", {0}, ConstArg("300", 300), {"  MOV __PARAM1,#300 & 255", "  MOV __PARAM2,#300 >> 8"}, 2},
      {"constant above 255 as BYTE: its low byte", {1}, ConstArg("300", 300), {"  MOV __PARAM1,#300 & 255"}, 1},
      {"constant as WORD", {2}, ConstArg("10", 10), {"  MOV __PARAM1,#10", "  CLR __PARAM2"}, 2},
      {"WCON", {0}, [](StatementRig& r) { r.SetWord(4, r.Constant("W5", 5, true)); }, {"  MOV __PARAM1,#W5", "  CLR __PARAM2"}, 2},
      // A "-" and a negative value need the high byte, unless the argument is declared BYTE.
      {"-constant", {0}, ConstArg("5", 5, "-"), {"  MOV __PARAM1,#(-5) & 255", "  MOV __PARAM2,#(-5) >> 8"}, 2},
      {"-constant as WORD", {2}, ConstArg("5", 5, "-"), {"  MOV __PARAM1,#(-5) & 255", "  MOV __PARAM2,#(-5) >> 8"}, 2},
      {"-constant as BYTE", {1}, ConstArg("5", 5, "-"), {"  MOV __PARAM1,#(-5) & 255"}, 1},
      {"negative CON as BYTE", {1}, [](StatementRig& r) { r.SetWord(4, r.Constant("NEG", -5)); },
       {"  MOV __PARAM1,#NEG & 255"}, 1},
      {"negative CON", {0}, [](StatementRig& r) { r.SetWord(4, r.Constant("NEG", -5)); },
       {"  MOV __PARAM1,#NEG & 255", "  MOV __PARAM2,#NEG >> 8"}, 2},
      {"~constant as BYTE", {1}, ConstArg("5", 5, "~"), {"  MOV __PARAM1,#5 ^ 255"}, 1},
      {"~constant as WORD", {2}, ConstArg("5", 5, "~"),
       {"  MOV __PARAM1,#(5 & 255) ^ 255", "  MOV __PARAM2,#(5 >> 8) ^ 255"}, 2},
      {"fraction", {0},
       [bits](StatementRig& r) {
         Operand* c = r.NewConstant("1.5", bits);
         c->kind = kFloatConstant;
         r.SetWord(4, c);
       },
       {"  MOV __PARAM1,#$3F", "  MOV __PARAM2,#$C0", "  MOV __PARAM3,#$00", "  MOV __PARAM4,#$00"},
       4},
      {"-fraction: the sign turned", {0},
       [bits](StatementRig& r) {
         Operand* c = r.NewConstant("1.5", bits);
         c->kind = kFloatConstant;
         r.SetWord(4, c, "-");
       },
       {"  MOV __PARAM1,#$BF", "  MOV __PARAM2,#$C0", "  MOV __PARAM3,#$00", "  MOV __PARAM4,#$00"},
       4},
      {"code label", {0},
       [](StatementRig& r) {
         Operand* l = r.NewConstant("Here", -1);
         InitCodeLabel(*l, "Here");
         r.SetWord(4, l);
       },
       {"  MOV __PARAM1,#Here & $FF", "  MOV __PARAM2,#Here >> 8"}, 2},
      // Declared WORD, BYTE, called with a byte and a word.
      {"byte, word as WORD, BYTE", {2, 1},
       [](StatementRig& r) {
         r.SetWord(4, FindSymbol(r.st, "b"));
         r.SetWord(6, FindSymbol(r.st, "wv"));
       },
       {"  MOV __PARAM1,b", "  CLR __PARAM2", "  MOV __PARAM3,wv"}, 3},
      // A label that is no declared routine: every argument untyped.
      {"call of a label", {}, Arg("b"), {"  MOV __PARAM1,b"}, 1},
  };
  for (const ArgText& c : cases) CheckArguments(c);
}

TEST(LoadSubArguments, FractionThenByteReachesThePARAM5) {
  StatementRig rig(kSX28);
  SmallChipVariables(rig);
  Operand* c = rig.NewConstant("2.0", 0x40000000);
  c->kind = kFloatConstant;
  rig.SetWord(5, c);
  rig.SetWord(7, FindSymbol(rig.st, "b"));
  EXPECT_EQ(Written(rig.st, LoadSubArguments, 0, 5), 5);
  EXPECT_EQ(rig.Take().code, (Lines{"  MOV __PARAM1,#$40", "  MOV __PARAM2,#$00", "  MOV __PARAM3,#$00",
                                    "  MOV __PARAM4,#$00", "  MOV __PARAM5,b"}));
}

TEST(LoadSubArguments, NoArgumentsLoadNothing) {
  StatementRig rig(kSX28);
  rig.st.ParamCount = 3;
  EXPECT_EQ(Written(rig.st, LoadSubArguments, 0, 4), 0);
  EXPECT_TRUE(rig.Take().code.empty());
}

// Only __PARAM1 to __PARAM5 exist. What does not fit is not loaded but counted, so the call's
// check against the routine's limits sees it; for a label, which has no limits, error 10 is
// reported here. Argument types past the fifth count as not given.
TEST(LoadSubArguments, MoreThanFiveRegisters) {
  for (int subIndex : {0, 1}) {
    StatementRig rig(kSX28);
    SmallChipVariables(rig);
    SubEntry sub;
    sub.Name = "ROUTINE";
    sub.ArgType.fill(2);
    rig.st.SubTable.push_back(sub);
    for (int k = 4; k <= 16; k += 2) rig.SetWord(k, FindSymbol(rig.st, "b"));  // seven bytes
    int registers = Written(rig.st, LoadSubArguments, subIndex, 4);
    Lines lines = rig.Take().code;
    int loads = 0;
    for (const std::string& l : lines) loads += l.rfind("  MOV __PARAM", 0) == 0 ? 1 : 0;
    if (subIndex == 0) {
      EXPECT_EQ(registers, 7);
      EXPECT_EQ(loads, 5);
      EXPECT_EQ(rig.st.ErrorCount, 1);
      EXPECT_NE(rig.Err().find("Error 10, Pass 1: INVALID NUMBER OF PARAMETERS"), std::string::npos);
    } else {
      // The five bytes declared WORD take two registers each, the two after them one each: two
      // arguments fit.
      EXPECT_EQ(registers, 12);
      EXPECT_EQ(loads, 2);
      EXPECT_EQ(rig.st.ErrorCount, 0);
    }
    for (const std::string& l : lines) EXPECT_EQ(l.find("__PARAM6"), std::string::npos) << l;
  }
  // A whole array of 8 bytes passed untyped.
  StatementRig rig(kSX28);
  SmallChipVariables(rig);
  rig.SetWord(4, FindSymbol(rig.st, "arr"));
  EXPECT_EQ(Written(rig.st, LoadSubArguments, 0, 4), 8);
  EXPECT_TRUE(rig.Take().code.size() <= 1u);  // only the error line
  EXPECT_EQ(rig.st.ErrorCount, 1);
}

}  // namespace
}  // namespace vortel::testing
