// GOTO, GOSUB, RETURN, EXIT and END: the statements that transfer control.
//
// The work registers __PARAM1 to __PARAM5 carry a call's arguments in and its results out, in
// this order; __PARAMCNT (the register of __PARAM5) tells a routine whose argument count varies
// how many argument bytes it got.
#include <cstdint>
#include <string>
#include <vector>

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

inline constexpr int kLastParam = 5;           // there is no __PARAM6
inline constexpr int kMaxCountedArgBytes = 4;  // __PARAMCNT is __PARAM5
inline constexpr int kMaxElementReturnBytes = 4;

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }
const std::string& Prefix(const CompilerState& st, int i) { return WordPrefix(st, i); }


// A call to a target that carries its own "@" keeps it.
std::string CallLine(const std::string& target) {
  return !target.empty() && target.front() == '@' ? "  CALL " + target : "  CALL @" + target;
}

// How RETURN puts one value into the work registers.
enum class ReturnForm {
  kWord,           // word variable
  kByte,           // byte variable or W
  kBit,            // bit variable: 0 or 1
  kElement,        // array, element or local: its bytes, at most four
  kFsrBit,         // bit of an element or a local bit: 0 or 1
  kText,           // a quoted text placed in the code: its address
  kByteConstant,
  kWordConstant,
  kFraction,       // 32 bits, most significant byte first
  kSymbolValue,    // any other word: its text as a 16-bit value
};

ReturnForm FormOf(const CompilerState& st, int w) {
  const Operand& op = WordOperand(st, w);
  switch (OperandKind(op)) {
    case kWordVar: return ReturnForm::kWord;
    case kByteVar: return ReturnForm::kByte;
    case kBitVar: return ReturnForm::kBit;
    case kArray: return ReturnForm::kElement;
    case kArrayBit: return ReturnForm::kFsrBit;
    case kConstant: {
      if (IsTextWord(st, w)) return ReturnForm::kText;
      // A negative value needs its high byte too: -1 from a WORD function is $FFFF.
      std::int32_t value = op.OperandAddress();
      if (value < 0 || Prefix(st, w) == "-") return ReturnForm::kWordConstant;
      if (value < 256 && op.OperandElementCount() < 2) return ReturnForm::kByteConstant;
      return ReturnForm::kWordConstant;
    }
    case kFloatConstant: return ReturnForm::kFraction;
    default: return ReturnForm::kSymbolValue;
  }
}

int ElementBytes(const Operand& op) {
  std::int32_t s = op.OperandElementCount();
  if (s < 1) return 1;
  return s > kMaxElementReturnBytes ? kMaxElementReturnBytes : static_cast<int>(s);
}

int Registers(ReturnForm form, const Operand& op) {
  switch (form) {
    case ReturnForm::kByte:
    case ReturnForm::kBit:
    case ReturnForm::kFsrBit:
    case ReturnForm::kByteConstant:
      return 1;
    case ReturnForm::kElement: return ElementBytes(op);
    case ReturnForm::kFraction: return 4;
    default: return 2;
  }
}

void LoadReturnValue(CompilerState& st, CodeSink& sink, ReturnForm form, int w, int r) {
  const Operand& op = WordOperand(st, w);
  switch (form) {
    case ReturnForm::kWord: LoadWordVarToParams(st, sink, w, r); break;
    case ReturnForm::kByte: LoadByteVarToParam(st, sink, w, r); break;
    case ReturnForm::kBit: LoadBitVarToParam(st, sink, w, r); break;
    case ReturnForm::kElement:
      // One bank restore after all the bytes.
      EmitElementBytesLoad(st, sink, op, Prefix(st, w), r, ElementBytes(op), false, true);
      break;
    case ReturnForm::kFsrBit: LoadArrayBitToParam(st, sink, w, r); break;
    case ReturnForm::kText: LoadTextAddressParams(st, sink, w, r); break;
    case ReturnForm::kByteConstant: LoadConstantParam(st, sink, w, r); break;
    case ReturnForm::kWordConstant: LoadWordConstantParams(st, sink, w, r); break;
    case ReturnForm::kFraction: LoadFractionParams(st, sink, w, r); break;
    case ReturnForm::kSymbolValue: LoadSymbolValueParams(st, sink, w, r); break;
  }
}

}  // namespace

