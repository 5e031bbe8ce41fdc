// TIMER1 and TIMER2 run on an SX52. The bench keeps the timers' registers as plain storage (it
// does not count), so these tests check what the statements write: R1 and R2 get the 16 bits of
// their value, and PWM gives R2 the duty and R1 the period less the duty.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

// The registers as the write modes reach them: $12/$13 R2 low/high, $14/$15 R1 low/high.
constexpr int kR2Low = 0x2, kR2High = 0x3, kR1Low = 0x4, kR1High = 0x5;

Bench RunTimer(const std::string& code, std::uint8_t d, std::uint16_t wd, std::uint8_t p0, std::uint8_t p1) {
  Bench b = Bench::from_basic("DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\nd VAR BYTE\nwd VAR WORD\npair VAR BYTE(2)\n"
                              "PROGRAM Start\nStart:\nSetIt:\n" + code + "\nDone:\n  END\n");
  b.run_until("SetIt");
  b.set_byte("d", d);
  b.set_word("wd", wd);
  const int pair = static_cast<int>(b.program().symbols.at("PAIR").value);
  b.core().set_reg(pair, p0);
  b.core().set_reg(pair + 1, p1);
  b.run_until("Done");
  return b;
}

std::uint16_t Register(const Bench& b, int port, int low, int high) {
  return static_cast<std::uint16_t>(b.core().control(port, low) | (b.core().control(port, high) << 8));
}

TEST(SxTimers, CompareRegistersTakeTheirValue) {
  struct Case {
    const char* code;
    int port;
    bool r1;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"  TIMER1 R1, 500", 1, true, 500},  {"  TIMER2 R2, d", 2, false, 200},    {"  TIMER1 R2, wd", 1, false, 54321},
      {"  TIMER2 R1, pair", 2, true, 0x1234}, {"  TIMER1 R1, 0", 1, true, 0},    {"  TIMER2 R2, 65535", 2, false, 65535},
      // Beyond 16 bits, known to the compiler or to the assembler only: the low 16 bits.
      {"  TIMER1 R1, 131077", 1, true, 5}, {"K CON 65535*2+7\n  TIMER2 R2, K", 2, false, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bench b = RunTimer(c.code, 200, 54321, 0x34, 0x12);
    EXPECT_EQ(c.r1 ? Register(b, c.port, kR1Low, kR1High) : Register(b, c.port, kR2Low, kR2High), c.value);
  }
}

TEST(SxTimers, PwmSplitsThePeriodIntoDutyAndRest) {
  struct Case {
    const char* code;
    int port;
    std::uint16_t duty;
    std::uint16_t rest;
  };
  const Case cases[] = {
      {"  TIMER1 PWM, 300, 1000", 1, 300, 700},
      {"  TIMER2 PWM, d, wd", 2, 200, 54121},
      {"  TIMER1 PWM, wd, 60000", 1, 54321, 5679},
      {"  TIMER2 PWM, pair, d", 2, 0x1234, static_cast<std::uint16_t>(200 - 0x1234)},
      {"  TIMER1 PWM, 256, 256", 1, 256, 0},
      {"  TIMER2 PWM, 65836, 66536", 2, 300, 700},
      {"K CON 65535*2+302\n  TIMER1 PWM, K, 1000", 1, 300, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bench b = RunTimer(c.code, 200, 54321, 0x34, 0x12);
    EXPECT_EQ(Register(b, c.port, kR2Low, kR2High), c.duty);
    EXPECT_EQ(Register(b, c.port, kR1Low, kR1High), c.rest);
  }
}

// The golden program runs from reset to its END without a fault.
TEST(SxTimers, FixtureRunsToItsEnd) {
  std::ifstream in(std::string(VORTEL_FIXTURES) + "/timers_sx52.bas");
  std::stringstream text;
  text << in.rdbuf();
  Bench b = Bench::from_basic(text.str());
  b.run_to_end();
}

}  // namespace
}  // namespace sxbench
