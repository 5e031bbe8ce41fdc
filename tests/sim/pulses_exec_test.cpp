// PULSIN, PULSOUT, PWM, COUNT, RCTIME and ANALOGIN run on the chip, at 4 MHz and 50 MHz (and
// at the clocks where a count of passes has a low byte of 0), on a small and a big chip: the
// pulses made are measured in the port log, the pulses measured are given as pin stimulus, and
// every time asked holds within 1% (a PULSOUT width within 1% and 2 cycles).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "dev_pulses.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

const char* const kDeclarations =
    "x VAR BYTE\n"
    "n VAR BYTE\n"
    "wd VAR WORD\n"
    "cnt VAR WORD\n"
    "arr VAR BYTE(4)\n"
    "tbl VAR BYTE(2)\n"
    "i VAR BYTE\n";

std::string Program(const Chip& chip, std::int64_t freq, const std::string& statement) {
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(freq) + "\n" + kDeclarations +
         "PROGRAM Start\nStart:\nBefore:\n  " + statement + "\nAfter:\n  END\n";
}

double CyclesPerUs(std::int64_t freq) { return static_cast<double>(freq) / 1e6; }

std::uint64_t Cycles(std::int64_t freq, double us) { return static_cast<std::uint64_t>(us * CyclesPerUs(freq)); }

std::string Trace(const Chip& chip, std::int64_t freq, const std::string& what) {
  return std::string(chip.name) + " at " + std::to_string(freq) + " Hz: " + what;
}

// A word of an array by its address (low byte first).
void SetArrayByte(Bench& b, const char* array, int k, std::uint8_t value) {
  std::string name = array;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  b.core().set_reg(static_cast<int>(b.program().symbols.at(name).value) + k, value);
}
std::uint8_t ArrayByte(const Bench& b, const char* array, int k) {
  std::string name = array;
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return b.core().reg(static_cast<int>(b.program().symbols.at(name).value) + k);
}

class SxPulses : public ::testing::TestWithParam<std::int64_t> {};

// --- PULSOUT ----------------------------------------------------------------------------------------

struct PulsoutCase {
  const char* statement;
  int count;      // the value of the variable (x, wd, tbl(1)), or -1
  double us;      // the width asked; 0: two inversions with no delay
  bool at4 = true;
};

TEST_P(SxPulses, PulsoutMakesThePulseAsked) {
  const std::int64_t freq = GetParam();
  const std::vector<PulsoutCase> cases = {
      {"PULSOUT RA.1, 100", -1, 1000},
      {"PULSOUT RA.1, 100, 3", -1, 3000},
      {"PULSOUT RA.1, x", 0, 0},
      {"PULSOUT RA.1, x", 50, 500},
      {"PULSOUT RA.1, x", 255, 2550},
      {"PULSOUT RA.1, wd", 256, 2560},
      {"PULSOUT RA.1, wd", 1, 10},
      {"PULSOUT RA.1, tbl", 300, 3000},
      // A unit longer than the delay makes without __PARAM2, where the count's high byte lies.
      {"PULSOUT RA.1, x, 1000", 2, 20000},
      {"PULSOUT RA.1, wd, 700", 3, 21000},
  };
  for (const Chip& chip : kChips) {
    for (const PulsoutCase& c : cases) {
      SCOPED_TRACE(Trace(chip, freq, c.statement) + " count " + std::to_string(c.count));
      Bench b = Bench::from_basic(Program(chip, freq, c.statement));
      b.run_until("Before");
      if (c.count >= 0) {
        b.set_byte("x", static_cast<std::uint8_t>(c.count));
        b.set_word("wd", static_cast<std::uint16_t>(c.count));
        SetArrayByte(b, "tbl", 0, static_cast<std::uint8_t>(c.count & 255));
        SetArrayByte(b, "tbl", 1, static_cast<std::uint8_t>(c.count >> 8));
      }
      b.run_until("After", Cycles(freq, c.us) * 2 + 10000);
      const std::vector<Pulse> high = b.log().pulses(b.pin("RA.1"), Drive::High);
      ASSERT_EQ(high.size(), 1u);
      const double asked = c.us * CyclesPerUs(freq);
      // A count of 0 takes the loop's entry and zero test only.
      EXPECT_NEAR(static_cast<double>(high[0].cycles), asked, c.us == 0 ? 11 : asked * 0.01 + 2 + 11);
      EXPECT_EQ(b.drive("RA.1"), Drive::Low);
    }
  }
}

