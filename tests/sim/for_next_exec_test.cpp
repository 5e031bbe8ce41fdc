// FOR and NEXT run on the chip: every loop at the limits of its control's type, on a small (SX28)
// and a big (SX52) chip. The bench watches the body's label, so each pass is counted and the
// control's value is read at every pass; the body's assembler lines scramble W and the flags as
// real code would. A loop that runs past its cycle budget fails.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

// A chip of the one chip table, the name the traces show and a line right after the Start
// label (BANK 0 on the SX52).
struct Target {
  const vortel::testing::Chip& chip;
  const char* name;
  const char* afterStart;
};

const Target kSx28{vortel::testing::kSX28, "SX28", ""};
const Target kSx52{vortel::testing::kSX52, "SX52", ""};
const Target kSx52Bank0{vortel::testing::kSX52, "SX52 after BANK 0", "  BANK 0\n"};

const char kDecls[] =
    "b VAR BYTE\nx VAR BYTE\ns VAR BYTE\ni VAR WORD\nn VAR WORD\nwv VAR WORD\nws VAR WORD\n"
    "arr VAR BYTE(4)\nNEG CON -5\n"
    // Constants whose values only the assembler computes: 255, 256 and -5.
    "K1 CON 1\nKE CON K1 * 255\nKS CON K1 * 256\nKN CON K1 - 6\n";

// What the test reads as the control's value at each pass.
enum class Control { kByte, kWord, kArr0, kArr2, kTbl };

struct Setting {
  const char* name;
  int value;
  bool word;
};

struct LoopCase {
  const char* forLine;
  std::vector<Setting> settings;
  Control control;
  long passes;
  long first;  // -1: not checked
  long last;
  long step;   // the difference of two passes' values (at the control's width); 0: not checked
};

// The program: the loop with a body of assembler lines, then Done.
std::string Program(const Target& chip, const std::string& extraDecls, const std::string& forLine) {
  return vortel::testing::ProgramHeader(chip.chip) + kDecls + extraDecls + "PROGRAM Start\nStart:\n" + chip.afterStart + "  " +
         forLine + "\nBody:\n\\  MOV W,#$5A\n\\  STZ\n\\  STC\n  NEXT\nDone:\n  NOP\n  END\n";
}

int Address(const Bench& b, const char* name) { return b.program().find(name)->value; }

long Read(Bench& b, Control c, int tblHigh) {
  switch (c) {
    case Control::kByte: return b.byte("b");
    case Control::kWord: return b.word("i");
    case Control::kArr0: return b.core().reg(Address(b, "arr"));
    case Control::kArr2: return b.core().reg(Address(b, "arr") + 2);
    case Control::kTbl: return b.core().reg(Address(b, "tbl")) | (b.core().reg(tblHigh) << 8);
  }
  return -1;
}

long Width(Control c) { return c == Control::kWord || c == Control::kTbl ? 65536 : 256; }

// Runs from Start to Done and checks every pass of the body.
void RunLoop(Bench& b, const LoopCase& c, int tblHigh = -1) {
  b.reset();
  b.run_until("Start");
  for (const Setting& s : c.settings) {
    if (s.word) {
      b.set_word(s.name, static_cast<uint16_t>(s.value));
    } else {
      b.set_byte(s.name, static_cast<uint8_t>(s.value));
    }
  }
  const int body = b.program().label("Body");
  const int done = b.program().label("Done");
  const uint64_t budget = static_cast<uint64_t>(c.passes) * 120 + 2000;
  const uint64_t start = b.cycles();
  long passes = 0;
  long first = -1;
  long previous = -1;
  long last = -1;
  while (b.pc() != done) {
    b.core().step();
    ASSERT_LT(b.cycles() - start, budget) << "the loop runs on after " << passes << " passes (last value " << last
                                          << ")";
    if (b.pc() != body) continue;
    const long v = Read(b, c.control, tblHigh);
    if (passes == 0) first = v;
    if (passes > 0 && c.step != 0) {
      const long m = Width(c.control);
      ASSERT_EQ(((v - previous) % m + m) % m, (c.step % m + m) % m) << "pass " << passes << " after " << previous;
    }
    previous = v;
    last = v;
    ++passes;
  }
  EXPECT_EQ(passes, c.passes);
  if (c.first >= 0) {
    EXPECT_EQ(first, c.first);
  }
  if (c.last >= 0) {
    EXPECT_EQ(last, c.last);
  }
}

