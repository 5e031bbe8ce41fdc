// The task kernel: the slot tables and the kernel block in RAM, the interrupt-level scheduler
// that TASKS RUN writes into the handler, and the counts that PROGRAM preloads.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// The lines that set the interrupt count of the first task tick, for PROGRAM's start-up; the
// scheduler reloads the same values at every tick. Up to 255 interrupts per tick the low byte
// holds the count, 256 is a low byte of 0. Above that the scheduler counts the low byte down to
// 0 and then each further pass of the high byte takes 256 interrupts, so the high byte is the
// interval divided by 256 rounded up (modulo 256: a high byte of 0 also makes 256 passes).
std::vector<std::string> TaskTickPreload(const CompilerState& st);

// Selects the bank of the kernel block: "  BANK __TASKKERNEL" on the SX18/20/28,
// "  MOV FSR,#__TASKKERNEL" on the SX48/52.
int SelectTaskKernel(const CompilerState& st, CodeSink& sink);

// Allocates the slot tables (3 x TaskSlots bytes) and the 16-byte kernel block and writes their
// definitions; error 3 when the RAM is exhausted (nothing from that block on is defined).
void CreateTaskTables(CompilerState& st);

// _HandleTasks, the interrupt-level scheduler, for TaskSlots slots and TaskInterval interrupts
// per tick. Returns the program words.
int WriteTaskScheduler(CompilerState& st, CodeSink& sink);

}  // namespace vortel