// A constant count of 0 makes the pin an output and nothing else.
TEST_P(SxPulses, PulsoutOfZeroOnlyTurnsThePin) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Program(chip, freq, "PULSOUT RA.1, 0"));
    b.run_to_end();
    EXPECT_TRUE(b.log().pulses(b.pin("RA.1"), Drive::High).empty());
    EXPECT_EQ(b.drive("RA.1"), Drive::Low);
  }
}

// --- PULSIN -----------------------------------------------------------------------------------------

struct PulsinCase {
  const char* statement;
  double highUs;       // the high pulse given after 300 us low; 0: none
  const char* result;  // "x", "wd", "arr" (element 1), "tbl" (word 1)
  int expected;
};

int Result(const Bench& b, const char* result) {
  const std::string r = result;
  if (r == "x") return b.byte("x");
  if (r == "wd") return b.word("wd");
  if (r == "arr") return ArrayByte(b, "arr", 1);
  return ArrayByte(b, "tbl", 0) | ArrayByte(b, "tbl", 1) << 8;
}

TEST_P(SxPulses, PulsinMeasuresTheHighPulse) {
  const std::int64_t freq = GetParam();
  const std::vector<PulsinCase> cases = {
      {"PULSIN RB.0, 1, x", 500, "x", 50},
      {"PULSIN RB.0, 1, x", 2000, "x", 200},
      {"PULSIN RB.0, 1, wd", 5000, "wd", 500},
      {"PULSIN RB.0, 1, wd", 3000, "wd", 300},
      {"PULSIN RB.0, 1, x, 5", 1000, "x", 20},
      {"PULSIN RB.0, 1, arr(i)", 700, "arr", 70},
      {"PULSIN RB.0, 1, tbl", 4000, "tbl", 400},
      {"PULSIN RB.0, 1, x", 0, "x", 0},
      {"PULSIN RB.0, 1, wd", 0, "wd", 0},
      // A count past 8 bits overflows to 0.
      {"PULSIN RB.0, 1, x", 2600, "x", 0},
  };
  for (const Chip& chip : kChips) {
    for (const PulsinCase& c : cases) {
      SCOPED_TRACE(Trace(chip, freq, c.statement) + " pulse " + std::to_string(c.highUs));
      Bench b = Bench::from_basic(Program(chip, freq, c.statement));
      b.run_until("Before");
      b.set_byte("i", 1);
      b.set_byte("x", 77);
      b.set_word("wd", 777);
      const std::uint64_t t = b.cycles();
      const std::uint64_t rise = t + Cycles(freq, 300);
      if (c.highUs > 0) {
        b.set_input("RB.0", false, {{rise, true}, {rise + Cycles(freq, c.highUs), false}});
      } else {
        b.set_input("RB.0", false);
      }
      b.run_until("After", Cycles(freq, 700000) + 100000);
      const int got = Result(b, c.result);
      EXPECT_NEAR(got, c.expected, c.expected == 0 ? 0 : 1);
    }
  }
}

// With no pulse, the phase waiting for one runs out after 256 units (8 bits) or 65536 (16).
TEST_P(SxPulses, PulsinTimesOut) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Program(chip, freq, "PULSIN RB.0, 1, x"));
    b.run_until("Before");
    b.set_input("RB.0", false);
    const std::uint64_t start = b.cycles();
    b.run_until("After");
    EXPECT_NEAR(static_cast<double>(b.cycles() - start), 2560 * CyclesPerUs(freq), 2560 * CyclesPerUs(freq) * 0.01);
    EXPECT_EQ(b.byte("x"), 0);
  }
}

// --- PWM --------------------------------------------------------------------------------------------