void RunCases(const std::vector<LoopCase>& cases, const std::vector<const Target*>& chips) {
  for (const Target* chip : chips) {
    for (const LoopCase& c : cases) {
      SCOPED_TRACE(std::string(chip->name) + ": " + c.forLine);
      Bench b = Bench::from_basic(Program(*chip, "", c.forLine));
      RunLoop(b, c);
    }
  }
}

const std::vector<const Target*> kBothChips{&kSx28, &kSx52};

TEST(SxForNext, ByteControlAtTheLimitsOfItsType) {
  RunCases(
      {
          {"FOR b = 0 TO 9", {}, Control::kByte, 10, 0, 9, 1},
          {"FOR b = 0 TO 254", {}, Control::kByte, 255, 0, 254, 1},
          {"FOR b = 0 TO 255", {}, Control::kByte, 256, 0, 255, 1},
          {"FOR b = 0 TO -1", {}, Control::kByte, 256, 0, 255, 1},
          {"FOR b = 0 TO -5", {}, Control::kByte, 252, 0, 251, 1},
          {"FOR b = 255 TO 5", {}, Control::kByte, 1, 255, 255, 0},
          {"FOR b = 250 TO 10 STEP 10", {}, Control::kByte, 1, 250, 250, 0},
          {"FOR b = 10 TO 250 STEP 10", {}, Control::kByte, 25, 10, 250, 10},
          {"FOR b = 0 TO 100 STEP 7", {}, Control::kByte, 15, 0, 98, 7},
          {"FOR b = 1 TO 253 STEP 2", {}, Control::kByte, 127, 1, 253, 2},
          {"FOR b = 5 TO 1 STEP -1", {}, Control::kByte, 5, 5, 1, -1},
          {"FOR b = 5 TO 0 STEP -1", {}, Control::kByte, 6, 5, 0, -1},
          {"FOR b = 0 TO 1 STEP -1", {}, Control::kByte, 1, 0, 0, 0},
          {"FOR b = 255 TO 0 STEP -1", {}, Control::kByte, 256, 255, 0, -1},
          {"FOR b = 255 TO 128 STEP -1", {}, Control::kByte, 128, 255, 128, -1},
          {"FOR b = 10 TO 2 STEP -3", {}, Control::kByte, 4, 10, 1, -3},
          {"FOR b = 0 TO 255 STEP 128", {}, Control::kByte, 2, 0, 128, 128},
          {"FOR b = 1 TO 255 STEP 127", {}, Control::kByte, 3, 1, 255, 127},
          {"FOR b = 0 TO 127 STEP 127", {}, Control::kByte, 2, 0, 127, 127},
          {"FOR b = 255 TO 0 STEP -128", {}, Control::kByte, 2, 255, 127, -128},
          {"FOR b = 128 TO 127 STEP -1", {}, Control::kByte, 2, 128, 127, -1},
          {"FOR b = 0 TO KE", {}, Control::kByte, 256, 0, 255, 1},
          {"FOR b = 0 TO KN", {}, Control::kByte, 252, 0, 251, 1},
          {"FOR b = KE TO 0 STEP -K1", {}, Control::kByte, 256, 255, 0, -1},
          {"FOR b = 0 TO 1 STEP -K1", {}, Control::kByte, 1, 0, 0, 0},
          {"FOR b = 250 TO 10 STEP K1", {}, Control::kByte, 1, 250, 250, 0},
          {"FOR b = 0 TO x", {{"x", 255, false}}, Control::kByte, 256, 0, 255, 1},
          {"FOR b = 0 TO x", {{"x", 0, false}}, Control::kByte, 1, 0, 0, 0},
          {"FOR b = 127 TO x", {{"x", 128, false}}, Control::kByte, 2, 127, 128, 1},
          {"FOR b = 200 TO x STEP s", {{"x", 255, false}, {"s", 100, false}}, Control::kByte, 1, 200, 200, 0},
          {"FOR b = 0 TO x STEP s", {{"x", 255, false}, {"s", 1, false}}, Control::kByte, 256, 0, 255, 1},
          {"FOR b = x TO 0 STEP -s", {{"x", 255, false}, {"s", 1, false}}, Control::kByte, 256, 255, 0, -1},
          {"FOR b = x TO 0 STEP -s", {{"x", 0, false}, {"s", 1, false}}, Control::kByte, 1, 0, 0, 0},
          {"FOR b = 0 TO arr(1)", {{"x", 0, false}}, Control::kByte, 1, 0, 0, 0},
      },
      kBothChips);
}

