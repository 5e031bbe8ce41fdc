// PAUSE and PAUSEUS run on the chip: the cycles from a label before the statement to one after
// it are the time asked, at 1, 4 and 50 MHz on a small and a big chip, for every form and at the
// counts where the loops change (0, 1, 255, 256, 257, 512, a high byte with a low byte of 0).
// PAUSE keeps within 0.5% (0 ms: no loop at all); PAUSEUS within 2% or 10 cycles, whichever is
// larger. At 1 MHz a microsecond is one cycle, and loading and testing a count takes more than
// 10: there the counts are those whose time the code can keep to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

// Variables every program declares; a case sets some of them before the statement.
const char* const kDeclarations =
    "x VAR BYTE\n"
    "a VAR BYTE\n"
    "bb VAR BYTE\n"
    "i VAR BYTE\n"
    "wd VAR WORD\n"
    "arr VAR BYTE(4)\n"
    "tbl VAR BYTE(2)\n";

struct DelayCase {
  const char* statement;
  std::function<void(Bench&)> set;  // the values before the statement runs
  double us;                        // the time asked
  bool at1MHz = true;               // also run at 1 MHz
};

void Nothing(Bench&) {}

std::function<void(Bench&)> Byte(const char* name, std::uint8_t value) {
  return [=](Bench& b) { b.set_byte(name, value); };
}

std::function<void(Bench&)> Word(std::uint16_t value) {
  return [=](Bench& b) { b.set_word("wd", value); };
}

std::function<void(Bench&)> Bytes(std::uint8_t av, std::uint8_t bv) {
  return [=](Bench& b) {
    b.set_byte("a", av);
    b.set_byte("bb", bv);
  };
}

// Byte k of an array by its address.
void SetElement(Bench& b, const char* array, int k, std::uint8_t value) {
  std::string name = array;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  b.core().set_reg(static_cast<int>(b.program().symbols.at(name).value) + k, value);
}

std::string Program(const Chip& chip, std::int64_t freq, const std::string& extra, const char* statement) {
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(freq) + "\n" + kDeclarations + extra +
         "PROGRAM Start\nStart:\nBefore:\n  " + statement + "\nAfter:\n  END\n";
}

// The cycles the statement takes, from Before to After.
std::uint64_t Measure(const Chip& chip, std::int64_t freq, const std::string& extra, const DelayCase& c) {
  Bench b = Bench::from_basic(Program(chip, freq, extra, c.statement));
  b.run_until("Before");
  c.set(b);
  const std::uint64_t start = b.cycles();
  const auto asked = static_cast<std::uint64_t>(c.us * static_cast<double>(freq) / 1e6);
  b.run_until("After", asked + asked / 10 + 10000);
  return b.cycles() - start;
}

void ExpectPause(std::uint64_t cycles, double us, std::int64_t freq) {
  const double asked = us * static_cast<double>(freq) / 1e6;
  if (us == 0) {
    EXPECT_LE(cycles, 20u) << "0 ms runs no loop";
    return;
  }
  EXPECT_NEAR(static_cast<double>(cycles), asked, asked * 0.005) << "asked " << asked << " cycles";
}

// A count of 0 runs no unit: a byte count is tested within the 10 cycles; the 16-bit and the
// product forms load and test two bytes first.
void ExpectPauseUs(std::uint64_t cycles, double us, std::int64_t freq, std::uint64_t zeroBound = 20) {
  const double asked = us * static_cast<double>(freq) / 1e6;
  if (us == 0) {
    EXPECT_LE(cycles, zeroBound) << "a count of 0 runs no unit";
    return;
  }
  EXPECT_NEAR(static_cast<double>(cycles), asked, std::max(asked * 0.02, 10.0)) << "asked " << asked << " cycles";
}

std::string Trace(const Chip& chip, std::int64_t freq, const DelayCase& c) {
  return std::string(chip.name) + " at " + std::to_string(freq) + " Hz: " + c.statement + " (" + std::to_string(c.us) + " us)";
}

// --- PAUSE ---------------------------------------------------------------------------------------

