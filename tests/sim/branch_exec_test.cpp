// BRANCH and ON run on the chip (SX28 and SX52): which label each index or value reaches, and
// that ON ... GOSUB makes exactly one call and goes on after the line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;
using vortel::testing::ProgramHeader;

// Each case compiles a small BASIC program around one BRANCH or ON line, presets variables on the
// simulated chip and compares the labels the program counter reaches with an expected list.
// RunJumps drives this for each chip, using Program to build the source and Trace to run it.
// Variables are written only once Start is reached, so startup code cannot overwrite them.
const char kDecls[] = "idx VAR BYTE\nx VAR BYTE\nwv VAR WORD\narr VAR BYTE(4)\nS2 SUB\n";

// The line under test stands between Start and On (the label after it); LA, LB and LC end the
// program, S1 to S3 return.
std::string Program(const Chip& chip, const std::string& line) {
  // Each jump target has its own END, so a jump to LA cannot run on into LB and blur the result.
  // S2 is declared as a SUB, unlike the plain labels S1 and S3, and its trace entry is __S2.
  return ProgramHeader(chip) + kDecls +
         "PROGRAM Start\nSUB S2\nENDSUB\nStart:\n  " + line +
         "\nOn:\n  END\nLA:\n  END\nLB:\n  END\nLC:\n  END\nS1:\n  RETURN\nS3:\n  RETURN\n";
}

struct Setting {
  const char* name;
  int value;
  bool word;
};

// Runs from Start and lists the labels passed, in order, until the program ends.
std::vector<std::string> Trace(Bench& b, const std::vector<Setting>& settings) {
  b.reset();
  b.run_until("Start");
  for (const Setting& s : settings) {
    if (s.word) {
      b.set_word(s.name, static_cast<uint16_t>(s.value));
    } else {
      b.set_byte(s.name, static_cast<uint8_t>(s.value));
    }
  }
  // Repeated visits are kept, so a routine called twice would appear twice and fail the
  // comparison.
  const char* labels[] = {"On", "LA", "LB", "LC", "S1", "__S2", "S3"};
  std::vector<std::string> passed;
  const uint64_t start = b.cycles();
  for (;;) {
    b.core().step();
    // The limit counts from Start, not from reset, and turns a program that never ends into an
    // exception instead of a hang.
    if (b.cycles() - start > 5000) throw BenchError("no end after 5000 cycles");
    // This test must precede the label scan: arriving at LA records it, and the next step jumps
    // back to LA, which would record it a second time.
    if (b.core().jumped_to_itself()) break;  // an END loop
    for (const char* l : labels) {
      if (b.pc() == b.program().label(l)) passed.emplace_back(l);
    }
  }
  return passed;
}

struct JumpCase {
  const char* line;
  std::vector<Setting> settings;
  std::vector<std::string> passed;
};

void RunJumps(const std::vector<JumpCase>& cases) {
  for (const Chip& chip : kChips) {
    for (const JumpCase& c : cases) {
      std::string settings;
      for (const Setting& s : c.settings) settings += std::string(" ") + s.name + "=" + std::to_string(s.value);
      SCOPED_TRACE(std::string(chip.name) + ": " + c.line + settings);
      // A new bench for each case keeps variables and cycle counts from carrying over to the next.
      Bench b = Bench::from_basic(Program(chip, c.line));
      EXPECT_EQ(Trace(b, c.settings), c.passed);
    }
  }
}

TEST(SxBranch, JumpsToTheIndexedLabelOrFallsThrough) {
  // Indexes count from 0, and one past the last label falls through to On. The word index 257 is
  // $0101 and reaches LB, so its low byte alone selects the label.
  RunJumps({
      {"BRANCH idx, LA, LB, LC", {{"idx", 0, false}}, {"LA"}},
      {"BRANCH idx, LA, LB, LC", {{"idx", 1, false}}, {"LB"}},
      {"BRANCH idx, LA, LB, LC", {{"idx", 2, false}}, {"LC"}},
      {"BRANCH idx, LA, LB, LC", {{"idx", 3, false}}, {"On"}},
      {"BRANCH idx, LA, LB, LC", {{"idx", 255, false}}, {"On"}},
      {"BRANCH wv, LA, LB", {{"wv", 257, true}}, {"LB"}},
      {"BRANCH arr(1), LA, LB", {{"arr", 0, false}}, {"LA"}},
      {"ON idx GOTO LA, LB", {{"idx", 1, false}}, {"LB"}},
      {"ON idx GOTO LA, LB", {{"idx", 2, false}}, {"On"}},
  });
}