TEST(SxForNext, WordControlAtTheLimitsOfItsType) {
  RunCases(
      {
          {"FOR i = 1 TO 10", {}, Control::kWord, 10, 1, 10, 1},
          {"FOR i = 0 TO 65535", {}, Control::kWord, 65536, 0, 65535, 1},
          {"FOR i = 0 TO 65534", {}, Control::kWord, 65535, 0, 65534, 1},
          {"FOR i = 0 TO -1", {}, Control::kWord, 65536, 0, 65535, 1},
          {"FOR i = 65535 TO 5", {}, Control::kWord, 1, 65535, 65535, 0},
          {"FOR i = 65530 TO 10 STEP 10", {}, Control::kWord, 1, 65530, 65530, 0},
          {"FOR i = 250 TO 260", {}, Control::kWord, 11, 250, 260, 1},
          {"FOR i = 0 TO 1000 STEP 256", {}, Control::kWord, 4, 0, 768, 256},
          {"FOR i = 0 TO 65535 STEP 256", {}, Control::kWord, 256, 0, 65280, 256},
          {"FOR i = 1 TO 65535 STEP 300", {}, Control::kWord, 219, 1, 65401, 300},
          {"FOR i = 65000 TO 65500 STEP 300", {}, Control::kWord, 2, 65000, 65300, 300},
          {"FOR i = 60000 TO 60500 STEP 300", {}, Control::kWord, 2, 60000, 60300, 300},
          // With an end that is no constant the last pass may lie beyond the end.
          {"FOR i = 0 TO n STEP 300", {{"n", 500, true}}, Control::kWord, 3, 0, 600, 300},
          {"FOR i = 0 TO 32768 STEP 32767", {}, Control::kWord, 3, 0, 65534, 32767},
          {"FOR i = 0 TO n STEP 256", {{"n", 1024, true}}, Control::kWord, 5, 0, 1024, 256},
          {"FOR i = 0 TO n STEP ws", {{"n", 65535, true}, {"ws", 256, true}}, Control::kWord, 256, 0, 65280, 256},
          {"FOR i = 0 TO n STEP ws", {{"n", 65535, true}, {"ws", 32768, true}}, Control::kWord, 2, 0, 32768, 32768},
          {"FOR i = 0 TO n", {{"n", 0, true}}, Control::kWord, 1, 0, 0, 0},
          {"FOR i = 0 TO n", {{"n", 256, true}}, Control::kWord, 257, 0, 256, 1},
          {"FOR i = 250 TO b", {{"b", 255, false}}, Control::kWord, 6, 250, 255, 1},
          {"FOR i = 0 TO n STEP s", {{"n", 65535, true}, {"s", 255, false}}, Control::kWord, 258, 0, 65535, 255},
          {"FOR i = 1000 TO b STEP -1", {{"b", 5, false}}, Control::kWord, 996, 1000, 5, -1},
          {"FOR i = 1000 TO 0 STEP -100", {}, Control::kWord, 11, 1000, 0, -100},
          {"FOR i = 65535 TO 0 STEP -256", {}, Control::kWord, 256, 65535, 255, -256},
          {"FOR i = 300 TO 0 STEP -s", {{"s", 128, false}}, Control::kWord, 3, 300, 44, -128},
          {"FOR i = 65280 TO 0 STEP -wv", {{"wv", 65281, true}}, Control::kWord, 1, 65280, 65280, 0},
          {"FOR i = 65535 TO 0 STEP -wv", {{"wv", 65280, true}}, Control::kWord, 2, 65535, 255, -65280},
          {"FOR i = 1000 TO n STEP -wv", {{"n", 0, true}, {"wv", 256, true}}, Control::kWord, 4, 1000, 232, -256},
          {"FOR i = NEG TO 65535", {}, Control::kWord, 5, 65531, 65535, 1},
          {"FOR i = -5 TO 65535", {}, Control::kWord, 5, 65531, 65535, 1},
          {"FOR i = -NEG TO 7", {}, Control::kWord, 3, 5, 7, 1},
          {"FOR i = 10 TO -NEG STEP -1", {}, Control::kWord, 6, 10, 5, -1},
          {"FOR i = 32767 TO 32768", {}, Control::kWord, 2, 32767, 32768, 1},
          {"FOR i = 0 TO 65535 STEP 32768", {}, Control::kWord, 2, 0, 32768, 32768},
          {"FOR i = 65535 TO 0 STEP -32768", {}, Control::kWord, 2, 65535, 32767, -32768},
          {"FOR i = 32768 TO 32767 STEP -1", {}, Control::kWord, 2, 32768, 32767, -1},
          {"FOR i = 256 TO 255 STEP -1", {}, Control::kWord, 2, 256, 255, -1},
          {"FOR i = 255 TO 256", {}, Control::kWord, 2, 255, 256, 1},
          {"FOR i = 0 TO 1 STEP -1", {}, Control::kWord, 1, 0, 0, 0},
          {"FOR i = 0 TO 65535 STEP KS", {}, Control::kWord, 256, 0, 65280, 256},
          // A step the compiler does not know takes the general shape, which runs past the end.
          {"FOR i = 0 TO 1000 STEP KS", {}, Control::kWord, 5, 0, 1024, 256},
          {"FOR i = KN TO 65535", {}, Control::kWord, 5, 65531, 65535, 1},
          {"FOR i = 0 TO -K1", {}, Control::kWord, 65536, 0, 65535, 1},
          {"FOR i = 65280 TO 0 STEP -KS", {}, Control::kWord, 256, 65280, 0, -256},
      },
      kBothChips);
}