void ExpectPwm(const Chip& chip, std::int64_t freq, const char* statement, double ms, double duty) {
  SCOPED_TRACE(Trace(chip, freq, statement));
  Bench b = Bench::from_basic(Program(chip, freq, statement));
  b.run_until("Before");
  b.set_byte("x", 10);
  b.set_byte("i", 1);
  SetArrayByte(b, "arr", 1, 192);
  const std::uint64_t start = b.cycles();
  b.run_until("After", Cycles(freq, ms * 1000) * 2 + 10000);
  const double asked = ms * 1000 * CyclesPerUs(freq);
  EXPECT_NEAR(static_cast<double>(b.cycles() - start), asked, asked * 0.01);
  // A pass sets the pin in the second cycle of its MOVB and clears it in the fourth, so each
  // stretch high lasts 2 cycles more than its passes: the duty is that of the passes.
  const std::uint64_t high = b.log().cycles_at(b.pin("RC.0"), Drive::High, start, b.cycles());
  const double stretches = static_cast<double>(b.log().pulses(b.pin("RC.0"), Drive::High).size());
  EXPECT_NEAR((static_cast<double>(high) - 2 * stretches) / static_cast<double>(b.cycles() - start), duty, 0.01);
  EXPECT_EQ(b.drive("RC.0"), Drive::Released);
}

TEST_P(SxPulses, PwmDrivesTheDutyForTheTime) {
  for (const Chip& chip : kChips) {
    ExpectPwm(chip, GetParam(), "PWM RC.0, 128, 10", 10, 0.5);
    ExpectPwm(chip, GetParam(), "PWM RC.0, 64, x", 10, 0.25);
    ExpectPwm(chip, GetParam(), "PWM RC.0, 0, 2", 2, 0.0);
    ExpectPwm(chip, GetParam(), "PWM RC.0, arr(i), x", 10, 0.75);
  }
}

// A duration of 0 drives nothing and leaves the pin an input; 256 ms of a DJNZ from 0 would
// exceed the run's limit.
TEST_P(SxPulses, PwmOfZeroMillisecondsWaitsNothing) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (const char* statement : {"PWM RC.0, 128, x", "PWM RC.0, 128, 0", "PWM RC.0, arr(i), wd"}) {
      SCOPED_TRACE(Trace(chip, freq, statement));
      Bench b = Bench::from_basic(Program(chip, freq, statement));
      b.run_until("Before");
      b.set_byte("x", 0);
      b.set_word("wd", 0x1200);
      b.set_byte("i", 1);
      const std::uint64_t start = b.cycles();
      b.run_until("After", 200000);
      EXPECT_LE(b.cycles() - start, 80u);
      EXPECT_EQ(b.drive("RC.0"), Drive::Released);
    }
  }
}

// --- COUNT ------------------------------------------------------------------------------------------

// A square wave of the period on the pin, from the cycle given on.
void SquareWave(Bench& b, const char* pin, std::uint64_t from, double periodCycles) {
  b.script(pin, [=](const PinView& v, Pin) {
    if (v.cycle() < from) return false;
    return std::fmod(static_cast<double>(v.cycle() - from), periodCycles) >= periodCycles / 2;
  });
}

struct CountCase {
  const char* statement;
  int duration;   // ms, also the value of wd
  bool wave;      // a 1 kHz square wave
};

