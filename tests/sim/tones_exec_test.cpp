// FREQOUT and SOUND on the chip, on a small and a big chip: the periods and durations measured
// from the port log within 1%, a duration of 0 that plays nothing, the pin low at the end, and
// no other pin of the port touched. Where the lines first written for these statements were
// wrong, the same program with those lines put back fails the measurement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

std::string Program(const Chip& chip, std::int64_t freq, const std::string& body, const std::string& before = "") {
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(freq) +
         "\nx VAR BYTE\nd VAR BYTE\nPROGRAM Start\nStart:\n  NOP\n" + before + "Before:\n" + body + "\nAfter:\n  END\n";
}

// The compiled program with one line of its code replaced (the first line whose text, before
// its comment, is `from`), assembled.
Bench Patched(const std::string& basic, const std::string& from, const std::string& to) {
  CompileResult r = compile_basic(basic);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string src = r.src;
  std::size_t at = src.find("\n" + from);
  EXPECT_NE(at, std::string::npos) << "no line " << from;
  if (at != std::string::npos) {
    std::size_t end = src.find('\n', at + 1);
    src.replace(at + 1, end - at - 1, to);
  }
  return Bench::from_source(src);
}

struct Measured {
  double us = 0;           // Before to After
  double halfPeriodUs = 0;  // the median high stretch of the pin
  std::size_t highs = 0;    // high stretches
  uint64_t start = 0;       // the cycle at Before
};

Measured Measure(Bench& b, std::int64_t freq, const char* pin, std::uint8_t x, std::uint8_t d) {
  b.run_until("Before");
  b.set_byte("x", x);
  b.set_byte("d", d);
  const uint64_t start = b.cycles();
  b.run_until("After", 200000000);
  Measured m;
  m.start = start;
  const double perUs = static_cast<double>(freq) / 1e6;
  m.us = static_cast<double>(b.cycles() - start) / perUs;
  std::vector<Pulse> p = b.log().pulses(b.pin(pin), Drive::High);
  std::vector<uint64_t> widths;
  for (const Pulse& q : p) {
    if (q.start >= start) widths.push_back(q.cycles);
  }
  m.highs = widths.size();
  if (!widths.empty()) {
    std::nth_element(widths.begin(), widths.begin() + static_cast<long>(widths.size() / 2), widths.end());
    m.halfPeriodUs = static_cast<double>(widths[widths.size() / 2]) / perUs;
  }
  return m;
}

// --- FREQOUT ------------------------------------------------------------------------------------

struct ToneCase {
  const char* statement;
  std::uint8_t x;  // the duration variable
  double ms;       // the length
  double hz;       // the frequency (0: no tone)
};

class SxTones : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(SxTones, FreqoutPlaysTheFrequencyForTheMilliseconds) {
  const std::int64_t freq = GetParam();
  const ToneCase cases[] = {
      {"  FREQOUT RA.0, 100, 1000", 0, 100, 1000},
      {"  FREQOUT RA.0, 20, 750", 0, 20, 750},
      {"  FREQOUT RA.0, 10, 5000", 0, 10, 5000},
      {"  FREQOUT RA.0, x, 1000", 3, 3, 1000},
      {"  FREQOUT RA.0, x, 1000", 255, 255, 1000},
      {"  FREQOUT RA.0, x, 1000", 0, 0, 0},
  };
  for (const Chip& chip : kChips) {
    for (const ToneCase& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + " at " + std::to_string(freq) + " Hz:" + c.statement + " x=" + std::to_string(c.x));
      Bench b = Bench::from_basic(Program(chip, freq, c.statement));
      Measured m = Measure(b, freq, "RA.0", c.x, 0);
      EXPECT_EQ(b.drive("RA.0"), Drive::Low);
      if (c.ms == 0) {
        EXPECT_LE(m.us * static_cast<double>(freq) / 1e6, 40.0) << "a duration of 0 plays nothing";
        EXPECT_EQ(m.highs, 0u);
        continue;
      }
      EXPECT_NEAR(m.us, c.ms * 1000.0, c.ms * 10.0);
      EXPECT_NEAR(m.halfPeriodUs, 500000.0 / c.hz, 5000.0 / c.hz);
      EXPECT_NEAR(static_cast<double>(m.highs), c.ms * c.hz / 1000.0, 1.0);
    }
  }
}

// --- SOUND --------------------------------------------------------------------------------------

