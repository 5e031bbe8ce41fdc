// The interrupt handler run on the chip: the period that INTERRUPT's rate and RETURNINT's reload
// give, the main-level context that comes back intact, and RAM that the register save leaves
// alone on every device.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/statement_rig.hpp"

namespace sxbench {
namespace {

std::string DeviceLines(const std::string& device, const std::string& freq) {
  return "DEVICE " + device + "\nFREQ " + freq + "\n";
}

// --- Period --------------------------------------------------------------------------------

struct PeriodCase {
  const char* device;
  const char* freq;
  const char* rate;
  uint64_t cycles;  // per interrupt: the count times the prescaler
};

void PrintTo(const PeriodCase& c, std::ostream* os) { *os << c.device << " " << c.freq << " rate " << c.rate; }

class InterruptPeriod : public ::testing::TestWithParam<PeriodCase> {};

// An interrupt is taken after the instruction in which the RTCC rolled over, so each entry may
// come up to one instruction (3 cycles) late; the reload does not depend on that, so the entries
// never drift from the computed period.
constexpr uint64_t kLatency = 3;

void ExpectPeriod(Bench& b, uint64_t period, int periods, const std::string& what) {
  b.run_until("Isr", 20'000'000);
  const uint64_t first = b.cycles();
  for (int i = 1; i <= periods; ++i) {
    b.run_until("Isr", 20'000'000);
    const uint64_t due = first + static_cast<uint64_t>(i) * period;
    EXPECT_GE(b.cycles() + kLatency, due) << what << ", interrupt " << i;
    EXPECT_LE(b.cycles(), due + kLatency) << what << ", interrupt " << i;
  }
}

TEST_P(InterruptPeriod, EveryInterruptComesTheComputedCyclesAfterTheFirst) {
  const PeriodCase& c = GetParam();
  Bench b = Bench::from_basic(DeviceLines(c.device, c.freq) + "ticks VAR BYTE\n"
                              "INTERRUPT " + c.rate + "\n"
                              "Isr:\n"
                              "  \\  INC ticks\n"
                              "  RETURNINT\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  END\n");
  b.run_until("Start");
  ExpectPeriod(b, c.cycles, 12, c.rate);
  EXPECT_EQ(b.byte("ticks"), 12);
}

INSTANTIATE_TEST_SUITE_P(
    Rates, InterruptPeriod,
    ::testing::Values(
        // No prescaler: 4 MHz / 20000 = 200 counts.
        PeriodCase{"SX28, OSC4MHZ", "4_000_000", "20000", 200},
        PeriodCase{"SX52, OSC4MHZ", "4_000_000", "20000", 200},
        // 4000 cycles: 250 counts through 1:16.
        PeriodCase{"SX28, OSC4MHZ", "4_000_000", "1000", 4000},
        PeriodCase{"SX52, OSC4MHZ", "4_000_000", "1000", 4000},
        // 50 MHz: 1000 cycles are 250 counts through 1:4.
        PeriodCase{"SX28, OSCHS3", "50_000_000", "50000", 1000},
        PeriodCase{"SX52, OSCHS3", "50_000_000", "50000", 1000},
        // The largest prescaler: 195 counts of 1:256 (the rate is 1001.6, with a warning).
        PeriodCase{"SX52, OSCHS3", "50_000_000", "1000", 195 * 256},
        // The shortest count that the handler still fits in.
        PeriodCase{"SX28, OSC4MHZ", "4_000_000", "80000", 50},
        // A fractional rate: 4 MHz / 62.5 = 64000 cycles, 250 counts of 1:256.
        PeriodCase{"SX28, OSC4MHZ", "4_000_000", "62 . 5", 64000}));

// RETURNINT with a value reloads the RTCC so that the next interrupt comes that many counts
// later: a byte variable read at run time (0 stands for 256), or a constant.
TEST(InterruptReload, ValueGivesThePeriodInCounts) {
  for (const char* device : {"SX28, OSC4MHZ", "SX52, OSC4MHZ"}) {
    for (const char* value : {"period", "100"}) {
      Bench b = Bench::from_basic(DeviceLines(device, "4_000_000") + "period VAR BYTE\n"
                                  "INTERRUPT\n"
                                  "Isr:\n"
                                  "  RETURNINT " + value + "\n"
                                  "PROGRAM Start\n"
                                  "Start:\n"
                                  "  \\  MOV !OPTION,#$88\n"
                                  "  END\n");
      b.run_until("Start");
      for (int p : {150, 100, 255, 0}) {
        // The new value takes effect at the return from the next interrupt.
        b.set_byte("period", static_cast<uint8_t>(p));
        b.run_until("Isr");
        const int counts = std::string(value) == "100" ? 100 : p == 0 ? 256 : p;
        ExpectPeriod(b, static_cast<uint64_t>(counts), 10, std::string(device) + " " + value + " " + std::to_string(p));
      }
    }
  }
}

// An interrupt body whose end can be reached after a RETURNINT (here a jump past it) leaves the
// interrupt at its ENDSUB too, with the interrupt return rather than a RETP; the main level, in
// a subroutine when interrupted, goes on with its call stack intact.
TEST(InterruptSubEnd, ReachableEndAfterReturnIntReturnsFromTheInterrupt) {
  for (const char* device : {"SX28, OSC4MHZ, TURBO", "SX52, OSC4MHZ"}) {
    SCOPED_TRACE(device);
    Bench b = Bench::from_basic(DeviceLines(device, "4_000_000") + "STACK 8\n"
                                "flag VAR BYTE\n"
                                "ticks VAR BYTE\n"
                                "SUB INTERRUPT 20000\n"
                                "  cnt VAR BYTE\n"
                                "  \\  INC ticks\n"
                                "  \\  JB flag.0,Skip\n"
                                "  RETURNINT\n"
                                "Skip:\n"
                                "  \\  CLR flag\n"
                                "ENDSUB\n"
                                "Wait SUB\n"
                                "PROGRAM Start\n"
                                "SUB Wait\n"
                                "Spin:\n"
                                "  \\  CJB ticks,#6,Spin\n"
                                "ENDSUB\n"
                                "Start:\n"
                                "  \\  MOV flag,#1\n"
                                "  Wait\n"
                                "Back:\n"
                                "  END\n");
    b.run_until("Back", 2'000'000);
    EXPECT_GE(b.byte("ticks"), 6);
    EXPECT_EQ(b.byte("flag"), 0) << "the second path ran";
    EXPECT_EQ(b.stack_depth(), 0);
    EXPECT_EQ(b.byte("__STACKPTR"), 0);
  }
}

// --- The main level's context ---------------------------------------------------------------

struct Context {
  int pc;
  uint8_t w, status, fsr, m;
  std::array<uint8_t, 5> params;
  bool operator==(const Context&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Context& c) {
  os << "pc " << hex(c.pc) << " w " << hex(c.w, 2) << " status " << hex(c.status, 2) << " fsr " << hex(c.fsr, 2)
     << " m " << hex(c.m, 2) << " params";
  for (uint8_t p : c.params) os << " " << hex(p, 2);
  return os;
}

Context ContextOf(Bench& b) {
  Context c{b.pc(), b.w(), b.status(), b.fsr(), b.m(), {}};
  for (int i = 0; i < 5; ++i) c.params[static_cast<size_t>(i)] = b.byte("__PARAM" + std::to_string(i + 1));
  return c;
}

// The handler changes every work register, M, W, STATUS and FSR; the main loop changes them all
// too, so each interrupt finds other values. Whatever instruction an interrupt follows, the main
// level goes on exactly where and as it was.
TEST(InterruptContext, MainLevelResumesWithEveryRegisterIntact) {
  for (const char* device : {"SX28, OSC4MHZ", "SX52, OSC4MHZ"}) {
    Bench b = Bench::from_basic(DeviceLines(device, "4_000_000") +
                                "INTERRUPT 40000\n"
                                "  \\  MOV __PARAM1,#$E1\n"
                                "  \\  MOV __PARAM2,#$E2\n"
                                "  \\  MOV __PARAM3,#$E3\n"
                                "  \\  MOV __PARAM4,#$E4\n"
                                "  \\  MOV __PARAM5,#$E5\n"
                                "  \\  MODE $0A\n"
                                "  \\  MOV FSR,#$3F\n"
                                "  \\  CLC\n"
                                "  RETURNINT\n"
                                "PROGRAM Start\n"
                                "Start:\n"
                                "  \\  MODE $03\n"
                                "Main:\n"
                                "  \\  INC __PARAM1\n"
                                "  \\  ADD __PARAM2,__PARAM1\n"
                                "  \\  RL __PARAM3\n"
                                "  \\  MOV W,__PARAM2\n"
                                "  \\  XOR __PARAM4,W\n"
                                "  \\  MOV __PARAM5,W\n"
                                "  \\  INC FSR\n"
                                "  \\  MOV M,W\n"
                                "  \\  MOV W,<>__PARAM2\n"
                                "  GOTO Main\n");
    b.run_until("Start");
    int interrupts = 0;
    while (interrupts < 200) {
      Context before = ContextOf(b);
      b.core().step();
      if (!b.core().in_interrupt()) continue;
      ++interrupts;
      while (b.core().in_interrupt()) b.core().step();
      ASSERT_EQ(ContextOf(b), before) << device << ", interrupt " << interrupts;
    }
  }
}

// --- RAM ------------------------------------------------------------------------------------

// What the device's RAM map hands to variables: the free low bytes and the banked runs.
struct FreeRam {
  std::vector<int> low;
  std::vector<vortel::RamChunk> chunks;