TEST_P(SxPulses, CountCountsPeriodsForTheTime) {
  const std::int64_t freq = GetParam();
  const std::vector<CountCase> cases = {
      {"COUNT RB.2, 100, cnt", 100, true},
      {"COUNT RB.2, 20, n", 20, true},
      {"COUNT RB.2, wd, cnt", 30, true},
      {"COUNT RB.2, 256, cnt", 256, false},
      {"COUNT RB.2, 0, cnt", 0, false},
      {"COUNT RB.2, wd, cnt", 256, false},
      {"COUNT RB.2, wd, cnt", 0, false},
      {"COUNT RB.2, x, tbl", 10, true},
      {"COUNT RB.2, 65556, cnt", 20, true},  // beyond 16 bits: its low 16 bits
  };
  for (const Chip& chip : kChips) {
    for (const CountCase& c : cases) {
      SCOPED_TRACE(Trace(chip, freq, c.statement) + " " + std::to_string(c.duration) + " ms");
      Bench b = Bench::from_basic(Program(chip, freq, c.statement));
      b.run_until("Before");
      b.set_word("wd", static_cast<std::uint16_t>(c.duration));
      b.set_byte("x", static_cast<std::uint8_t>(c.duration));
      b.set_byte("i", 1);
      b.set_word("cnt", 999);
      const std::uint64_t start = b.cycles();
      if (c.wave) {
        SquareWave(b, "RB.2", start + 37, 1000 * CyclesPerUs(freq));
      } else {
        b.set_input("RB.2", false);
      }
      const double asked = c.duration * 1000 * CyclesPerUs(freq);
      b.run_until("After", static_cast<std::uint64_t>(asked * 1.1) + 20000);
      const double took = static_cast<double>(b.cycles() - start);
      if (c.duration == 0) {
        EXPECT_LE(took, 60) << "a duration of 0 waits nothing";
      } else {
        EXPECT_NEAR(took, asked, asked * 0.01);
      }
      const std::string st = c.statement;
      int got = st.find(", n") != std::string::npos ? b.byte("n")
                : st.find("tbl") != std::string::npos ? (ArrayByte(b, "tbl", 0) | ArrayByte(b, "tbl", 1) << 8)
                                                       : b.word("cnt");
      EXPECT_NEAR(got, c.wave ? c.duration : 0, c.wave ? 1 : 0);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SxPulses, ::testing::Values(4000000, 50000000));

// Clocks whose pass counts have a low byte of 0: COUNT at 5.888 MHz (256 passes a millisecond),
// PWM at 5.632 MHz (512) and 2.816 MHz (256).
TEST(SxPulsesOddClocks, CountAndPwmKeepTheirMilliseconds) {
  for (const Chip& chip : kChips) {
    const std::int64_t freq = 5888000;
    SCOPED_TRACE(Trace(chip, freq, "COUNT RB.2, 100, cnt"));
    Bench b = Bench::from_basic(Program(chip, freq, "COUNT RB.2, 100, cnt"));
    b.run_until("Before");
    const std::uint64_t start = b.cycles();
    SquareWave(b, "RB.2", start + 11, 1000 * CyclesPerUs(freq));
    const double asked = 100000 * CyclesPerUs(freq);
    b.run_until("After", static_cast<std::uint64_t>(asked * 2.5));
    EXPECT_NEAR(static_cast<double>(b.cycles() - start), asked, asked * 0.01);
    EXPECT_NEAR(b.word("cnt"), 100, 1);
    ExpectPwm(chip, 5632000, "PWM RC.0, 128, 10", 10, 0.5);
    ExpectPwm(chip, 2816000, "PWM RC.0, 192, 10", 10, 0.75);
  }
}

// --- RCTIME -----------------------------------------------------------------------------------------

struct RcCase {
  std::int64_t freq;
  const char* statement;
  double highUs;
  const char* result;
  int expected;
};

TEST(SxRctime, CountsWhileThePinStaysInItsState) {
  const std::vector<RcCase> cases = {
      {4000000, "RCTIME RB.0, 1, wd", 1000, "wd", 500},
      {50000000, "RCTIME RB.0, 1, wd", 1000, "wd", 500},
      {50000000, "RCTIME RB.0, 1, wd, 10", 10000, "wd", 500},
      {4000000, "RCTIME RB.0, 1, x", 200, "x", 100},
      {50000000, "RCTIME RB.0, 1, x", 200, "x", 100},
      {4000000, "RCTIME RB.0, 1, arr(i)", 300, "arr", 150},
      {50000000, "RCTIME RB.0, 1, tbl", 2000, "tbl", 1000},
      // A unit longer than the delay makes without __PARAM2, the count's high byte.
      {50000000, "RCTIME RB.0, 1, tbl, 5000", 60000, "tbl", 6},
      {4000000, "RCTIME RB.0, 1, x", 0, "x", 0},
  };
  for (const Chip& chip : kChips) {
    for (const RcCase& c : cases) {
      SCOPED_TRACE(Trace(chip, c.freq, c.statement));
      Bench b = Bench::from_basic(Program(chip, c.freq, c.statement));
      b.run_until("Before");
      b.set_byte("i", 1);
      const std::uint64_t t = b.cycles();
      if (c.highUs > 0) {
        b.set_input("RB.0", true, {{t + Cycles(c.freq, c.highUs), false}});
      } else {
        b.set_input("RB.0", false);
      }
      b.run_until("After", Cycles(c.freq, c.highUs) * 2 + 10000);
      EXPECT_NEAR(Result(b, c.result), c.expected, c.expected == 0 ? 0 : 2);
    }
  }
}

// The state 0 waits while the pin is low; an RC discharge through the bench's network reads
// high for tau x ln 2 from a full charge.
TEST(SxRctime, MeasuresAnRcDischarge) {
  for (const Chip& chip : kChips) {
    const std::int64_t freq = 50000000;
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Program(chip, freq, "RCTIME RB.0, 1, wd"));
    b.run_until("Before");
    const double tau = 1000 * CyclesPerUs(freq);  // 1 ms
    b.attach(std::make_shared<RcNetwork>(b.pin("RB.0"), b.pin("RB.0"), 0.0, 1.0, tau), {"RB.0"});
    b.run_until("After");
    EXPECT_NEAR(b.word("wd"), 1000 * std::log(2.0) / 2, 3);
  }
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(std::string(chip.name) + " state 0");
    Bench b = Bench::from_basic(Program(chip, 4000000, "RCTIME RB.0, 0, x"));
    b.run_until("Before");
    b.set_input("RB.0", false, {{b.cycles() + 400, true}});
    b.run_until("After");
    EXPECT_NEAR(b.byte("x"), 50, 2);
  }
}