bool CompileGotoStatement(CompilerState& st) {
  if (st.ParamCount < 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);  // no target to jump to
    return st.StatementHandled;
  }
  if (RefuseCommaForName(st, 2)) return st.StatementHandled;
  EmitLine(st, "  JMP " + st.JumpPrefix + Word(st, 2));
  st.Flow.Unreachable = true;
  st.StatementHandled = true;
  return st.StatementHandled;
}

bool CompileEndStatement(CompilerState& st) {
  if (st.ParamCount > 1) ReportError(st, Err::kSyntaxError, 0);
  EmitLine(st, "  JMP " + st.JumpPrefix + "$");
  st.Flow.Unreachable = true;
  st.StatementHandled = true;
  return st.StatementHandled;
}

bool CompileExitStatement(CompilerState& st) {
  const std::string* label = UseExitLabel(st);
  if (label == nullptr) {
    ReportError(st, Err::kExitOutsideLoop, 0);
  } else {
    EmitLine(st, ExitJumpLine(*label));
    st.Flow.Unreachable = true;
  }
  st.StatementHandled = true;
  return st.StatementHandled;
}

// GOSUB name [, argument ...]: a declared SUB or FUNC is called through its jump-table entry,
// any other name directly.
bool CompileGosubStatement(CompilerState& st) {
  const std::string& name = Word(st, 2);
  const int index = FindSub(st, name);
  if (st.ParamCount % 2 == 1) ReportError(st, Err::kInvalidParameterCount, 0);
  if (st.ParamCount < 2) return st.StatementHandled;  // no name to call
  if (RefuseCommaForName(st, 2)) return st.StatementHandled;
  const int n = st.ParamCount > 3 ? Written(st, LoadSubArguments, index, 4) : 0;
  st.StatementHandled = true;
  if (index != 0) {
    SubEntry& e = SubAt(st, index);
    e.Used = 1;
    if (n < e.MinArgs || n > e.MaxArgs) {
      ReportError(st, Err::kInvalidParameterCount, 0);
      return st.StatementHandled;
    }
    if (e.MinArgs != e.MaxArgs) EmitLine(st, n == 0 ? "  CLR __PARAMCNT" : "  MOV __PARAMCNT,#" + IntText(n));
    EmitLine(st, "  CALL @__" + name);
    return st.StatementHandled;
  }
  // A label gets the count in __PARAMCNT, which is the fifth argument register: a fifth
  // argument byte would be overwritten. More than five were reported by the loading.
  if (n > kMaxCountedArgBytes) {
    if (n == kMaxCountedArgBytes + 1) ReportError(st, Err::kInvalidParameterCount, 0);
    return st.StatementHandled;
  }
  EmitLine(st, n == 0 ? "  CLR __PARAMCNT" : "  MOV __PARAMCNT,#" + IntText(n));
  EmitLine(st, CallLine(name));
  return st.StatementHandled;
}

// RETURN [value [, value ...]]: the values into __PARAM1 onward, the body's stack bytes given
// back, and the return to the caller's page.
bool CompileReturnStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  if (st.ParamCount > 1) {
    if (st.ParamCount % 2 == 1) ReportError(st, Err::kInvalidParameterCount, 0);
    // The values that fit, each with its first register.
    struct Value {
      int w;
      ReturnForm form;
      int r;
    };
    std::vector<Value> values;
    int r = 1;
    for (int w = 2; w <= st.ParamCount; w += 2) {
      if (w > 2 && Word(st, w - 1) != ",") ReportError(st, Err::kCommaExpected, w - 1);
      if (Word(st, w) == ",") {
        ReportError(st, Err::kSyntaxError, 0);  // a comma where a value belongs
        break;
      }
      const ReturnForm form = FormOf(st, w);
      const int registers = Registers(form, WordOperand(st, w));
      if (r + registers - 1 > kLastParam) {
        ReportError(st, Err::kInvalidParameterCount, 0);  // more values than work registers
        break;
      }
      values.push_back({w, form, r});
      r += registers;
    }
    // The loads of the other values go through W, so W's own value goes first.
    for (const bool wPass : {true, false}) {
      for (const Value& v : values) {
        if (IsWorkRegisterWord(st, v.w) == wPass) LoadReturnValue(st, sink, v.form, v.w, v.r);
      }
    }
    // A WORD function widens a single byte.
    if (st.Body.FuncTypeByte == 2 && r == 2) sink.Line("  CLR __PARAM2");
  }
  EmitStackRelease(st, sink);
  sink.Line("  RETP");
  st.Body.ReturnSeen = true;
  st.Flow.Unreachable = true;
  st.StatementHandled = true;
  return st.StatementHandled;
}

}  // namespace vortel
