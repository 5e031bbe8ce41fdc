// Tasks: the TASK declaration and body, ENDTASK, the TASKS statements that set up and steer the
// task slots, and PAUSETICKS.
//
// The task kernel needs the SX48/52 context-stack instructions (see task_kernel.cpp): on the
// other devices every TASKS line and PAUSETICKS report error 30 "NOT ALLOWED ON THIS DEVICE".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/operand_building.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/output.hpp"
#include "core/stack_release.hpp"
#include "program/sub_func.hpp"
#include "core/symbols.hpp"
#include "program/tasks.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

constexpr int kDefaultTaskSlots = 5;
constexpr int kMaxTaskSlots = 8;  // the SX48/52; the kernel runs on no other device
constexpr int kMaxTaskTicks = 65535;

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }
const Operand& Op(const CompilerState& st, int i) { return WordOperand(st, i); }
std::uint8_t KindOf(const CompilerState& st, int i) { return OperandKind(Op(st, i)); }

// The value of a constant word i checked against 0..255, or nothing after error 8.
std::optional<std::int64_t> ByteConstant(CompilerState& st, int i) {
  std::optional<std::int64_t> v = IntegerConstantValue(st, i);
  if (!v || *v < 0 || *v > 255) {
    ReportError(st, Err::kInvalidParameter, i);
    return std::nullopt;
  }
  return v;
}

// A TASK declaration value (word i): a constant below 256.
void CheckDeclarationValue(CompilerState& st, int i) {
  if (KindOf(st, i) != kConstant) {
    ReportError(st, Err::kConstantExpected, i);
  } else if (Op(st, i).OperandValue() >= 256) {
    ReportError(st, Err::kInvalidParameter, i);
  }
}

// Word i as a slot number from 0 to TaskSlots - 1; otherwise the error (notConstant for a word
// that is no constant, 8 for one out of range) and nothing.
std::optional<std::int64_t> SlotOfWord(CompilerState& st, int i, Err notConstant) {
  std::optional<std::int64_t> v = IntegerConstantValue(st, i);
  if (!v) {
    ReportError(st, notConstant, i);
    return std::nullopt;
  }
  if (*v < 0 || *v >= st.Tasks.TaskSlots) {
    ReportError(st, Err::kInvalidParameter, i);
    return std::nullopt;
  }
  return v;
}

// A slot count (word i) for TASKS INIT or TASKS RUN: at least 1, at most the device's limit,
// which it is cut to. A count below 1 or a word that is no constant keeps the previous count.
void SetSlotCount(CompilerState& st, int i) {
  std::optional<std::int64_t> v = IntegerConstantValue(st, i);
  if (!v) {
    ReportError(st, Err::kConstantExpected, i);
  } else if (*v < 1) {
    ReportError(st, Err::kInvalidParameter, i);
  } else if (*v > kMaxTaskSlots) {
    st.Tasks.TaskSlots = kMaxTaskSlots;
    ReportError(st, Err::kInvalidParameter, i);
  } else {
    st.Tasks.TaskSlots = static_cast<std::int32_t>(*v);
  }
}

std::string SlotAddress(std::string_view table, std::string_view slot) {
  return "  MOV FSR,#(" + std::string(table) + "+" + std::string(slot) + ")";
}