// --- ANALOGIN ---------------------------------------------------------------------------------------

TEST(SxAnalogIn, BalancesTheInputAgainstTheOutput) {
  for (const std::int64_t freq : {4000000, 50000000}) {
    for (const Chip& chip : kChips) {
      SCOPED_TRACE(Trace(chip, freq, "ANALOGIN RB.0, RB.1, x"));
      {
        Bench b = Bench::from_basic(Program(chip, freq, "ANALOGIN RB.0, RB.1, x"));
        b.run_until("Before");
        b.set_input("RB.0", true);
        b.run_until("After");
        EXPECT_EQ(b.byte("x"), 255);
        EXPECT_EQ(b.drive("RB.1"), Drive::Low);
      }
      {
        Bench b = Bench::from_basic(Program(chip, freq, "ANALOGIN RB.0, RB.1, wd, 3"));
        b.run_until("Before");
        b.set_word("wd", 0xFFFF);
        b.set_input("RB.0", false);
        b.run_until("After");
        EXPECT_EQ(b.word("wd"), 0);
        EXPECT_EQ(b.drive("RB.1"), Drive::High);
      }
      for (const double level : {0.25, 0.5, 0.8}) {
        SCOPED_TRACE(level);
        Bench b = Bench::from_basic(Program(chip, freq, "ANALOGIN RB.0, RB.1, arr(i)"));
        b.run_until("Before");
        b.set_byte("i", 2);
        // A time constant of 40 passes: the voltage ripples little around the threshold.
        b.attach(std::make_shared<RcNetwork>(b.pin("RB.0"), b.pin("RB.1"), level, 0.5, 440.0), {"RB.0"});
        b.run_until("After");
        EXPECT_NEAR(ArrayByte(b, "arr", 2), 255 * level, 6);
      }
    }
  }
}

// Samples count the rounds of 255 passes, one more than their number: 255 samples are 256 rounds,
// which the round counter holds as 0. A pass takes 11 cycles, whichever way the input reads.
// A count no byte holds is refused (error 8, in the errors fixture).
TEST(SxAnalogIn, RunsOneRoundMoreThanTheSamples) {
  struct Rounds {
    const char* consts;
    const char* statement;
    int rounds;
  };
  const Rounds cases[] = {
      {"", "ANALOGIN RB.0, RB.1, x, 0", 1},
      {"", "ANALOGIN RB.0, RB.1, x, 254", 255},
      {"", "ANALOGIN RB.0, RB.1, x, 255", 256},
      {"K CON 254+1\n", "ANALOGIN RB.0, RB.1, x, K", 256},
      {"K CON 2*2\n", "ANALOGIN RB.0, RB.1, x, K", 5},
      {"K CON -1\n", "ANALOGIN RB.0, RB.1, x, K", 256},
  };
  for (const Chip& chip : kChips) {
    for (const Rounds& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.consts + c.statement);
      std::string program = Program(chip, 50000000, c.statement);
      program.insert(program.find("PROGRAM"), c.consts);
      Bench b = Bench::from_basic(program);
      b.run_until("Before");
      b.set_input("RB.0", true);
      const std::uint64_t start = b.cycles();
      b.run_until("After", 1000000);
      // Each round adds its reload and DJNZ; the direction prologues come once.
      EXPECT_NEAR(static_cast<double>(b.cycles() - start), c.rounds * 255 * 11.0, c.rounds * 255 * 0.1 + 60);
      EXPECT_EQ(b.byte("x"), 255) << "the last round's passes that read high";
    }
  }
}