TEST(SxBranch, OnGosubCallsOneRoutineAndGoesOn) {
  // The trailing On shows that the routine returned to the code after the line; an index of 3 or
  // more leaves On alone, with no call made.
  RunJumps({
      {"ON idx GOSUB S1, S2, S3", {{"idx", 0, false}}, {"S1", "On"}},
      {"ON idx GOSUB S1, S2, S3", {{"idx", 1, false}}, {"__S2", "On"}},
      {"ON idx GOSUB S1, S2, S3", {{"idx", 2, false}}, {"S3", "On"}},
      {"ON idx GOSUB S1, S2, S3", {{"idx", 3, false}}, {"On"}},
      {"ON idx GOSUB S1, S2, S3", {{"idx", 255, false}}, {"On"}},
  });
}

TEST(SxBranch, OnCompareGoesToThePairedLabel) {
  // Words compare in full: 256 shares its low byte with 0 yet does not match, and 263 ($0107) does
  // not equal a byte holding 7. A value of -1 matches 255 in a byte and 65535 in a word. The
  // arr(1) case sets nothing, so it relies on that element being 0 at Start.
  RunJumps({
      {"ON x = 1, 5 GOTO LA, LB", {{"x", 5, false}}, {"LB"}},
      {"ON x = 1, 5 GOTO LA, LB", {{"x", 1, false}}, {"LA"}},
      {"ON x = 1, 5 GOTO LA, LB", {{"x", 2, false}}, {"On"}},
      {"ON wv = 0 GOTO LA", {{"wv", 256, true}}, {"On"}},
      {"ON wv = 0 GOTO LA", {{"wv", 0, true}}, {"LA"}},
      {"ON wv = 256 GOTO LA", {{"wv", 256, true}}, {"LA"}},
      {"ON wv = -1 GOTO LA", {{"wv", 65535, true}}, {"LA"}},
      {"ON idx = -1 GOTO LA", {{"idx", 255, false}}, {"LA"}},
      {"ON idx = -1 GOTO LA", {{"idx", 1, false}}, {"On"}},
      {"ON idx = x GOTO LA", {{"idx", 7, false}, {"x", 7, false}}, {"LA"}},
      {"ON idx = wv GOTO LA", {{"idx", 7, false}, {"wv", 263, true}}, {"On"}},
      {"ON idx = wv GOTO LA", {{"idx", 7, false}, {"wv", 7, true}}, {"LA"}},
      {"ON wv = x GOTO LA", {{"wv", 263, true}, {"x", 7, false}}, {"On"}},
      {"ON arr(1) = 0 GOTO LA", {}, {"LA"}},
      {"ON x = 1, 5, 9 GOSUB S1, S2, S3", {{"x", 5, false}}, {"__S2", "On"}},
      {"ON x = 1, 5, 9 GOSUB S1, S2, S3", {{"x", 9, false}}, {"S3", "On"}},
      {"ON x = 1, 5, 9 GOSUB S1, S2, S3", {{"x", 4, false}}, {"On"}},
      {"ON wv = 1, 300 GOSUB S1, S3", {{"wv", 300, true}}, {"S3", "On"}},
      {"ON wv = 1, 300 GOSUB S1, S3", {{"wv", 1, true}}, {"S1", "On"}},
      {"ON wv = 1, 300 GOSUB S1, S3", {{"wv", 257, true}}, {"On"}},
      {"ON wv = x, idx GOSUB S1, S3", {{"wv", 4, true}, {"x", 3, false}, {"idx", 4, false}}, {"S3", "On"}},
  });
}

// A value list whose labels do not pair up is refused, with no code at all.
TEST(SxBranch, UnpairedValuesAndLabelsAreRefused) {
  for (const Chip& chip : kChips) {
    // The value 5 has no label to go to, so the compile must fail rather than drop it.
    const CompileResult r = compile_basic(Program(chip, "ON x = 1, 5 GOTO LA"));
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("Error 10"), std::string::npos) << r.err;
    EXPECT_EQ(r.src.find("CJE x"), std::string::npos) << r.src;
  }
}

}  // namespace
}  // namespace sxbench