TEST(SxForNext, ElementControls) {
  RunCases(
      {
          {"FOR arr(2) = 1 TO 10", {}, Control::kArr2, 10, 1, 10, 1},
          {"FOR arr(0) = 10 TO 0 STEP -1", {}, Control::kArr0, 11, 10, 0, -1},
          {"FOR arr(0) = 10 TO 1 STEP -1", {}, Control::kArr0, 10, 10, 1, -1},
          {"FOR arr(0) = 0 TO 1 STEP -1", {}, Control::kArr0, 1, 0, 0, 0},
          {"FOR arr(0) = 0 TO 255", {}, Control::kArr0, 256, 0, 255, 1},
          {"FOR arr(0) = 0 TO 254", {}, Control::kArr0, 255, 0, 254, 1},
          {"FOR arr(0) = 255 TO 5", {}, Control::kArr0, 1, 255, 255, 0},
          {"FOR arr(0) = 250 TO 10 STEP 10", {}, Control::kArr0, 1, 250, 250, 0},
          {"FOR arr(0) = 10 TO 250 STEP 10", {}, Control::kArr0, 25, 10, 250, 10},
          {"FOR arr(2) = 0 TO arr(1)", {}, Control::kArr2, 1, 0, 0, 0},
      },
      {&kSx28, &kSx52, &kSx52Bank0});
}

