// SUB and FUNC: the declarations (a SubTable entry and its jump-table entry), the bodies with
// their locals on the stack in RAM, ENDSUB and ENDFUNC, and STACK, which creates that stack.
//
// A call always goes to the jump-table entry "__" + name, which the declaration places early in
// the program (a CALL reaches only the first 256 words of a page); the entry jumps on to the
// body's label wherever the body lies.
#include "program/sub_func.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/handlers.hpp"
#include "core/operand_building.hpp"
#include "core/stack_release.hpp"
#include "core/name_tables.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

inline constexpr int kMaxArgTypes = 5;
// A routine whose argument count varies gets the count in __PARAMCNT, which is __PARAM5, so five
// argument bytes are possible only when the count is fixed at five.
inline constexpr int kMaxArgBytes = 5;
inline constexpr int kMaxVaryingArgBytes = 4;
inline constexpr int kMaxResultBytes = 5;
// The small chips' banks hold 16 bytes: the stack must fit in one.
inline constexpr std::int32_t kMaxSmallStack = 16;
inline constexpr std::int32_t kFirstBankedAddress = 0x10;

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }

// "BYTE" 1, "WORD" 2; anything else reports error 8 for the word and gives 0.
std::uint8_t TypeWord(CompilerState& st, int i) {
  std::string t = UpperCaseText(Word(st, i));
  if (t == "WORD") return 2;
  if (t == "BYTE") return 1;
  ReportError(st, Err::kInvalidParameter, i);
  return 0;
}

// Argument k (1 to 5) stands in word base + 2k.
void ReadArgTypes(CompilerState& st, std::size_t entry, int base) {
  for (int k = 1; k <= kMaxArgTypes; ++k) {
    int w = base + 2 * k;
    if (st.ParamCount <= w - 1) break;
    std::uint8_t type = TypeWord(st, w);
    st.SubTable[entry].ArgType[static_cast<std::size_t>(k)] = type;
  }
}

// The duplicate and capacity checks and the new entry with its defaults; nothing when refused.
std::optional<std::size_t> NewRoutine(CompilerState& st, bool isFunc) {
  const std::string& name = Word(st, 1);
  if (FindSub(st, name) != 0) {
    ReportError(st, Err::kDuplicateVariableName, 1);
    return std::nullopt;
  }
  if (static_cast<int>(st.SubTable.size()) >= kMaxSubs) {
    ReportError(st, Err::kTooManySubs, 0);
    return std::nullopt;
  }
  SubEntry e;
  e.Name = Cut(UpperCaseText(name), 32);
  e.IsFunc = isFunc ? 1 : 0;
  e.Used = FindInUsesList(st, name) != 0 ? 1 : 0;
  st.SubTable.push_back(e);
  return st.SubTable.size() - 1;
}

// Word i as the least count of argument bytes, which is also the most until a maximum follows;
// false when the word is no constant.
bool ReadMinArgs(CompilerState& st, SubEntry& e, int i) {
  std::optional<std::int64_t> v = IntegerConstantValue(st, i);
  if (!v) {
    ReportError(st, Err::kConstantExpected, i);
    return false;
  }
  if (*v >= 0 && *v <= kMaxArgBytes) {
    e.MinArgs = static_cast<std::int32_t>(*v);
    e.MaxArgs = static_cast<std::int32_t>(*v);
  } else {
    ReportError(st, Err::kInvalidParameter, i);
  }
  return true;
}

// Word i as the count of argument bytes that a call may pass at most: 0 to 4, or 5 when the
// least count is 5 too.
void ReadMaxArgs(CompilerState& st, SubEntry& e, int i) {
  std::optional<std::int64_t> v = IntegerConstantValue(st, i);
  if (!v) {
    ReportError(st, Err::kConstantExpected, i);
  } else if ((*v >= 0 && *v <= kMaxVaryingArgBytes) || (*v == kMaxArgBytes && e.MinArgs == kMaxArgBytes)) {
    e.MaxArgs = static_cast<std::int32_t>(*v);
  } else {
    ReportError(st, Err::kInvalidParameter, i);
  }
}

void EmitJumpTableEntry(CompilerState& st) {
  EmitLine(st, "__" + Word(st, 1) + ":");
  EmitLine(st, "  JMP @" + Word(st, 1));
}

bool BeginBody(CompilerState& st, bool isFunc) {
  if (st.Body.InSub) {
    ReportError(st, Err::kSubOrFuncNested, 1);
    return false;
  }
  SaveSymbolCount(st);
  st.Symbols.LocalBitIndex = 0;
  const int index = FindSub(st, Word(st, 2));
  if (index == 0) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  const SubEntry& e = SubAt(st, index);
  if ((e.IsFunc != 0) != isFunc) ReportError(st, Err::kInvalidParameter, 2);
  OpenBody(st, Word(st, 2), isFunc, false);
  if (isFunc) st.Body.FuncTypeByte = e.FuncType;
  return true;
}

void EmitReleaseAndReturn(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  EmitStackRelease(st, sink);
  sink.Line("  RETP");
}

// Drops the body's local symbols and closes it.
void CloseBody(CompilerState& st) {
  DropLocalSymbols(st);
  EmitLine(st, "  ");
  st.Body.InSub = false;
  st.Body.LocalBytes = 0;
}

}  // namespace

