// COMPARE, PULLUP, SCHMITT, CMOS and TTL run on the chip: the value each writes into its port
// configuration register, the single bit the pin forms change of the value they read back, and
// the comparator's result that COMPARE copies.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

constexpr int kPortB = 1;
constexpr int kPlp = 0x0E, kLvl = 0x0D, kSt = 0x0C, kCmp = 0x08;

Bench RunProgram(const Chip& chip, const std::string& declarations, const std::string& code) {
  Bench b = Bench::from_basic(std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" + declarations +
                              "PROGRAM Start\nStart:\n" + code + "\nDone:\n  END\n");
  b.run_until("Done");
  return b;
}

// A whole port: the register holds the value written, from any value before (reset: $FF).
TEST(SxPortModes, WholePortValues) {
  struct Case {
    const char* code;
    int port;
    int mode;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"  PULLUP RB", kPortB, kPlp, 0x00},       {"  PULLUP RB, 0", kPortB, kPlp, 0xFF},
      {"  PULLUP RB\n  PULLUP RB, 1", kPortB, kPlp, 0x00}, {"  PULLUP RB\n  PULLUP RB, 0", kPortB, kPlp, 0xFF},
      {"  SCHMITT RC", 2, kSt, 0x00},             {"  CMOS RA", 0, kLvl, 0x00},
      {"  TTL RB", kPortB, kLvl, 0xFF},           {"  CMOS RB\n  TTL RB, 0", kPortB, kLvl, 0x00},
  };
  for (const Chip& chip : kChips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.code);
      Bench b = RunProgram(chip, "", c.code);
      EXPECT_EQ(b.core().control(c.port, c.mode), c.value);
    }
  }
}

// The pin forms read the register and change only the pin's bit of what they read.
TEST(SxPortModes, PinFormsChangeOneBitOfTheValueRead) {
  struct Case {
    const char* code;
    int port;
    int mode;
    std::uint8_t before;  // written by the whole-port form first
    std::uint8_t after;
  };
  const Case cases[] = {
      {"  SCHMITT RB, 0\n  SCHMITT RB.2", kPortB, kSt, 0xFF, 0xFB},
      {"  SCHMITT RB\n  SCHMITT RB.2, 0", kPortB, kSt, 0x00, 0x04},
      {"  PULLUP RB\n  PULLUP RB.7, 0", kPortB, kPlp, 0x00, 0x80},
      {"  PULLUP RA, 0\n  PULLUP RA.1", 0, kPlp, 0xFF, 0xFD},
      {"  CMOS RD, 0\n  CMOS RD.0", 3, kLvl, 0xFF, 0xFE},
      {"  TTL RC, 0\n  TTL RC.5", 2, kLvl, 0x00, 0x20},
      {"  TTL RC\n  TTL RC.5, 0", 2, kLvl, 0xFF, 0xDF},
      {"  TTL RC\n  TTL RE.5, 0", 4, kLvl, 0xFF, 0xDF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bench b = RunProgram(vortel::testing::kSX52, "", c.code);
    EXPECT_EQ(b.core().control(c.port, c.mode), c.after) << "from " << int(c.before);
  }
}

// COMPARE writes 192 (off), 0 (on) or 64 (on, with its output) into CMP_B, chosen from a
// constant or at run time from a byte or a word, and copies bit 0 of what the exchange returned.
TEST(SxPortModes, CompareWritesItsModeAndCopiesTheResult) {
  struct Case {
    const char* code;
    std::uint8_t mode;  // the value of m (a byte) or mw (a word)
    std::uint8_t cmp;
  };
  const Case cases[] = {
      {"  COMPARE 0", 0, 192}, {"  COMPARE 1", 0, 0},   {"  COMPARE 2", 0, 64},
      {"  COMPARE md", 0, 192}, {"  COMPARE md", 1, 0},   {"  COMPARE md", 2, 64},
      {"  COMPARE md", 7, 0},   {"  COMPARE md", 200, 64}, {"  COMPARE mw", 2, 64},
  };
  const char* declarations = "md VAR BYTE\nmw VAR WORD\nr VAR BYTE\nrw VAR WORD\nrbit VAR BIT\narr VAR BYTE(3)\n";
  for (const Chip& chip : kChips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.code + " with " + std::to_string(c.mode));
      Bench b = Bench::from_basic(std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" + declarations +
                                  "PROGRAM Start\nStart:\nSetIt:\n" + c.code + "\nDone:\n  END\n");
      b.run_until("SetIt");
      b.set_byte("md", c.mode);
      b.set_word("mw", c.mode);
      b.run_until("Done");
      EXPECT_EQ(b.core().control(kPortB, kCmp), c.cmp);
    }
  }
  // The result: the comparator's register held 1 (set by assembler lines), so the exchange
  // returns an odd value, whose bit 0 reaches a byte, a word, a bit and an element.
  for (const Chip& chip : kChips) {
    const std::string prime = !IsBig(chip) ? "\\ MODE $08\n" : "\\ MOV W,#$18\n\\ MOV M,W\n";
    for (const char* target : {"r", "rw", "rbit", "arr(2)"}) {
      SCOPED_TRACE(std::string(chip.name) + ": COMPARE 2, " + target);
      Bench b = Bench::from_basic(std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" + declarations +
                                  "PROGRAM Start\nStart:\n" + prime + "\\ MOV W,#3\n\\ MOV !RB,W\n" +
                                  "SetIt:\n  COMPARE 2, " + target + "\nDone:\n  END\n");
      b.run_until("SetIt");
      b.set_byte("r", 0xFE);
      b.set_word("rw", 0xFFFE);
      b.set_bit("rbit", false);
      const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
      b.core().set_reg(arr + 2, 0xFE);
      b.run_until("Done");
      const std::string t = target;
      const int got = t == "r" ? b.byte("r") : t == "rw" ? b.word("rw") : t == "rbit" ? int(b.bit("rbit")) : b.core().reg(arr + 2);
      EXPECT_EQ(got, 1);
      EXPECT_EQ(b.core().control(kPortB, kCmp), 64);
    }
  }
}

// The golden programs run from reset to their END without a fault.
TEST(SxPortModeFixtures, RunToTheirEnd) {
  for (const char* name : {"port_modes_sx28.bas", "port_modes_sx48.bas", "port_modes_sx52.bas"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    Bench b = Bench::from_basic(text.str());
    b.run_to_end();
  }
}

}  // namespace
}  // namespace sxbench