// With variables for the end and the step (they lie in the default bank).
TEST(SxForNext, ElementControlsWithVariables) {
  RunCases(
      {
          {"FOR arr(2) = 0 TO x STEP s", {{"x", 255, false}, {"s", 5, false}}, Control::kArr2, 52, 0, 255, 5},
          {"FOR arr(2) = x TO 3 STEP -s", {{"x", 9, false}, {"s", 3, false}}, Control::kArr2, 3, 9, 3, -3},
          {"FOR arr(2) = x TO 0 STEP -s", {{"x", 255, false}, {"s", 1, false}}, Control::kArr2, 256, 255, 0, -1},
          {"FOR arr(2) = b TO arr(1)", {{"b", 3, false}}, Control::kArr2, 1, 3, 3, 0},
      },
      kBothChips);
}

// A 16-bit control held in an array: tbl of two bytes, placed so that on the SX28 its high byte
// lies in the next bank window ($3F, then $50).
struct TblChip {
  const Target* chip;
  const char* decl;
  int high;  // the address of the high byte; -1: the byte after the low one
};

TEST(SxForNext, TwoByteElementControls) {
  const std::vector<LoopCase> cases{
      {"FOR tbl() = 250 TO 300", {}, Control::kTbl, 51, 250, 300, 1},
      {"FOR tbl() = 0 TO 65535", {}, Control::kTbl, 65536, 0, 65535, 1},
      {"FOR tbl() = 65535 TO 5", {}, Control::kTbl, 1, 65535, 65535, 0},
      {"FOR tbl() = 0 TO 1000 STEP 256", {}, Control::kTbl, 4, 0, 768, 256},
      {"FOR tbl() = 1 TO 65535 STEP 300", {}, Control::kTbl, 219, 1, 65401, 300},
      {"FOR tbl() = 65000 TO 65500 STEP 300", {}, Control::kTbl, 2, 65000, 65300, 300},
      {"FOR tbl() = 60000 TO 60500 STEP 300", {}, Control::kTbl, 2, 60000, 60300, 300},
      {"FOR tbl() = 65530 TO 10 STEP 10", {}, Control::kTbl, 1, 65530, 65530, 0},
      {"FOR tbl() = 0 TO 65535 STEP 256", {}, Control::kTbl, 256, 0, 65280, 256},
      {"FOR tbl() = 0 TO 65535 STEP s", {{"s", 255, false}}, Control::kTbl, 258, 0, 65535, 255},
      {"FOR tbl() = 0 TO 65535 STEP arr(0)", {{"arr", 100, false}}, Control::kTbl, 656, 0, 65500, 100},
      {"FOR tbl() = 300 TO b STEP -1", {{"b", 250, false}}, Control::kTbl, 51, 300, 250, -1},
      {"FOR tbl() = 1000 TO 0 STEP -s", {{"s", 200, false}}, Control::kTbl, 6, 1000, 0, -200},
      {"FOR tbl() = 65535 TO 0 STEP -256", {}, Control::kTbl, 256, 65535, 255, -256},
      {"FOR tbl() = 65535 TO 65280 STEP -s", {{"s", 255, false}}, Control::kTbl, 2, 65535, 65280, -255},
      {"FOR tbl() = 10 TO 0 STEP -s", {{"s", 3, false}}, Control::kTbl, 4, 10, 1, -3},
      {"FOR tbl() = NEG TO 65535", {}, Control::kTbl, 5, 65531, 65535, 1},
      {"FOR tbl() = 0 TO 65535 STEP KS", {}, Control::kTbl, 256, 0, 65280, 256},
      {"FOR tbl() = KN TO 65535", {}, Control::kTbl, 5, 65531, 65535, 1},
  };
  const TblChip chips[] = {
      {&kSx28, "tbl VAR BYTE(2) @ $3F\n", 0x50},
      {&kSx28, "tbl VAR BYTE(2)\n", -1},
      {&kSx52, "tbl VAR BYTE(2)\n", -1},
      {&kSx52Bank0, "tbl VAR BYTE(2)\n", -1},
  };
  for (const TblChip& t : chips) {
    for (const LoopCase& c : cases) {
      // Variables lie in the default bank, which BANK 0 leaves.
      if (t.chip == &kSx52Bank0 && !c.settings.empty()) continue;
      SCOPED_TRACE(std::string(t.chip->name) + " " + t.decl + ": " + c.forLine);
      Bench b = Bench::from_basic(Program(*t.chip, t.decl, c.forLine));
      RunLoop(b, c, t.high >= 0 ? t.high : Address(b, "tbl") + 1);
    }
  }
}

