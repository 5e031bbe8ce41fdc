// The task kernel's code and data: the slot tables and the kernel block, the interrupt-level
// scheduler _HandleTasks and the main-level routine _RunTasks.
//
// The kernel switches the interrupted main-level context to _RunTasks by rewriting the return
// context of the interrupt with the SX48/52 context-stack instructions, which are written as
// raw words ("DW $48" to "DW $4F"). The SX18/20/28 have no way to read or change that context,
// so the TASKS statements refuse those devices and this code is only written for the SX48/52.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "program/tasks.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

constexpr int kTableNameWidth = 14;
constexpr int kKernelBytes = 16;

std::string Definition(std::string_view name, std::string_view rest) {
  return PadRight(name, kTableNameWidth) + std::string(rest);
}

// A table of `slots` bytes at `address`: its symbol, its definition and one name per slot.
void DefineSlotTable(CompilerState& st, const std::string& name, std::int32_t address, int slots,
                     std::string_view comment) {
  AddArraySymbol(st, name, address, slots);
  EmitLine(st, Definition(name, "  EQU  " + HexText(address) + std::string(comment)));
  for (int i = 0; i < slots; ++i) {
    EmitLine(st, Definition(name + IntText(i), "  EQU " + HexText(address + i)));
  }
}

struct KernelName {
  std::string_view name;
  std::string_view rest;
};

constexpr std::array<KernelName, 19> kKernelNames{{
    {"__kMisr_W", "  EQU  __TASKKERNEL + 0;kernelswitch save area"},
    {"__kMisr_M", "  EQU  __TASKKERNEL + 1"},
    {"__kMisr_ST", "  EQU  __TASKKERNEL + 2"},
    {"__kMisr_FSR", "  EQU  __TASKKERNEL + 3"},
    {"__kMisr_PCL", "  EQU  __TASKKERNEL + 4 ; mainloopcode return address"},
    {"__kMisr_PCH", "  EQU  __TASKKERNEL + 5"},
    {"__kMisr_Timer", "  EQU  __TASKKERNEL + 6"},
    {"__kMisr_CountLSB", "  EQU  __TASKKERNEL + 7"},
    {"__kMisr_CountMSB", "  EQU  __TASKKERNEL + 8"},
    {"__kFlags", "  EQU  __TASKKERNEL + 9"},
    {"__kMisrEnabled", "  EQU  __kFlags.5"},
    {"__kMisrRunning", "  EQU  __kFlags.6"},
    {"__kMisrFinished", " EQU  __kFlags.7"},
    {"__kPARAM1", "  EQU  __TASKKERNEL + 10"},
    {"__kPARAM2", "  EQU  __TASKKERNEL + 11"},
    {"__kPARAM3", "  EQU  __TASKKERNEL + 12"},
    {"__kPARAM4", "  EQU  __TASKKERNEL + 13"},
    {"__kPARAM5", "  EQU  __TASKKERNEL + 14"},
    {"__kTaskPending", "  EQU  __TASKKERNEL + 15"},
}};

void Lines(CodeSink& sink, std::initializer_list<std::string_view> lines) {
  for (std::string_view l : lines) sink.Line(l);
}

// The cycles that the main-level routine still needs before the next interrupt, by the
// prescaler that INTERRUPT chose.
std::string_view SwitchCycleLine(std::int32_t intOption) {
  switch (intOption) {
    case 0x88: return "  MOV W,#25";
    case 0x80: return "  MOV W,#13";
    case 0x81: return "  MOV W,#7";
    case 0x82: return "  MOV W,#4";
    default: return "  MOV W,#3";
  }
}

// The work registers go to __kPARAM1..5 and come back from there.
void SaveWorkRegisters(CodeSink& sink) {
  sink.Line("  MOV W,__PARAM1 ;save vortel variables");
  sink.Line("  MOV __kPARAM1,W");
  for (int n = 2; n <= 5; ++n) {
    sink.Line("  MOV W,__PARAM" + IntText(n));
    sink.Line("  MOV __kPARAM" + IntText(n) + ",W");
  }
}

void RestoreWorkRegisters(CodeSink& sink) {
  sink.Line("  MOV W,__kPARAM1 ;1 restore vortel variables");
  sink.Line("  MOV __PARAM1,W ;1");
  for (int n = 2; n <= 5; ++n) {
    sink.Line("  MOV W,__kPARAM" + IntText(n) + " ;1");
    sink.Line("  MOV __PARAM" + IntText(n) + ",W ;1");
  }
}

// One group per declared task: the n-th task runs when __PARAM4 counts down to 0 at it.
void TaskCallGroups(const CompilerState& st, CodeSink& sink) {
  for (std::size_t t = 0; t < st.TaskTable.size(); ++t) {
    const bool last = t + 1 == st.TaskTable.size();
    sink.Line("  DEC __PARAM4");
    sink.Line(last ? "  JNZ @$+5" : "  JNZ @$+7");
    sink.Line("  CALL @__" + st.TaskTable[t].Name);
    sink.Line("  JMP @:ChkList");
  }
}

}  // namespace