  std::vector<int> Bytes() const {
    std::vector<int> all = low;
    for (const vortel::RamChunk& c : chunks) {
      for (int a = c.start; a < c.start + c.size; ++a) all.push_back(a);
    }
    return all;
  }
  // A variable in every free byte: a byte variable in each low byte, an array in each run.
  std::string Declarations() const {
    std::string decl;
    for (std::size_t i = 0; i < low.size(); ++i) decl += "v" + std::to_string(i) + " VAR BYTE\n";
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      decl += "a" + std::to_string(i) + " VAR BYTE(" + std::to_string(chunks[i].size) + ")\n";
    }
    return decl;
  }
};

FreeRam FreeRamOf(const std::string& device) {
  vortel::testing::StatementRig h;
  h.Line("DEVICE " + device);
  FreeRam r;
  for (int a = 0; a < 256; ++a) {
    if (h.st.Symbols.RamFree[static_cast<size_t>(a)] != 0) r.low.push_back(a);
  }
  for (const vortel::RamChunk& c : h.st.Symbols.BankChunk) {
    if (c.size > 0) r.chunks.push_back(c);
  }
  return r;
}

uint8_t Pattern(int address) { return static_cast<uint8_t>(address * 7 + 0x5B); }

class InterruptRam : public ::testing::TestWithParam<const char*> {};

TEST_P(InterruptRam, VariablesInEveryFreeByteKeepTheirValues) {
  const std::string device = GetParam();
  const FreeRam ram = FreeRamOf(device);
  Bench b = Bench::from_basic(DeviceLines(device + ", OSC4MHZ", "4_000_000") + ram.Declarations() +
                              "INTERRUPT 20000\n"
                              "  \\  MOV __PARAM1,#$E1\n"
                              "  \\  MOV __PARAM5,#$E5\n"
                              "  RETURNINT\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  \\  MOV __PARAM1,#$11\n"
                              "  \\  MOV __PARAM2,#$22\n"
                              "  \\  MOV __PARAM3,#$33\n"
                              "  \\  MOV __PARAM4,#$44\n"
                              "  \\  MOV __PARAM5,#$55\n"
                              "Parked:\n"
                              "  END\n");
  // The variables took exactly the free bytes.
  for (std::size_t i = 0; i < ram.low.size(); ++i) {
    EXPECT_EQ(b.program().find("v" + std::to_string(i))->value, ram.low[i]);
  }
  for (std::size_t i = 0; i < ram.chunks.size(); ++i) {
    EXPECT_EQ(b.program().find("a" + std::to_string(i))->value, ram.chunks[i].start);
  }
  const std::vector<int> free = ram.Bytes();
  ASSERT_GT(free.size(), 100u);
  b.run_until("Parked");
  for (int a : free) b.core().set_reg(a, Pattern(a));
  for (int interrupts = 0; interrupts < 40;) {
    b.core().step();
    if (b.core().pc() == 0) ++interrupts;
  }
  b.run_until("Parked");
  for (int a : free) EXPECT_EQ(b.core().reg(a), Pattern(a)) << device << ": byte " << hex(a, 2);
  EXPECT_EQ(b.byte("__PARAM1"), 0x11);
  EXPECT_EQ(b.byte("__PARAM5"), 0x55);
}

INSTANTIATE_TEST_SUITE_P(Devices, InterruptRam, ::testing::Values("SX18", "SX20", "SX28", "SX48", "SX52"));

}  // namespace
}  // namespace sxbench