const std::vector<DelayCase>& PauseCases() {
  static const std::vector<DelayCase> cases = {
      {"PAUSE 1", Nothing, 1000},
      {"PAUSE 100", Nothing, 100000},
      {"PAUSE 256", Nothing, 256000},
      {"PAUSE 257", Nothing, 257000},
      {"PAUSE 0", Nothing, 0},
      {"PAUSE wd", Word(0), 0},
      {"PAUSE wd", Word(255), 255000},
      {"PAUSE wd", Word(256), 256000},
      {"PAUSE wd", Word(257), 257000},
      {"PAUSE wd", Word(512), 512000},
      {"PAUSE x", Byte("x", 0), 0},
      {"PAUSE x", Byte("x", 1), 1000},
      {"PAUSE x", Byte("x", 200), 200000},
      {"PAUSE arr(i)", [](Bench& b) { b.set_byte("i", 2); SetElement(b, "arr", 2, 7); }, 7000},
      {"PAUSE tbl", [](Bench& b) { SetElement(b, "tbl", 0, 0); SetElement(b, "tbl", 1, 1); }, 256000},
      {"PAUSE a , bb", Bytes(0, 1), 256000},
      {"PAUSE a , bb", Bytes(44, 1), 300000},
      {"PAUSE a , bb", Bytes(0, 0), 0},
      {"PAUSE a * bb", Bytes(3, 7), 21000},
      {"PAUSE a * bb", Bytes(0, 7), 0},
      {"PAUSE 2 . 5", Nothing, 2500},
      // A "-" makes a count negative, which waits nothing, as a negative CON does; a byte of the
      // two-byte form takes the byte of the negative value.
      {"PAUSE -5", Nothing, 0},
      {"PAUSE -1 , 1", Nothing, 511000},
      {"PAUSE -2 . 5", Nothing, 0},
  };
  return cases;
}

class SxPause : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SxPause, WaitsTheMillisecondsAsked) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (const DelayCase& c : PauseCases()) {
      SCOPED_TRACE(Trace(chip, freq, c));
      ExpectPause(Measure(chip, freq, "", c), c.us, freq);
    }
  }
}

// A constant defined by an expression is counted by the assembler; 0 runs no loop.
TEST_P(SxPause, ExpressionConstants) {
  const std::int64_t freq = GetParam();
  struct Expr {
    const char* definition;
    double us;
    const char* statement = "PAUSE K";
  };
  for (const Chip& chip : kChips) {
    // A byte of the two-byte form is the low byte of the value (300+1 gives 45).
    for (const Expr& e : {Expr{"K CON 128*2\n", 256000}, Expr{"K CON 0*1\n", 0}, Expr{"K CON 2*129-1\n", 257000},
                          Expr{"K CON 3*85\n", 255000}, Expr{"K CON 300+1\n", 45000, "PAUSE K , 0"}}) {
      DelayCase c{e.statement, Nothing, e.us};
      SCOPED_TRACE(Trace(chip, freq, c) + " with " + e.definition);
      ExpectPause(Measure(chip, freq, e.definition, c), c.us, freq);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SxPause, ::testing::Values(4000000, 50000000));

// --- PAUSEUS -------------------------------------------------------------------------------------

const std::vector<DelayCase>& PauseUsCases() {
  static const std::vector<DelayCase> cases = {
      {"PAUSEUS 10", Nothing, 10},
      {"PAUSEUS 1", Nothing, 1, false},
      {"PAUSEUS 0", Nothing, 0, false},
      {"PAUSEUS x", Byte("x", 100), 100},
      {"PAUSEUS x", Byte("x", 0), 0, false},
      {"PAUSEUS x", Byte("x", 255), 255},
      {"PAUSEUS wd", Word(1000), 1000},
      {"PAUSEUS wd", Word(256), 256},
      {"PAUSEUS wd", Word(512), 512},
      {"PAUSEUS wd", Word(0), 0, false},
      {"PAUSEUS arr(i)", [](Bench& b) { b.set_byte("i", 1); SetElement(b, "arr", 1, 200); }, 200},
      {"PAUSEUS tbl", [](Bench& b) { SetElement(b, "tbl", 0, 0); SetElement(b, "tbl", 1, 2); }, 512},
      {"PAUSEUS a , bb", Bytes(0, 1), 256},
      {"PAUSEUS a * bb", Bytes(10, 100), 1000},
      {"PAUSEUS a * bb", Bytes(100, 10), 1000},
      {"PAUSEUS a * bb", Bytes(0, 10), 0, false},
      {"PAUSEUS 3 * x", Byte("x", 100), 300, false},
      {"PAUSEUS 1 * x", Byte("x", 100), 100, false},
      {"PAUSEUS x * 3", Byte("x", 100), 300, false},
      {"PAUSEUS 4 * x", Byte("x", 100), 400, false},
      {"PAUSEUS 600 * x", Byte("x", 3), 1800},
      {"PAUSEUS 250 * 4", Nothing, 1000},
      {"PAUSEUS 2 . 5", Nothing, 2.5},
      {"PAUSEUS -5", Nothing, 0, false},
      {"PAUSEUS -250 * 4", Nothing, 0, false},
      {"PAUSEUS -20 . 5", Nothing, 0, false},
  };
  return cases;
}

class SxPauseUs : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SxPauseUs, WaitsTheMicrosecondsAsked) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (const DelayCase& c : PauseUsCases()) {
      if (freq < 4000000 && !c.at1MHz) continue;
      SCOPED_TRACE(Trace(chip, freq, c));
      const bool byteCount = std::string(c.statement) == "PAUSEUS x";
      ExpectPauseUs(Measure(chip, freq, "", c), c.us, freq, byteCount ? 10 : 20);
    }
  }
}