std::vector<std::string> TaskTickPreload(const CompilerState& st) {
  const std::int32_t interval = st.Tasks.TaskInterval;
  if (interval < 256) return {"  MOV __kMisr_CountLSB,#" + IntText(interval)};
  if (interval == 256) return {"  CLR __kMisr_CountLSB"};
  return {"  MOV __kMisr_CountLSB,#" + IntText(interval & 0xFF),
          "  MOV __kMisr_CountMSB,#" + IntText(((interval + 255) / 256) & 0xFF)};
}

int SelectTaskKernel(const CompilerState& st, CodeSink& sink) {
  return sink.Line(st.IsSmallDevice() ? "  BANK __TASKKERNEL" : "  MOV FSR,#__TASKKERNEL");
}

void CreateTaskTables(CompilerState& st) {
  const int slots = st.Tasks.TaskSlots;
  // The scheduler reaches the run-at and interval tables directly with FSR at __TASKSBANK, so
  // both must lie in its bank: the block starts on a bank boundary (2 x 8 slots fill one bank;
  // the status bytes, reached only through IND, may run into the next). On the small devices
  // all three tables fit in one bank.
  std::int32_t base = -1;
  const bool placed = st.IsSmallDevice() ? AllocArrayBank(st, 3 * slots, base)
                                         : AllocArrayAlign(st, 3 * slots, base);
  if (!placed) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return;
  }
  EmitLine(st, Definition("__TASKSBANK", "  EQU  " + HexText(base)));
  DefineSlotTable(st, "__TASKSRUNAT", base, slots, "");
  DefineSlotTable(st, "__TASKSINTERVAL", base + slots, slots, "");
  DefineSlotTable(st, "__TASKSSTATUS", base + 2 * slots, slots, " ; Bits 0-4=TaskID; Bit5=RunOnce; Bit6=Stopped");

  std::int32_t kernel = -1;
  if (!AllocArrayBank(st, kKernelBytes, kernel)) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return;
  }
  AddArraySymbol(st, "__TASKKERNEL", kernel, kKernelBytes);
  EmitLine(st, Definition("__TASKKERNEL", "  EQU  " + HexText(kernel)));
  for (const KernelName& k : kKernelNames) EmitLine(st, Definition(k.name, k.rest));
}

int WriteTaskScheduler(CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  const int slots = st.Tasks.TaskSlots;
  sink.Line("_HandleTasks:");
  SelectTaskKernel(st, sink);
  // Count the interrupts down to the next tick, then reload the count.
  if (st.Tasks.TaskInterval > 1) {
    sink.Line("  DJNZ __kMisr_CountLSB,@:TestMisr");
    if (st.Tasks.TaskInterval > 256) sink.Line("  DJNZ __kMisr_CountMSB,@:TestMisr");
    for (const std::string& line : TaskTickPreload(st)) sink.Line(line);
  }
  Lines(sink, {"  INC __kMisr_Timer", "  JNB __kMisrEnabled,@:TestMisr ; End if tasks not enabled",
               "  MOV __PARAM1,__kMisr_Timer", "  CLR __PARAM2 ; Holds new task pending bits",
               "  MOV FSR,#__TASKSBANK"});
  for (int i = 0; i < slots; ++i) {
    sink.Line("  MOV W,__PARAM1 ; See if taskRunAt = Timer");
    sink.Line("  MOV W,__TASKSRUNAT" + IntText(i) + "-W");
    sink.Line("  SNZ");
    sink.Line("  SETB __PARAM2." + IntText(i) + " ; Set pending bit for this task");
  }
  SelectTaskKernel(st, sink);
  Lines(sink, {"  OR __kTaskPending,__PARAM2", "  JZ @:TestMisr ; No pending bits are set, nothing to run",
               "  TEST __PARAM2 ; Were any NEW pending bits set ?", "  JZ @:ChkDone ; No, done",
               "  ; Adjust TasksRunAt value for NEW tasks", "  MOV FSR,#__TASKSBANK"});
  for (int i = 0; i < slots; ++i) {
    sink.Line("  MOV W,#0");
    sink.Line("  SNB __PARAM2." + IntText(i));
    sink.Line("  MOV W,__TASKSINTERVAL" + IntText(i));
    sink.Line("  ADD __TASKSRUNAT" + IntText(i) + ",W");
  }
  sink.Line(":ChkDone:");
  SelectTaskKernel(st, sink);
  Lines(sink, {"  JB __kMisrRunning,@:TestMisr ; If a task is already running, end",
               "  SETB __kMisrRunning",
               // Save the interrupted context and make the return go to _RunTasks.
               "  DW $4C ;POPW", "  MOV __kMisr_W,W", "  DW $4D ;POPST", "  MOV __kMisr_ST,W",
               "  AND W,#%1110_1111 ;clear shadowed interruptbit(4) because entering mainlevelInterrupt routine",
               "  DW $49 ; PUSH ST", "  DW $4E ;POPFSR", "  MOV __kMisr_FSR,W", "  DW $4F;POPPC",
               "  MOV __kMisr_PCL,W", "  MOV W,M", "  MOV __kMisr_PCH,W",
               "  MOV W,#_RunTasks >> 8 ;set target pc (=TaskSchedule)", "  MOV M,W", "  MOV W,#_RunTasks & $FF",
               "  DW $4B ;PUSHPC ;retiw will force context switch", "  JMP @:Isr_End",
               // A finished task: give the main level its saved context back.
               ":TestMisr:", "  JNB __kMisrFinished,@:Isr_End", "  MOV W,__kMisr_W", "  DW $48 ;PUSHW",
               "  MOV W,__kMisr_ST", "  DW $49 ;PUSHST", "  MOV W,__kMisr_FSR", "  DW $4A ;PUSHFSR",
               "  MOV W,__kMisr_PCH", "  MOV M,W", "  MOV W,__kMisr_PCL", "  DW $4B ;PUSHPC",
               "  CLRB __kMisrRunning ;mark misr not running", "  CLRB __kMisrFinished", ":Isr_End:"});
  // The handler's code after TASKS RUN runs with the current bank, like after any statement.
  RestoreBank(st, sink);
  return sink.Words() - before;
}