// A unit of more than about 328,000 cycles would take __PARAM2, the high byte of the count, as
// the outer counter of its delay: a count of 257 units shows whether that byte survives.
TEST(SxPulsesLongUnits, KeepTheHighByteOfTheCount) {
  const std::int64_t freq = 50000000;
  const double unitUs = 6600;  // 330,000 cycles
  for (const Chip& chip : kChips) {
    {
      SCOPED_TRACE(Trace(chip, freq, "PULSOUT RA.1, tbl, 660"));
      Bench b = Bench::from_basic(Program(chip, freq, "PULSOUT RA.1, tbl, 660"));
      b.run_until("Before");
      SetArrayByte(b, "tbl", 0, 1);
      SetArrayByte(b, "tbl", 1, 1);
      const double asked = 257 * unitUs * CyclesPerUs(freq);
      b.run_until("After", static_cast<std::uint64_t>(asked * 1.01));
      const std::vector<Pulse> high = b.log().pulses(b.pin("RA.1"), Drive::High);
      ASSERT_EQ(high.size(), 1u);
      EXPECT_NEAR(static_cast<double>(high[0].cycles), asked, asked * 0.01);
    }
    {
      SCOPED_TRACE(Trace(chip, freq, "RCTIME RB.0, 1, tbl, 3300"));
      Bench b = Bench::from_basic(Program(chip, freq, "RCTIME RB.0, 1, tbl, 3300"));
      b.run_until("Before");
      const std::uint64_t t = b.cycles();
      b.set_input("RB.0", true, {{t + Cycles(freq, 257.5 * unitUs), false}});
      b.run_until("After", Cycles(freq, 259 * unitUs));
      EXPECT_NEAR(Result(b, "tbl"), 257, 1);
    }
  }
}

// A count that only the assembler computes (a CON of an expression) is counted at run time.
TEST(SxPulsesExpressions, CountedAtRunTime) {
  const std::int64_t freq = 4000000;
  for (const Chip& chip : kChips) {
    {
      SCOPED_TRACE(std::string(chip.name) + ": PULSOUT RA.1, K with K CON 25*2");
      std::string text = Program(chip, freq, "PULSOUT RA.1, K");
      text.insert(text.find("PROGRAM"), "K CON 25*2\n");
      Bench b = Bench::from_basic(text);
      b.run_to_end();
      const std::vector<Pulse> high = b.log().pulses(b.pin("RA.1"), Drive::High);
      ASSERT_EQ(high.size(), 1u);
      EXPECT_NEAR(static_cast<double>(high[0].cycles), 2000, 20 + 2 + 11);
    }
    for (const char* definition : {"K CON 128*2\n", "K CON 0*1\n", "K CON 3*100+1\n"}) {
      SCOPED_TRACE(std::string(chip.name) + ": COUNT RB.2, K, cnt with " + definition);
      std::string text = Program(chip, freq, "COUNT RB.2, K, cnt");
      text.insert(text.find("PROGRAM"), definition);
      Bench b = Bench::from_basic(text);
      b.run_until("Before");
      b.set_input("RB.2", false);
      const std::uint64_t start = b.cycles();
      b.run_until("After", 2000000);
      const double ms = std::string(definition).find("128") != std::string::npos ? 256
                        : std::string(definition).find("0*1") != std::string::npos ? 0 : 301;
      const double asked = ms * 1000 * CyclesPerUs(freq);
      EXPECT_NEAR(static_cast<double>(b.cycles() - start), asked, ms == 0 ? 60 : asked * 0.01);
    }
  }
}

// The golden fixtures of every form assemble on the bench.
TEST(SxPulsesFixtures, Assemble) {
  for (const char* name : {"pulses_sx28", "pulses_sx52"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name + ".SRC", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NO_THROW(Bench::from_source(text.str()));
  }
}

}  // namespace
}  // namespace sxbench