void EnterBody(CompilerState& st, bool isFunc, bool isTask, bool isInterrupt) {
  st.Body.InSub = true;
  st.Body.InFunc = isFunc;
  st.Body.InTask = isTask;
  st.Body.InInterruptSub = isInterrupt;
  st.Body.LocalBytes = 0;
  st.Body.ReturnSeen = false;
  st.Flow.Unreachable = false;  // a body's start is reached by its calls
}

void OpenBody(CompilerState& st, const std::string& label, bool isFunc, bool isTask) {
  EmitLine(st, label + ":");
  EnterBody(st, isFunc, isTask, false);
}


// name SUB [min [, max [, type1 ... type5]]]
bool CompileSubDeclaration(CompilerState& st) {
  std::optional<std::size_t> entry = NewRoutine(st, false);
  if (!entry) return false;
  SubEntry& e = st.SubTable[*entry];
  // Without a constant least count nothing further is read.
  if (st.ParamCount > 2 && !ReadMinArgs(st, e, 3)) {
    EmitJumpTableEntry(st);
    return true;
  }
  if (st.ParamCount > 4) ReadMaxArgs(st, e, 5);
  ReadArgTypes(st, *entry, 5);
  EmitJumpTableEntry(st);
  return true;
}

// name FUNC bytes [, min [, max [, type [, type1 ... type5]]]]
bool CompileFuncDeclaration(CompilerState& st) {
  std::optional<std::size_t> entry = NewRoutine(st, true);
  if (!entry) return false;
  SubEntry& e = st.SubTable[*entry];
  if (st.ParamCount > 2) {
    std::optional<std::int64_t> bytes = IntegerConstantValue(st, 3);
    if (!bytes) {
      ReportError(st, Err::kConstantExpected, 3);
    } else if (*bytes >= 0 && *bytes <= kMaxResultBytes) {
      e.ResultBytes = static_cast<std::int32_t>(*bytes);
    } else {
      ReportError(st, Err::kInvalidParameter, 3);
    }
  }
  if (st.ParamCount > 4) ReadMinArgs(st, e, 5);
  if (st.ParamCount > 6) ReadMaxArgs(st, e, 7);
  if (st.ParamCount > 8) e.FuncType = TypeWord(st, 9);
  ReadArgTypes(st, *entry, 9);
  EmitJumpTableEntry(st);
  return true;
}

bool BeginSubBody(CompilerState& st) { return BeginBody(st, false); }
bool BeginFuncBody(CompilerState& st) { return BeginBody(st, true); }

bool CompileEndSub(CompilerState& st) {
  if (!st.Body.InSub || st.Body.InFunc) {
    ReportError(st, Err::kNotInSubOrFunc, 1);
    return false;
  }
  EmitReleaseAndReturn(st);
  st.Body.ReturnSeen = true;
  CloseBody(st);
  return true;
}

// A FUNC needs its own return only where its end can be reached: without any RETURN (warning
// 3), or when a label followed the last RETURN or jump, as after a RETURN inside an IF block.
bool CompileEndFunc(CompilerState& st) {
  if (!st.Body.InSub || !st.Body.InFunc) {
    ReportError(st, Err::kNotInSubOrFunc, 1);
    return false;
  }
  if (!st.Body.ReturnSeen) {
    ReportWarning(st, Warn::kEndFuncWithoutReturn, 1);
    EmitReleaseAndReturn(st);
  } else if (!st.Flow.Unreachable) {
    EmitReleaseAndReturn(st);
  }
  CloseBody(st);
  return true;
}

// STACK n: the stack in RAM for the locals of SUB, FUNC and TASK bodies, and its pointer, which
// must lie in the global RAM below $10 so that every bank reaches it.
bool CompileStackDeclaration(CompilerState& st) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  std::optional<std::int64_t> n = IntegerConstantValue(st, 2);
  if (!n) {
    ReportError(st, Err::kConstantExpected, 2);
    return false;
  }
  // A stack below two bytes holds no local worth the pointer; a negative size would take RAM
  // that does not exist.
  if (*n < 2) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  // A second stack would take RAM for names that exist already.
  if (FindSymbol(st, "__STACK") != nullptr) {
    ReportErrorText(st, Err::kDuplicateVariableName, "__STACK");
    return false;
  }
  // Sizes beyond any RAM are kept within range; the allocation below refuses them.
  const std::int32_t size = static_cast<std::int32_t>(std::min<std::int64_t>(*n, INT32_MAX));
  st.Body.StackSize = size;
  if (st.IsSmallDevice() && size > kMaxSmallStack) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  std::int32_t address = 0;
  if (!AllocArrayDefault(st, size, address)) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return true;
  }
  AddArraySymbol(st, "__STACK", address, size);
  EmitLine(st, PadRight("__STACK", 15) + "  EQU  " + HexText(address));
  std::int32_t pointer = 0;
  if (!AllocRamByte(st, pointer)) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return true;
  }
  if (pointer >= kFirstBankedAddress) ReportError(st, Err::kStackAfterVariables, 1);
  AddByteVarSymbol(st, "__STACKPTR", pointer);
  EmitLine(st, PadRight("__STACKPTR", 15) + "  EQU  " + HexText(pointer));
  st.Body.StackDeclared = true;
  return true;
}

}  // namespace vortel
