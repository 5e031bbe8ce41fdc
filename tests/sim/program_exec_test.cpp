// PROGRAM's start-up code run from reset: RAM cleared, ports set up as the PIN lines asked, the
// default bank selected, and the jump to the main label.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "bench.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;

// Every chip of the one chip table; the small ones in turbo mode.
const Chip kChips[] = {vortel::testing::kSX18, vortel::testing::kSX20, vortel::testing::kSX28,
                       vortel::testing::kSX48, vortel::testing::kSX52};

std::string DeviceOptions(const Chip& chip) { return std::string(chip.name) + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO"); }

// The first global RAM byte, where the clearing loop starts: the work registers come first.
int FirstGlobal(const Chip& chip) { return chip.param1; }

std::string Program(const Chip& chip, const std::string& declarations, const std::string& program) {
  return "DEVICE " + DeviceOptions(chip) + "\nFREQ 4_000_000\n" + declarations + program +
         "\nStart:\n  END\n";
}

// Every RAM byte the compiler can allocate, by the address FSR holds to reach it: the globals,
// then on the small chips the upper half of each bank window, on the big ones $10 to $FF.
std::vector<int> AllocatableRam(const Chip& chip) {
  std::vector<int> out;
  for (int a = FirstGlobal(chip); a < 0x10; ++a) out.push_back(a);
  for (int a = 0x10; a < 0x100; ++a) {
    if (IsBig(chip) || (a & 0x10) != 0) out.push_back(a);
  }
  return out;
}

class SxProgramStartup : public ::testing::TestWithParam<Chip> {};

TEST_P(SxProgramStartup, ClearsAllRamAndPortsThenReachesTheMainLabel) {
  const Chip& chip = GetParam();
  Bench b = Bench::from_basic(Program(chip, "STACK 4\nx VAR BYTE\n", "PROGRAM Start"));
  b.run_until("Start");
  // The small chips' direction shadows are written after the clearing: all inputs.
  std::vector<int> shadows;
  for (const char* name : {"__TRISA", "__TRISB", "__TRISC"}) {
    if (const Symbol* s = b.program().find(name); s != nullptr && !IsBig(chip)) shadows.push_back(s->value);
  }
  EXPECT_EQ(shadows.size(), IsBig(chip) ? 0u : FirstGlobal(chip) == 0x07 ? 2u : 3u);
  for (int a : AllocatableRam(chip)) {
    bool shadow = std::find(shadows.begin(), shadows.end(), a) != shadows.end();
    EXPECT_EQ(b.core().reg(a), shadow ? 0xFF : 0) << "RAM " << hex(a, 2);
  }
  for (char port : std::string(IsBig(chip) ? "ABCDE" : FirstGlobal(chip) == 0x07 ? "AB" : "ABC")) {
    EXPECT_EQ(b.port(port), 0) << "port " << port;
    EXPECT_EQ(b.direction(port), 0xFF) << "port " << port;  // nothing was configured
  }
  EXPECT_EQ(b.fsr(), IsBig(chip) ? 0x10 : 0x00);
  EXPECT_EQ(b.byte("__STACKPTR"), 0);
  EXPECT_EQ(b.stack_depth(), 0);
  b.run_to_end();
  EXPECT_EQ(b.pc(), b.program().label("Start"));
}

INSTANTIATE_TEST_SUITE_P(Chips, SxProgramStartup, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<Chip>& info) {
                           return std::string(info.param.name);
                         });

// NOSTARTUP keeps the RAM as the reset left it but sets the ports up; NOSETUP does neither.
TEST(SxProgramOptions, NoStartupAndNoSetup) {
  for (const Chip& chip : {kChips[2], kChips[4]}) {
    SCOPED_TRACE(chip.name);
    const std::string pins = "x VAR BYTE\nled PIN RB.0 OUTPUT\n";
    Bench plain = Bench::from_basic(Program(chip, pins, "PROGRAM Start"));
    Bench noStartup = Bench::from_basic(Program(chip, pins, "PROGRAM Start NOSTARTUP"));
    Bench noSetup = Bench::from_basic(Program(chip, pins, "PROGRAM Start nosetup"));
    for (Bench* b : {&plain, &noStartup, &noSetup}) b->run_until("Start");
    EXPECT_EQ(plain.byte("x"), 0);
    EXPECT_EQ(noStartup.byte("x"), 0xA5);
    EXPECT_EQ(noSetup.byte("x"), 0xA5);
    EXPECT_EQ(plain.direction('B'), 0xFE);
    EXPECT_EQ(noStartup.direction('B'), 0xFE);
    EXPECT_EQ(noSetup.direction('B'), 0xFF);
    if (!IsBig(chip)) {
      EXPECT_EQ(noStartup.byte("__TRISB"), 0xFE);
      EXPECT_EQ(noSetup.byte("__TRISB"), 0xA5);
    }
  }
}

