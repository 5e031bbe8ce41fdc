// The task kernel run on the chip (SX48/52, the only devices it is written for): the tick
// counting of the interrupt-level scheduler, the pending bits and run times it keeps for each
// slot, the main-level routine's choice of the tasks to call, and PAUSETICKS.
//
// The kernel's context switch uses the SX48/52 context-stack words ("DW $48" .. "DW $4F"),
// which the bench does not run: every run here stops before one of them is executed, and the
// scheduler's halves are checked on each side of the switch.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench.hpp"

namespace sxbench {
namespace {

constexpr uint64_t kLongRun = 40'000'000;

bool AtContextSwitch(const Bench& b) { return b.program().words[static_cast<size_t>(b.pc())].data; }

// Steps until the PC reaches the address; a context-switch word or the limit fail.
void StepTo(Bench& b, int address, uint64_t limit = kLongRun) {
  const uint64_t end = b.cycles() + limit;
  do {
    b.core().step();
    ASSERT_FALSE(AtContextSwitch(b)) << "context switch at " << b.program().where(b.pc());
    ASSERT_LT(b.cycles(), end) << "no arrival at " << hex(address);
  } while (b.pc() != address);
}

// --- Tick counting --------------------------------------------------------------------------

class TaskTick : public ::testing::TestWithParam<int> {};

// With the tasks disabled the scheduler only counts: the tick counter advances on every
// interval-th interrupt, from the start-up code on.
TEST_P(TaskTick, TimerAdvancesOnEveryIntervalthInterrupt) {
  const int interval = GetParam();
  Bench b = Bench::from_basic("DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n"
                              "INTERRUPT 40000\n"
                              "  TASKS RUN , " + std::to_string(interval) + "\n"
                              "  RETURNINT\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  END\n");
  b.run_until("Start");
  const int ticks = interval > 4000 ? 1 : 3;
  int interrupts = 0;
  const int timerAddress = b.program().find("__kMisr_Timer")->value;
  uint8_t timer = b.core().reg(timerAddress);
  std::vector<int> tickAt;
  while (static_cast<int>(tickAt.size()) < ticks) {
    b.core().step();
    if (b.pc() == 0) ++interrupts;
    if (b.core().reg(timerAddress) != timer) {
      timer = b.core().reg(timerAddress);
      tickAt.push_back(interrupts);
    }
    ASSERT_LT(interrupts, interval * (ticks + 1)) << "too few ticks";
  }
  for (int k = 0; k < ticks; ++k) EXPECT_EQ(tickAt[static_cast<size_t>(k)], (k + 1) * interval) << "tick " << k + 1;
}

INSTANTIATE_TEST_SUITE_P(Intervals, TaskTick,
                         ::testing::Values(1, 2, 3, 255, 256, 257, 300, 511, 512, 513, 768, 1000, 65280, 65281,
                                           65535));

// --- The interrupt-level scheduler ----------------------------------------------------------

struct TickRecord {
  uint8_t timer;
  uint8_t pending;  // the slots that became pending at this tick
};

// Three slots with different intervals and starts. A task counted as running keeps the
// scheduler from switching, so the pending bits of every tick can be watched.
TEST(TaskScheduler, SlotsBecomePendingAtTheirStartAndThenEveryInterval) {
  Bench b = Bench::from_basic("DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n"
                              "filler VAR BYTE(8)\n"  // so that the slot tables do not start a bank
                              "first VAR BYTE\n"
                              "banked VAR BYTE\n"
                              "delay VAR BYTE\n"
                              "INTERRUPT 10000\n"
                              "  TASKS RUN , 2\n"
                              "  \\  INC banked\n"  // the handler's code after the scheduler
                              "  RETURNINT\n"
                              "Fast TASK\n"
                              "Slow TASK\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  TASKS SET, 0, Fast, 3\n"
                              "  TASKS SET, 3, Slow, 5, delay\n"
                              "  TASKS SET, 4, Fast, 4, 2\n"
                              "  TASKS SUSPEND, 4, 6\n"
                              "  \\  MOV FSR,#__TASKKERNEL\n"
                              "  \\  SETB __kMisrRunning\n"
                              "  TASKS ENABLE\n"
                              "  END\n"
                              "TASK Fast\nENDTASK\nTASK Slow\nENDTASK\n");
  b.run_until("Start");
  b.set_byte("delay", 7);
  const int chkDone = b.program().label("_HandleTasks:ChkDone");
  std::vector<TickRecord> seen;
  while (seen.size() < 14) {
    StepTo(b, chkDone);
    if (HasFatalFailure()) return;
    // Once a slot is pending, every tick passes here, also those without new pending slots.
    if (b.byte("__PARAM2") != 0) seen.push_back({b.byte("__kMisr_Timer"), b.byte("__PARAM2")});
  }
  // Slot 0: the tick after TASKS SET, then every 3; slot 3: 7 ticks after, then every 5; slot 4:
  // 2 ticks after, suspended by 6 more, then every 4. TASKS SET ran before the first tick. The
  // intervals of slots 3 and 4 lie in the bank after the run times when the tables do not start
  // a bank.
  std::vector<uint8_t> expected(64, 0);
  for (int t = 1; t < 64; t += 3) expected[static_cast<size_t>(t)] |= 1;
  for (int t = 7; t < 64; t += 5) expected[static_cast<size_t>(t)] |= 8;
  for (int t = 8; t < 64; t += 4) expected[static_cast<size_t>(t)] |= 16;
  size_t i = 0;
  for (int t = 1; t < 64 && i < seen.size(); ++t) {
    if (expected[static_cast<size_t>(t)] == 0) continue;
    EXPECT_EQ(seen[i].timer, t) << "record " << i;
    EXPECT_EQ(seen[i].pending, expected[static_cast<size_t>(t)]) << "tick " << t;
    ++i;
  }
  EXPECT_EQ(b.byte("__kTaskPending"), 0x19);
  // Two interrupts per tick, each through the handler's own code after the scheduler.
  EXPECT_GE(b.byte("banked"), 2 * seen.back().timer - 1);
}

// With no task running, the first pending slot makes the scheduler switch to _RunTasks: the
// bench stops at the context-stack word, at the tick the slot was set for.
TEST(TaskScheduler, SwitchesToTheTasksAtTheFirstPendingTick) {
  Bench b = Bench::from_basic("DEVICE SX48, OSC4MHZ\nFREQ 4_000_000\n"
                              "INTERRUPT 10000\n"
                              "  TASKS RUN , 3\n"
                              "  RETURNINT\n"
                              "Only TASK\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  TASKS SET, 4, Only, 9, 5\n"
                              "  TASKS ENABLE\n"
                              "  END\n"
                              "TASK Only\nENDTASK\n");
  b.run_until("Start");
  int interrupts = 0;
  while (!AtContextSwitch(b)) {
    b.core().step();
    if (b.pc() == 0) ++interrupts;
    ASSERT_LT(interrupts, 100);
  }
  EXPECT_EQ(b.byte("__kMisr_Timer"), 5);
  EXPECT_EQ(interrupts, 15);
  EXPECT_EQ(b.byte("__kTaskPending"), 0x10);
  EXPECT_EQ(b.byte("__TASKSRUNAT4"), 14);
  EXPECT_TRUE(b.bit("__kMisrRunning"));
  EXPECT_EQ(b.program().words[static_cast<size_t>(b.pc())].code, 0x04C);  // POPW
}

// --- The main-level routine -----------------------------------------------------------------

// _RunTasks entered from the main level with slots pending: it calls the pending tasks of the
// running slots in slot order, a run-once task only once, never a stopped one, and nothing for a
// slot without a task. The bench stops where the routine gives the context back.
TEST(TaskRoutine, CallsThePendingTasksInSlotOrder) {
  for (const char* device : {"SX48", "SX52"}) {
    Bench b = Bench::from_basic(std::string("DEVICE ") + device + ", OSC4MHZ\nFREQ 4_000_000\n"
                                "n VAR BYTE\n"
                                "log VAR BYTE(12)\n"
                                "TASKS INIT, 6\n"
                                "First TASK\n"
                                "Second TASK\n"
                                "Third TASK\n"
                                "PROGRAM Start\n"
                                "Start:\n"
                                "  TASKS SET, 0, Second\n"  // runs once
                                "  TASKS SET, 1, First, 4\n"
                                "  TASKS SET, 2, Third, 2\n"
                                "  TASKS STOP, 2\n"  // stopped: never runs
                                "  TASKS SET, 3, First, 1\n"
                                "  TASKS SET, 5, Third, 3\n"
                                "Dispatch:\n"
                                "  \\  MOV FSR,#__TASKKERNEL\n"
                                "  \\  MOV __kTaskPending,#%00111111\n"
                                "  \\  JMP @_RunTasks\n"
                                "Record SUB\n"
                                // A RETURN that does not end the body: ENDTASK still returns.
                                "TASK First\n  \\  MOV W,#1\n  \\  JMP @FirstMore\n  RETURN\n"
                                "FirstMore:\n  Record\nENDTASK\n"
                                "TASK Second\n  \\  MOV W,#2\n  Record\nENDTASK\n"
                                "TASK Third\n  \\  MOV W,#3\n  Record\nENDTASK\n"
                                "SUB Record\n"
                                "  \\  MOV __PARAM1,W\n"
                                "  \\  MOV W,#log\n"
                                "  \\  ADD W,n\n"
                                "  \\  MOV FSR,W\n"
                                "  \\  MOV IND,__PARAM1\n"
                                "  \\  INC n\n"
                                "ENDSUB\n");
    b.run_until("Dispatch");
    int exitWord = b.program().label("_RunTasks");
    while (!b.program().words[static_cast<size_t>(exitWord)].data) ++exitWord;
    const int log = b.program().find("log")->value;
    // Slot 4 was never set: the start-up code left it stopped, without a task.
    StepTo(b, exitWord - 1, 200'000);
    if (HasFatalFailure()) return;
    std::vector<int> order;
    for (int i = 0; i < b.byte("n"); ++i) order.push_back(b.core().reg(log + i));
    EXPECT_EQ(order, (std::vector<int>{2, 1, 1, 3})) << device;
    EXPECT_EQ(b.byte("__kTaskPending"), 0);
    EXPECT_EQ(b.byte("__TASKSSTATUS0"), 0x42) << "the run-once task is now stopped";
  }
}

// --- PAUSETICKS -----------------------------------------------------------------------------

struct PauseCase {
  const char* operand;  // the PAUSETICKS word: a constant, small, wide or slots(1)
  int value;            // the value given to the variable
  int ticks;            // the ticks the pause must last
  int startTimer;       // the tick counter at the start
};

void PrintTo(const PauseCase& c, std::ostream* os) {
  *os << "PAUSETICKS " << c.operand << " = " << c.value << " from tick " << c.startTimer;
}

class PauseTicks : public ::testing::TestWithParam<PauseCase> {};

// One tick is 200 cycles. The RTCC is cleared where the pause begins, so that the first tick
// comes 256 cycles later, after the pause has read the tick counter: the pause ends at the tick
// that brings the counter to start + ticks.
TEST_P(PauseTicks, WaitsUntilTheTimerHasAdvancedByTheCount) {
  const PauseCase& c = GetParam();
  Bench b = Bench::from_basic("DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n"
                              "small VAR BYTE\nwide VAR WORD\nslots VAR BYTE(3)\n"
                              "INTERRUPT 20000\n"
                              "  TASKS RUN , 1\n"
                              "  RETURNINT\n"
                              "PROGRAM Start\n"
                              "Start:\n"
                              "  \\  NOP\n"
                              "Before:\n"
                              "  PAUSETICKS " + std::string(c.operand) + "\n"
                              "After:\n"
                              "  END\n");
  b.run_until("Before");
  b.set_byte("small", static_cast<uint8_t>(c.value));
  b.set_word("wide", static_cast<uint16_t>(c.value));
  b.core().set_reg(b.program().find("slots")->value + 1, static_cast<uint8_t>(c.value));
  b.set_byte("__kMisr_Timer", static_cast<uint8_t>(c.startTimer));
  b.core().set_reg(0x01, 0);
  const uint64_t from = b.cycles();
  b.run_until("After", kLongRun);
  const uint64_t cycles = b.cycles() - from;
  const uint64_t tick = 200;
  EXPECT_EQ(b.byte("__kMisr_Timer"), static_cast<uint8_t>(c.startTimer + c.ticks));
  if (c.ticks == 0) {
    EXPECT_LT(cycles, 100u);
  } else {
    EXPECT_GT(cycles, (c.ticks - 1) * tick);
    EXPECT_LE(cycles, c.ticks * tick + 200);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Counts, PauseTicks,
    ::testing::Values(PauseCase{"0", 0, 0, 0}, PauseCase{"1", 0, 1, 0}, PauseCase{"200", 0, 200, 0},
                      PauseCase{"200", 0, 200, 100},  // past 255: the counter wraps
                      PauseCase{"255", 0, 255, 3}, PauseCase{"256", 0, 256, 0}, PauseCase{"300", 0, 300, 250},
                      PauseCase{"512", 0, 512, 7}, PauseCase{"small", 0, 0, 0}, PauseCase{"small", 1, 1, 255},
                      PauseCase{"small", 255, 255, 1}, PauseCase{"slots(1)", 9, 9, 250}, PauseCase{"wide", 0, 0, 0},
                      PauseCase{"wide", 5, 5, 254}, PauseCase{"wide", 256, 256, 0}, PauseCase{"wide", 513, 513, 100},
                      PauseCase{"wide", 1024, 1024, 3}));

}  // namespace
}  // namespace sxbench
