// GOTO, GOSUB, RETURN, EXIT and END: the statements that transfer control.
//
// The work registers __PARAM1 to __PARAM5 carry a call's arguments in and its results out, in
// this order; __PARAMCNT (the register of __PARAM5) tells a routine whose argument count varies
// how many argument bytes it got.
#include <cstdint>
#include <string>

#include "core/values.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/output.hpp"
#include "core/stack_release.hpp"
#include "core/text.hpp"
#include "core/words.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {

namespace {

inline constexpr int kMaxCountedArgBytes = 4;  // __PARAMCNT is __PARAM5

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }


// A call to a target that carries its own "@" keeps it.
std::string CallLine(const std::string& target) {
  return !target.empty() && target.front() == '@' ? "  CALL " + target : "  CALL @" + target;
}

}  // namespace

bool CompileGotoStatement(CompilerState& st) {
  if (st.ParamCount < 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);  // no target to jump to
    return false;
  }
  if (RefuseCommaForName(st, 2)) return true;
  EmitLine(st, "  JMP " + st.JumpPrefix + Word(st, 2));
  st.Flow.Unreachable = true;
  return true;
}

bool CompileEndStatement(CompilerState& st) {
  if (st.ParamCount > 1) ReportError(st, Err::kSyntaxError, 0);
  EmitLine(st, "  JMP " + st.JumpPrefix + "$");
  st.Flow.Unreachable = true;
  return true;
}

bool CompileExitStatement(CompilerState& st) {
  const std::string* label = UseExitLabel(st);
  if (label == nullptr) {
    ReportError(st, Err::kExitOutsideLoop, 0);
  } else {
    EmitLine(st, ExitJumpLine(*label));
    st.Flow.Unreachable = true;
  }
  return true;
}

// GOSUB name [, argument ...]: a declared SUB or FUNC is called through its jump-table entry,
// any other name directly.
bool CompileGosubStatement(CompilerState& st) {
  const std::string& name = Word(st, 2);
  const int index = FindSub(st, name);
  if (st.ParamCount % 2 == 1) ReportError(st, Err::kInvalidParameterCount, 0);
  if (st.ParamCount < 2) return false;  // no name to call
  if (RefuseCommaForName(st, 2)) return true;
  const int n = st.ParamCount > 3 ? Written(st, LoadSubArguments, index, 4) : 0;
  if (index != 0) {
    SubEntry& e = SubAt(st, index);
    e.Used = 1;
    if (n < e.MinArgs || n > e.MaxArgs) {
      ReportError(st, Err::kInvalidParameterCount, 0);
      return true;
    }
    if (e.MinArgs != e.MaxArgs) EmitLine(st, n == 0 ? "  CLR __PARAMCNT" : "  MOV __PARAMCNT,#" + IntText(n));
    EmitLine(st, "  CALL @__" + name);
    return true;
  }
  // A label gets the count in __PARAMCNT, which is the fifth argument register: a fifth
  // argument byte would be overwritten. More than five were reported by the loading.
  if (n > kMaxCountedArgBytes) {
    if (n == kMaxCountedArgBytes + 1) ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  EmitLine(st, n == 0 ? "  CLR __PARAMCNT" : "  MOV __PARAMCNT,#" + IntText(n));
  EmitLine(st, CallLine(name));
  return true;
}

// RETURN [value [, value ...]]: the values into __PARAM1 onward, the body's stack bytes given
// back, and the return to the caller's page.
bool CompileReturnStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  if (st.ParamCount > 1) {
    if (st.ParamCount % 2 == 1) ReportError(st, Err::kInvalidParameterCount, 0);
    // The values that fit, each with its first register.
    PlacementList values;
    int r = 1;
    for (int w = 2; w <= st.ParamCount; w += 2) {
      if (w > 2 && Word(st, w - 1) != ",") ReportError(st, Err::kCommaExpected, w - 1);
      if (Word(st, w) == ",") {
        ReportError(st, Err::kSyntaxError, 0);  // a comma where a value belongs
        break;
      }
      const ValueForm form = ValueFormOf(st, w, kUntyped);
      const int registers = ValueRegisters(st, form, w, kUntyped);
      if (r + registers - 1 > kLastWorkRegister) {
        ReportError(st, Err::kInvalidParameterCount, 0);  // more values than work registers
        break;
      }
      values.items[static_cast<std::size_t>(values.count++)] = {w, kUntyped, form, r, registers};
      r += registers;
    }
    PlaceValues(st, sink, values);
    // A WORD function widens a single byte.
    if (st.Body.FuncTypeByte == 2 && r == 2) sink.Line("  CLR __PARAM2");
  }
  EmitStackRelease(st, sink);
  sink.Line("  RETP");
  st.Body.ReturnSeen = true;
  st.Flow.Unreachable = true;
  return true;
}

}  // namespace vortel