TEST_P(SxPauseUs, ExpressionConstants) {
  const std::int64_t freq = GetParam();
  struct Expr {
    const char* definition;
    double us;
    const char* statement = "PAUSEUS K";
  };
  // A count beyond 16 bits (65535*2+1002 is 132072) runs its low 16 bits, as the loop holds them;
  // a factor of a product is a byte, with a known constant or a variable beside it.
  const Expr exprs[] = {{"K CON 2*512\n", 1024},
                        {"K CON 2*128\n", 256},
                        {"K CON 0*1\n", 0},
                        {"K CON 3*100+1\n", 301},
                        {"K CON 65535*2+1002\n", 1000},
                        {"K CON 2*50\n", 1000, "PAUSEUS K * 10"},
                        {"K CON 2*50\n", 1000, "PAUSEUS 10 * K"},
                        {"K CON 2*50\nK2 CON 5+5\n", 1000, "PAUSEUS K * K2"}};
  for (const Chip& chip : kChips) {
    for (const Expr& e : exprs) {
      if (freq < 4000000 && e.us == 0) continue;  // 0 at 1 MHz: see above
      DelayCase c{e.statement, Nothing, e.us};
      SCOPED_TRACE(Trace(chip, freq, c) + " with " + e.definition);
      ExpectPauseUs(Measure(chip, freq, e.definition, c), c.us, freq);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SxPauseUs, ::testing::Values(1000000, 4000000, 50000000));

// A straight delay longer than one set of loops makes (about 84 million cycles).
TEST(SxPauseUsLong, TwoSecondsAtFiftyMegahertz) {
  for (const Chip& chip : kChips) {
    DelayCase c{"PAUSEUS 2000000", Nothing, 2000000};
    SCOPED_TRACE(Trace(chip, 50000000, c));
    ExpectPauseUs(Measure(chip, 50000000, "", c), c.us, 50000000);
  }
}

// Longer than one straight delay (100 million cycles): a loop in __PARAM1 around it.
TEST(SxPauseUsLong, LoopAroundTheStraightDelay) {
  for (const Chip& chip : kChips) {
    DelayCase c{"PAUSEUS 2600000", Nothing, 2600000};
    SCOPED_TRACE(Trace(chip, 50000000, c));
    CompileResult r = compile_basic(Program(chip, 50000000, "", c.statement));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.src.find("  DJNZ __PARAM1,@$-"), std::string::npos) << r.src;
    ExpectPauseUs(Measure(chip, 50000000, "", c), c.us, 50000000);
  }
}

// The golden programs assemble (every jump lands on an instruction, every literal is a byte); the
// times they wait are measured above.
TEST(SxPauseFixtures, Assemble) {
  for (const char* name : {"pause_forms.bas", "pause_4mhz.bas", "pause_1mhz.bas"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    Bench b = Bench::from_basic(text.str());
    b.run_until("Start");
  }
}

}  // namespace
}  // namespace sxbench