void WriteRunTasksRoutine(CompilerState& st) {
  if (!st.Tasks.TasksDeclared) return;
  CodeSink sink = CodeSink::Writing(st);
  const std::string stars(81, '*');
  Lines(sink, {"_RunTasks:", "  ;" + stars, "  ; mainlevel interrupt routine (interrupts mainloop, executes outside isr)",
               "  ;" + stars, "  ; entry mainlevel interrupt routine", "  NOP ; Interrupt during skip"});
  SelectTaskKernel(st, sink);
  Lines(sink, {"  MOV W,M ;1 save m", "  MOV __kMisr_M,W ;1"});
  SaveWorkRegisters(sink);
  Lines(sink, {":ChkList:", "  CLR __PARAM1", "  MOV __PARAM2,#%00000001", "  MOV __PARAM3,#__TASKSSTATUS",
               ":ChkPending:"});
  // Every pass selects the kernel again: a pending slot that does not run leaves FSR at its
  // status byte.
  SelectTaskKernel(st, sink);
  Lines(sink, {"  MOV W,__kTaskPending", "  AND W,__PARAM2", "  JZ @:NotPending ; Check if pending",
               "  XOR __kTaskPending,__PARAM2 ; If pending, clear pending flag", "  MOV FSR,__PARAM3",
               "  JB IND.6,@:NotPending ; Check if Suspended",
               "  JNB IND.5,@:NotRunOnce ; If not suspended, check if runonce",
               "  CLRB IND.5 ; Is runonce, so clear runonce flag", "  SETB IND.6 ;   and set suspended flag",
               ":NotRunOnce:", "  MOV __PARAM4,IND", "  AND __PARAM4,#$1F ; Mask off flag bits",
               "  JZ @:NotPending ; If taskID is zero, don't run"});
  if (!st.TaskTable.empty()) {
    sink.Line("  ; Run task whos ID is in __PARAM4");
    RestoreBank(st, sink);
    TaskCallGroups(st, sink);
  }
  Lines(sink, {":NotPending:", "  INC __PARAM1", "  INC __PARAM3 ; Point to next task", "  CLC", "  RL __PARAM2"});
  sink.Line("  CJNE __PARAM3,#(__TASKSSTATUS+" + IntText(st.Tasks.TaskSlots) + "),@:ChkPending");
  sink.Line(" \t; exit mainlevel interrupt routine");
  SelectTaskKernel(st, sink);
  Lines(sink, {"  MOV W,__kMisr_M ;1 restore m", "  MOV M,W ;1"});
  RestoreWorkRegisters(sink);
  sink.Line(SwitchCycleLine(st.IntOption));
  Lines(sink, {"  ;" + std::string(25, '-'),
               "  ADD W,rtcc ;1 21+4 cycles are required to do switch now (new rtcc @mainloop <= $FC)",
               "  SETB __kMisrFinished ;1 mark Misr finished",
               "  SNC ;1/2 C clear if enough cycles to do switch now",
               "  JMP @$;4 wait for interrupt to do context switch",
               "  ;misr has finished, restore registers from outside isr", "  MOV W,__kMisr_W ;1 restore w",
               "  DW $48 ;PUSHW ;1", "  MOV W,__kMisr_ST ;1 restore st", "  DW $49 ;PUSHST ;1",
               "  MOV W,__kMisr_FSR ;1 restore fsr", "  DW $4A ;PUSHFSR\t\t\t;1", "  MOV W,__kMisr_PCH ;1 restore pc",
               "  MOV M,W ;1", "  MOV W,__kMisr_PCL ;1", "  DW $4B ;PUSHPC ;1", "  MOV W,__kMisr_M ;1 restore m",
               "  MOV M,W ;1", "  CLRB __kMisrRunning ;1 mark misr not running", "  CLRB __kMisrFinished ;1",
               "  RETI ;3 continue to execute mainloop code (leaving rtcc <= $FC)"});
}

}  // namespace vortel