// TASKS INIT [, slots]
void CompileTasksInit(CompilerState& st) {
  if (st.NoIntSave) ReportWarning(st, Warn::kNotWithNoPreserve, 0);
  if (st.ParamCount != 2 && st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  st.Tasks.TaskSlots = kDefaultTaskSlots;
  if (st.ParamCount == 4) {
    if (Word(st, 3) != ",") ReportError(st, Err::kSyntaxError, 0);
    SetSlotCount(st, 4);
  }
  st.Tasks.TasksInitDone = true;
  st.Tasks.TasksDeclared = true;
  CreateTaskTables(st);
}

// TASKS RUN , interval [, slots]: inside the interrupt handler.
void CompileTasksRun(CompilerState& st) {
  if (st.NoIntSave) ReportWarning(st, Warn::kNotWithNoPreserve, 0);
  if (st.ParamCount != 4 && st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  std::optional<std::int64_t> interval = IntegerConstantValue(st, 4);
  if (!interval || *interval < 1 || *interval > kMaxTaskTicks) {
    ReportError(st, Err::kInvalidParameter, 4);
    return;
  }
  if (!st.Tasks.TasksInitDone) st.Tasks.TaskSlots = kDefaultTaskSlots;
  if (st.ParamCount == 6) {
    if (Word(st, 5) != ",") ReportError(st, Err::kSyntaxError, 0);
    if (!st.Tasks.TasksInitDone) {
      SetSlotCount(st, 6);
    } else if (std::optional<std::int64_t> v = IntegerConstantValue(st, 6); !v) {
      ReportError(st, Err::kConstantExpected, 6);
    } else if (*v != st.Tasks.TaskSlots) {
      ReportError(st, Err::kInvalidParameter, 6);
    }
  }
  st.Tasks.TaskInterval = static_cast<std::int32_t>(*interval);
  st.Tasks.TasksDeclared = true;
  if (!st.Tasks.TasksInitDone) CreateTaskTables(st);
  CodeSink sink = CodeSink::Writing(st);
  WriteTaskScheduler(st, sink);
}

// TASKS ENABLE, TASKS DISABLE
void CompileTasksSwitch(CompilerState& st, bool enable) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  // The switch lives in the kernel block, which only TASKS INIT or TASKS RUN creates.
  if (!st.Tasks.TasksDeclared) {
    ReportError(st, Err::kInvalidParameter, 2);
    return;
  }
  CodeSink sink = CodeSink::Writing(st);
  SelectTaskKernel(st, sink);
  sink.Line(enable ? "  SETB __kMisrEnabled" : "  CLRB __kMisrEnabled");
  RestoreBank(st, sink);
}

// TASKS START slot, TASKS STOP slot: the slot's stopped bit.
void CompileTasksStartStop(CompilerState& st, bool start) {
  if (st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  if (!SlotOfWord(st, 4, Err::kConstantExpected)) return;
  CodeSink sink = CodeSink::Writing(st);
  sink.Line(SlotAddress("__TASKSSTATUS", Word(st, 4)));
  sink.Line(start ? "  CLRB IND.6" : "  SETB IND.6");
  RestoreBank(st, sink);
}

// TASKS SUSPEND slot, ticks: the slot's next run comes that many ticks later.
void CompileTasksSuspend(CompilerState& st) {
  if (st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  if (!SlotOfWord(st, 4, Err::kConstantExpected)) return;
  const std::string& slot = Word(st, 4);
  CodeSink sink = CodeSink::Writing(st);
  const std::uint8_t kind = KindOf(st, 6);
  if (kind == kConstant) {
    if (!ByteConstant(st, 6)) return;
    sink.Line(SlotAddress("__TASKSRUNAT", slot));
    sink.Line("  ADD IND,#" + Op(st, 6).OperandText());
  } else if (kind == kByteVar || kind == kArray) {
    if (kind == kByteVar) {
      LoadByteVarToParam(st, sink, 6, 1);
    } else {
      LoadElementByte(st, sink, 6, 1, false, false);
    }
    sink.Line(SlotAddress("__TASKSRUNAT", slot));
    sink.Line("  ADD IND,__PARAM1");
  } else {
    ReportError(st, Err::kConstantExpected, 6);
    return;
  }
  RestoreBank(st, sink);
}

// How TASKS SET takes its interval or its start (word i).
enum class SetValue { kNone, kConstant, kByteVar, kElement };

std::optional<SetValue> SetValueOf(CompilerState& st, int i) {
  if (st.ParamCount < i) return SetValue::kNone;
  switch (KindOf(st, i)) {
    case kConstant:
      if (!ByteConstant(st, i)) return std::nullopt;
      return SetValue::kConstant;
    case kByteVar: return SetValue::kByteVar;
    case kArray: return SetValue::kElement;
    default:
      ReportError(st, Err::kInvalidParameter, i);
      return std::nullopt;
  }
}

// Loads a variable interval or start (word i) into __PARAM n. The element loads leave FSR at the
// element: what is loaded after one reads its variable with the bank restored first.
void LoadSetValue(CompilerState& st, CodeSink& sink, SetValue how, int i, int n, bool fsrMoved) {
  if (how == SetValue::kByteVar) {
    if (fsrMoved) RestoreBank(st, sink);
    LoadByteVarToParam(st, sink, i, n);
  } else if (how == SetValue::kElement) {
    LoadElementByte(st, sink, i, n, fsrMoved, false);
  }
}

// TASKS SET slot, task [, interval [, start]]
void CompileTasksSet(CompilerState& st) {
  if (st.ParamCount != 6 && st.ParamCount != 8 && st.ParamCount != 10) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return;
  }
  if (!SlotOfWord(st, 4, Err::kInvalidParameter)) return;
  const int task = FindTask(st, Word(st, 6));
  if (task == 0) {
    ReportError(st, Err::kInvalidParameter, 6);
    return;
  }
  TaskAt(st, task).Used = 1;
  std::optional<SetValue> interval = SetValueOf(st, 8);
  if (!interval) return;
  std::optional<SetValue> start = SetValueOf(st, 10);
  if (!start) return;

  const std::string& slot = Word(st, 4);
  const std::string id = IntText(task);
  CodeSink sink = CodeSink::Writing(st);
  LoadSetValue(st, sink, *interval, 8, 3, false);
  LoadSetValue(st, sink, *start, 10, 4, *interval == SetValue::kElement);
  SelectTaskKernel(st, sink);
  sink.Line("  MOV __PARAM1,__kMisr_Timer");
  if (*start == SetValue::kNone) {
    sink.Line("  INC __PARAM1");
  } else if (*start == SetValue::kConstant) {
    sink.Line("  ADD __PARAM1," + Op(st, 10).OperandValueText());
  } else {
    sink.Line("  ADD __PARAM1,__PARAM4");
  }
  sink.Line(SlotAddress("__TASKSSTATUS", slot));
  sink.Line("  MOV IND,#$40 ; Suspend while updating");
  sink.Line(SlotAddress("__TASKSRUNAT", slot));
  sink.Line("  MOV IND,__PARAM1 ; Set RunAt");
  sink.Line(SlotAddress("__TASKSINTERVAL", slot));
  bool runOnce = true;
  if (*interval == SetValue::kNone) {
    sink.Line("  CLR IND");
  } else if (*interval == SetValue::kConstant) {
    sink.Line("  MOV IND," + Op(st, 8).OperandValueText() + " ; Set Interval");
    runOnce = IntegerConstantValue(st, 8).value_or(0) == 0;
  } else {
    sink.Line("  MOV IND,__PARAM3 ; Set Interval");
  }
  sink.Line(SlotAddress("__TASKSSTATUS", slot));
  if (*interval == SetValue::kByteVar || *interval == SetValue::kElement) {
    // An interval of 0 makes the task run once.
    sink.Line("  MOV W,#" + id);
    sink.Line("  TEST __PARAM3");
    sink.Line("  SNZ");
    sink.Line("  MOV W,#(" + id + "+$20)");
    sink.Line("  MOV IND,W");
  } else {
    sink.Line(runOnce ? "  MOV IND,#(" + id + "+$20)" : "  MOV IND,#" + id);
  }
  RestoreBank(st, sink);
}

struct TasksForm {
  std::string_view name;
  void (*compile)(CompilerState&);
};

constexpr TasksForm kTasksForms[] = {
    {"INIT", CompileTasksInit},
    {"RUN", CompileTasksRun},
    {"ENABLE", [](CompilerState& st) { CompileTasksSwitch(st, true); }},
    {"DISABLE", [](CompilerState& st) { CompileTasksSwitch(st, false); }},
    {"START", [](CompilerState& st) { CompileTasksStartStop(st, true); }},
    {"STOP", [](CompilerState& st) { CompileTasksStartStop(st, false); }},
    {"SUSPEND", CompileTasksSuspend},
    {"SET", CompileTasksSet},
};

}  // namespace

// name TASK [a , b]: the task's entry in the jump table through which _RunTasks calls it.
bool CompileTaskDeclaration(CompilerState& st) {
  if (static_cast<int>(st.TaskTable.size()) >= kMaxTasks) return false;
  // A second entry of the same name would define its labels twice. (A SUB's name never gets
  // here: the line is taken as a call of the SUB.)
  if (FindTask(st, Word(st, 1)) != 0) {
    ReportError(st, Err::kDuplicateVariableName, 1);
    return false;
  }
  TaskEntry e;
  e.Name = Cut(UpperCaseText(Word(st, 1)), 32);
  e.Used = FindInUsesList(st, Word(st, 1)) != 0 ? 1 : 0;
  st.TaskTable.push_back(std::move(e));
  EmitLine(st, "__" + Word(st, 1) + ":");
  EmitLine(st, "  JMP @" + Word(st, 1));
  if (st.ParamCount <= 2) return true;
  CheckDeclarationValue(st, 3);
  if (st.ParamCount == 5 && Word(st, 4) == ",") {
    CheckDeclarationValue(st, 5);
  } else {
    ReportError(st, Err::kSyntaxError, 0);
  }
  return true;
}

// TASK name: opens the task's body.
bool BeginTaskBody(CompilerState& st) {
  if (st.Body.InSub) {
    ReportError(st, Err::kSubOrFuncNested, 1);
    return false;
  }
  SaveSymbolCount(st);
  st.Symbols.LocalBitIndex = 0;
  if (FindTask(st, Word(st, 2)) == 0) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  OpenBody(st, Word(st, 2), false, true);
  return true;
}

// ENDTASK: the task returns to _RunTasks unless its end cannot be reached (a RETURN or a jump
// with no label after it).
bool CompileEndTask(CompilerState& st) {
  if (!st.Body.InSub || !st.Body.InTask) {
    ReportError(st, Err::kNotInSubOrFunc, 1);
    return false;
  }
  if (!st.Body.ReturnSeen || !st.Flow.Unreachable) {
    CodeSink sink = CodeSink::Writing(st);
    EmitStackRelease(st, sink);
    sink.Line("  RETP");
    st.Body.ReturnSeen = true;
  }
  DropLocalSymbols(st);
  EmitLine(st, "  ");
  st.Body.InSub = false;
  st.Body.InTask = false;
  st.Body.LocalBytes = 0;
  return true;
}

// TASKS takes every line it is offered, faulty ones included.
bool CompileTasksStatement(CompilerState& st) {
  if (!st.IsBigDevice()) {
    ReportError(st, Err::kNotAllowedOnDevice, 0);
    return true;
  }
  if (st.ParamCount < 2) {
    ReportError(st, Err::kSyntaxError, 0);
    return true;
  }
  for (const TasksForm& form : kTasksForms) {
    if (EqualsUpper(Word(st, 2), form.name)) {
      form.compile(st);
      return true;
    }
  }
  ReportError(st, Err::kInvalidParameter, 2);
  return true;
}

// PAUSETICKS ticks: waits until the kernel's tick counter has advanced by ticks (up to 65535).
// Like TASKS it takes every line it is offered.
bool CompilePauseTicksStatement(CompilerState& st) {
  if (!st.IsBigDevice()) {
    ReportError(st, Err::kNotAllowedOnDevice, 0);
    return true;
  }
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  // The tick counter lives in the kernel block, which only TASKS INIT or TASKS RUN creates.
  if (!st.Tasks.TasksDeclared) {
    ReportError(st, Err::kInvalidParameter, 1);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  bool wide = false;
  switch (KindOf(st, 2)) {
    case kWordVar:
      LoadWordVarToParams(st, sink, 2, 1);
      wide = true;
      break;
    case kByteVar:
      LoadByteVarToParam(st, sink, 2, 1);
      break;
    case kArray:
      LoadElementByte(st, sink, 2, 1, false, false);
      break;
    case kConstant: {
      // The count is 16 bits: a larger or negative one would not be the wait that was written.
      std::optional<std::int64_t> ticks = IntegerConstantValue(st, 2);
      if (!ticks || *ticks < 0 || *ticks > kMaxTaskTicks) {
        ReportError(st, Err::kInvalidParameter, 2);
        return true;
      }
      wide = Op(st, 2).OperandValue() > 255;
      if (wide) {
        LoadWordConstantParams(st, sink, 2, 1);
      } else {
        LoadConstantParam(st, sink, 2, 1);
      }
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      break;
  }
  SelectTaskKernel(st, sink);
  if (wide) {
    // __PARAM2 + 1 passes of the low byte: the first one ends at the tick (timer + low byte),
    // which may be the current tick already; each further one takes 256 ticks.
    sink.Line("  INC __PARAM2");
    sink.Line("  ADD __PARAM1,__kMisr_Timer");
    sink.Line("  JMP @$+7 ; The first pass only waits for the tick");
    sink.Line("  CJE __PARAM1,__kMisr_Timer,@$");
    sink.Line("  CJNE __PARAM1,__kMisr_Timer,@$");
    sink.Line("  DJNZ __PARAM2,@$-10");
  } else {
    sink.Line("  MOV W,__kMisr_Timer");
    sink.Line("  MOV __PARAM2,W");
    sink.Line("  ADD __PARAM1,W");
    sink.Line("  JC @$+15");
    sink.Line("  CJAE __kMisr_Timer,__PARAM1,@$+22");
    sink.Line("  CJAE __kMisr_Timer,__PARAM2,@$-5");
    sink.Line("  JMP @$+12");
    sink.Line("  CJAE __kMisr_Timer,__PARAM2,@$");
    sink.Line("  CJB __kMisr_Timer,__PARAM1,@$-5");
  }
  RestoreBank(st, sink);
  return true;
}

}  // namespace vortel