// The PIN settings reach the direction, pull-up, level, Schmitt and wake-up registers of each
// port; ports and registers that no PIN line named keep their reset state.
TEST(SxProgramPorts, PinSettingsReachThePortRegistersSX28) {
  Bench b = Bench::from_basic(Program(kChips[2],
                                      "led PIN RB.0 OUTPUT PULLUP\n"
                                      "sw PIN RB.1 INPUT INTR_RISE SCHMITT\n"
                                      "bus PIN RC OUTPUT CMOS\n"
                                      "probe PIN RA.2 OUTPUT\n",
                                      "PROGRAM Start"));
  b.run_until("Start");
  EXPECT_EQ(b.direction('A'), 0xFB);
  EXPECT_EQ(b.direction('B'), 0xFE);
  EXPECT_EQ(b.direction('C'), 0x00);
  EXPECT_EQ(b.byte("__TRISA"), 0xFB);
  EXPECT_EQ(b.byte("__TRISB"), 0xFE);
  EXPECT_EQ(b.byte("__TRISC"), 0x00);
  const int pullUp = 0x0E, level = 0x0D, schmitt = 0x0C, wakeEnable = 0x0B, wakeEdge = 0x0A;
  EXPECT_EQ(b.core().control(1, pullUp), 0xFE);
  EXPECT_EQ(b.core().control(0, pullUp), 0xFF);
  EXPECT_EQ(b.core().control(2, level), 0x00);
  EXPECT_EQ(b.core().control(1, level), 0xFF);
  EXPECT_EQ(b.core().control(1, schmitt), 0xFD);
  EXPECT_EQ(b.core().control(1, wakeEnable), 0xFD);
  EXPECT_EQ(b.core().control(1, wakeEdge), 0xFD);
  EXPECT_EQ(b.fsr(), 0);
}

TEST(SxProgramPorts, PinSettingsReachThePortRegistersSX52) {
  Bench b = Bench::from_basic(Program(kChips[4],
                                      "led PIN RB.0 OUTPUT PULLUP\n"
                                      "sw PIN RB.1 INTR_FALL\n"
                                      "dbus PIN RD OUTPUT\n"
                                      "top PIN RE.7 OUTPUT PULLUP SCHMITT\n",
                                      "PROGRAM Start"));
  b.run_until("Start");
  EXPECT_EQ(b.direction('A'), 0xFF);
  EXPECT_EQ(b.direction('B'), 0xFE);
  EXPECT_EQ(b.direction('C'), 0xFF);
  EXPECT_EQ(b.direction('D'), 0x00);
  EXPECT_EQ(b.direction('E'), 0x7F);
  const int pullUp = 0x0E, schmitt = 0x0C, wakeEnable = 0x0B, wakeEdge = 0x0A;
  EXPECT_EQ(b.core().control(1, pullUp), 0xFE);
  EXPECT_EQ(b.core().control(4, pullUp), 0x7F);
  EXPECT_EQ(b.core().control(4, schmitt), 0x7F);
  EXPECT_EQ(b.core().control(1, schmitt), 0xFF);
  EXPECT_EQ(b.core().control(1, wakeEnable), 0xFD);
  EXPECT_EQ(b.core().control(1, wakeEdge), 0xFF);  // falling edge is the reset state
  EXPECT_EQ(b.fsr(), 0x10);
}

// The task kernel's interrupt count per tick as PROGRAM loads it, counted down the way the
// scheduler does on every interrupt (the low byte, then above 256 the high byte): the tick must
// come after exactly the interval. The kernel's RAM is placed by hand; TASKS is not needed.
TEST(SxProgramTasks, TheFirstTickComesAfterTheInterval) {
  for (int interval : {1, 100, 255, 256, 257, 300, 511, 512, 768, 1000, 65280, 65535}) {
    SCOPED_TRACE(interval);
    vortel::testing::StatementRig h;
    h.st.NoSourceComments = true;
    h.Lines({"DEVICE SX28, OSC4MHZ, TURBO", "FREQ 4_000_000"});
    h.st.Tasks.TasksDeclared = true;
    h.st.Tasks.TaskInterval = interval;
    h.st.Tasks.TaskSlots = 2;
    h.Line("PROGRAM Start NOSETUP");
    std::string src = h.Src() +
                      "__TASKKERNEL     EQU  $30\n__kMisr_Timer    EQU  $36\n__kMisr_CountLSB EQU  $37\n"
                      "__kMisr_CountMSB EQU  $38\n__kFlags         EQU  $39\n__kTaskPending   EQU  $3F\n"
                      "__TASKSSTATUS    EQU  $50\npasses           EQU  $0D\n"
                      "Start:\n  CLR passes\n  CLR passes+1\n"
                      "Interrupt:\n  INC passes\n  SNZ\n  INC passes+1\n  BANK __TASKKERNEL\n";
    src += "  DJNZ __kMisr_CountLSB,@Interrupt\n";
    if (interval > 256) src += "  DJNZ __kMisr_CountMSB,@Interrupt\n";
    src += "Tick:\n  JMP @$\n";
    Bench b = Bench::from_source(src);
    b.run_until("Tick");
    EXPECT_EQ(b.core().reg(0x0D) | (b.core().reg(0x0E) << 8), interval);
    EXPECT_EQ(b.core().reg(0x50), 0x40);  // both slots start stopped
    EXPECT_EQ(b.core().reg(0x51), 0x40);
  }
}

}  // namespace
}  // namespace sxbench