// A note runs its steps of about 40 microseconds: 28 for note 100, a half period of 1.12 ms;
// a duration unit is 256 steps.
TEST(SxTones, SoundIsTheSameAtEveryClock) {
  for (const Chip& chip : kChips) {
    for (const char* statement : {"  SOUND RB.3, 100, 50", "  SOUND RB.3, x, d"}) {
      SCOPED_TRACE(std::string(chip.name) + statement);
      std::vector<Measured> at;
      for (std::int64_t freq : {32000000, 50000000}) {
        Bench b = Bench::from_basic(Program(chip, freq, statement));
        at.push_back(Measure(b, freq, "RB.3", 100, 50));
        EXPECT_EQ(b.drive("RB.3"), Drive::Low);
      }
      EXPECT_NEAR(at[0].us, at[1].us, at[1].us * 0.01);
      EXPECT_NEAR(at[0].halfPeriodUs, at[1].halfPeriodUs, at[1].halfPeriodUs * 0.01);
      EXPECT_NEAR(at[1].halfPeriodUs, 28 * 40.0, 28 * 40.0 * 0.01);
      EXPECT_NEAR(at[1].us, 50 * 256 * 40.0, 50 * 256 * 40.0 * 0.02);
    }
  }
}

// With a step of exactly 256 passes (32 MHz) the step loop's outer count was one too many:
// every step took two.
TEST(SxTones, SoundStepOf256PassesAtTheOldCountIsTwiceAsLong) {
  const std::string basic = Program(kChips[0], 32000000, "  SOUND RB.3, 100, 5");
  Bench good = Bench::from_basic(basic);
  Bench old = Patched(basic, "  MOV FSR,#1", "  MOV FSR,#2");
  Measured g = Measure(good, 32000000, "RB.3", 0, 0);
  Measured o = Measure(old, 32000000, "RB.3", 0, 0);
  EXPECT_NEAR(g.halfPeriodUs, 28 * 40.0, 28 * 40.0 * 0.01);
  EXPECT_GT(o.halfPeriodUs, 1.9 * g.halfPeriodUs);
}

// The edges of the pins of RB other than RB.3 from a cycle on.
std::size_t OtherEdges(const Bench& b, uint64_t from) {
  std::size_t n = 0;
  for (int pin = 0; pin < 8; ++pin) {
    if (pin == 3) continue;
    for (const Edge& e : b.edges("RB." + std::to_string(pin))) n += e.cycle >= from ? 1 : 0;
  }
  return n;
}

// With every pin of RB an output, only RB.3 changes: a constant note sets the zero flag itself,
// and a note of 0 toggles nothing.
TEST(SxTones, SoundTogglesItsPinAlone) {
  struct Case {
    const char* statement;
    std::uint8_t x;
    bool silent;
  };
  const Case cases[] = {{"  SOUND RB.3, 100, 2", 0, false}, {"  SOUND RB.3, 1, 2", 0, false},
                        {"  SOUND RB.3, 0, 2", 0, true},    {"  SOUND RB.3, x, 2", 100, false},
                        {"  SOUND RB.3, x, 2", 0, true},    {"  SOUND RB.3, x, d", 1, false}};
  for (const Chip& chip : kChips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + c.statement + " x=" + std::to_string(c.x));
      Bench b = Bench::from_basic(Program(chip, 50000000, c.statement, "  OUTPUT RB\n"));
      Measured m = Measure(b, 50000000, "RB.3", c.x, 2);
      EXPECT_EQ(OtherEdges(b, m.start), 0u);
      EXPECT_EQ(m.highs == 0, c.silent);
    }
  }
}

// Without the zero flag set by the constant note, SZ tested what the prologue left: the port
// was XORed with the note number.
TEST(SxTones, SoundConstantNoteWithTheOldFlagTogglesOtherPins) {
  const std::string basic = Program(kChips[0], 50000000, "  SOUND RB.3, 100, 2", "  OUTPUT RB\n");
  Bench old = Patched(basic, "  OR W,#0", "  NOP");
  Measured m = Measure(old, 50000000, "RB.3", 0, 0);
  EXPECT_GT(OtherEdges(old, m.start), 0u);
}

// A duration of 0 plays nothing and takes no time.
TEST(SxTones, SoundOfNoDuration) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Program(chip, 50000000, "  SOUND RB.3, x, d"));
    Measured m = Measure(b, 50000000, "RB.3", 100, 0);
    EXPECT_LE(m.us * 50.0, 40.0);
    EXPECT_EQ(m.highs, 0u);
    EXPECT_EQ(b.drive("RB.3"), Drive::Low);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SxTones, ::testing::Values(4000000, 50000000));

}  // namespace
}  // namespace sxbench