// EXIT leaves the loop for the statement after its NEXT.
TEST(SxForNext, ExitJumpsPastItsNext) {
  for (const Target* chip : kBothChips) {
    SCOPED_TRACE(chip->name);
    Bench b = Bench::from_basic(vortel::testing::ProgramHeader(chip->chip) + kDecls +
                                "PROGRAM Start\nStart:\n  FOR b = 0 TO 9\n\\  CJB b,#3,@Go\n  EXIT\nGo:\n  NEXT\n"
                                "Done:\n  NOP\n  END\n");
    b.run_until("Start");
    b.run_until("Done", 10000);
    EXPECT_EQ(b.byte("b"), 3);
  }
}

// NEXT i closes the outer loop while the inner loop of b stays open; EXIT inside the inner loop
// still leaves the inner loop, and the later NEXT b closes it.
TEST(SxForNext, NextOfAnOuterLoopLeavesTheInnerOpen) {
  for (const Target* chip : kBothChips) {
    SCOPED_TRACE(chip->name);
    Bench b = Bench::from_basic(vortel::testing::ProgramHeader(chip->chip) + kDecls +
                                "PROGRAM Start\nStart:\n  FOR i = 1 TO 3\n  FOR b = 1 TO 2\n  NEXT i\n"
                                "\\  CJB b,#2,@Go\n  EXIT\nGo:\n  NEXT b\nDone:\n  NOP\n  END\n");
    b.run_until("Start");
    b.run_until("Done", 10000);
    // i runs 1 to 3 with b = 1 and leaves at 4; b steps to 2, back at the inner loop's label
    // NEXT i steps i to 5 and falls through, and the EXIT leaves the inner loop.
    EXPECT_EQ(b.word("i"), 5);
    EXPECT_EQ(b.byte("b"), 2);
  }
}

// Controls that are a SUB's locals on the RAM stack: a byte and a word.
TEST(SxForNext, LocalControlsInASub) {
  for (const Target* chip : kBothChips) {
    SCOPED_TRACE(chip->name);
    Bench b = Bench::from_basic(vortel::testing::ProgramHeader(chip->chip) +
                                "STACK 16\ntotal VAR BYTE\nCount SUB\nPROGRAM Start\nSUB Count\n  k VAR BYTE\n"
                                "  kw VAR WORD\n  FOR k = 1 TO 10\n\\  INC total\n  NEXT\n  FOR kw = 250 TO 260\n"
                                "\\  INC total\n  NEXT kw\n  FOR kw = 1000 TO 0 STEP -300\n\\  INC total\n  NEXT\n"
                                "  FOR k = 3 TO 0 STEP -1\n\\  INC total\n  NEXT\nENDSUB\nStart:\n  Count\nDone:\n  NOP\n  END\n");
    b.run_until("Start");
    b.run_until("Done", 20000);
    EXPECT_EQ(b.byte("total"), 10 + 11 + 4 + 4);
  }
}

// The golden fixtures of FOR, NEXT, BRANCH and ON are programs the assembler takes and the chip
// runs from reset into their loops without a fault.
TEST(SxForNext, GoldenFixturesAssembleAndRun) {
  for (const char* name : {"for_forms", "for_forms_sx52", "for_long_name", "branch_forms", "branch_forms_sx52"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name + ".bas");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    Bench b = Bench::from_basic(text.str());
    b.run_cycles(200000);
  }
}

}  // namespace
}  // namespace sxbench
