// TIMER1 and TIMER2: the two 16-bit timers of the SX48 and SX52. Every timer register is reached
// through MODE: its value goes into M, then "MOV !RB,W" (timer 1) or "MOV !RC,W" (timer 2)
// writes W into the register, or, for a read value, leaves the register's value in W.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"
#include "core/constant_bytes.hpp"

namespace vortel {

namespace {

bool IsComma(const CompilerState& st, int i) { return i <= st.ParamCount && WordText(st, i) == ","; }

class TimerCode {
 public:
  TimerCode(CodeSink& sink, int timer) : sink_(sink), access_(timer == 1 ? "  MOV !RB,W" : "  MOV !RC,W") {}

  // Selects the register by its MODE value and accesses it.
  void Access(std::string_view mode) {
    Select(mode);
    sink_.Line(access_);
  }
  void Select(std::string_view mode) {
    sink_.Line("  MOV W,#" + std::string(mode));
    sink_.Line("  MOV M,W");
  }
  void AccessOnly() { sink_.Line(access_); }
  void Line(const std::string& text) { sink_.Line(text); }

  // The control register read, its bits changed by the AND (and OR) line, written back.
  void ChangeControl(std::string_view andLine, std::string_view orLine) {
    Access("$06");
    Line(std::string(andLine));
    if (!orLine.empty()) Line(std::string(orLine));
    Line("  MOV __PARAM1,W");
    Select("$16");
    Line("  MOV W,__PARAM1");
    AccessOnly();
  }

 private:
  CodeSink& sink_;
  std::string access_;
};

// Word i of a PWM line into __PARAM reg (low) and reg + 1 (high); error 8 for a kind that holds
// no count, and nothing is loaded.
void LoadPwmValue(CompilerState& st, CodeSink& sink, int i, int reg) {
  const Operand& op = WordOperand(st, i);
  const std::string r = "__PARAM" + IntText(reg);
  const std::string r2 = "__PARAM" + IntText(reg + 1);
  switch (OperandKind(op)) {
    case kWordVar: LoadWordVarToParams(st, sink, i, reg); break;
    case kByteVar:
      sink.Line("  MOV " + r + "," + op.OperandText());
      sink.Line("  CLR " + r2);
      break;
    case kArray:
      if (op.OperandElementCount() == 1) {
        LoadElementByte(st, sink, i, reg, false, true);
        sink.Line("  CLR " + r2);
      } else {
        LoadElementWord(st, sink, i, reg, false, true);
      }
      break;
    case kConstant:
      sink.Line("  MOV " + r + ",#" + op.OperandText() + " & 255");
      sink.Line("  MOV " + r2 + ",#" + op.OperandText() + " >> 8" +
                (HighByteNeedsMask(IsValueKnown(op), op.OperandValue()) ? " & 255" : ""));
      break;
    default: sink.Report(Err::kInvalidParameter, i); break;
  }
}

// TIMERn PWM [, duty [, period]]. The shape is checked before anything is written.
bool CompilePwm(CompilerState& st, TimerCode& code, CodeSink& sink) {
  const int n = st.ParamCount;
  if (n != 2 && n != 4 && n != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (n >= 4 && !IsComma(st, 3)) {
    ReportError(st, Err::kSyntaxError, 3);
    return false;
  }
  if (n == 6 && !IsComma(st, 5)) {
    ReportError(st, Err::kSyntaxError, 5);
    return false;
  }
  code.ChangeControl("  AND W,#$FC", "  OR W,#$01");
  // Taken from here on: an error of the duty or the period marks the line, the code goes on.
  if (n == 2) return true;
  if (n == 6) {
    LoadPwmValue(st, sink, 6, 1);
  } else {
    // The period the timer runs with: the values at $05:$04 and $03:$02 added.
    code.Access("$05");
    code.Line("  MOV __PARAM2,W");
    code.Access("$03");
    code.Line("  ADD __PARAM2,W");
    code.Access("$04");
    code.Line("  MOV __PARAM1,W");
    code.Access("$02");
    code.Line("  ADD __PARAM1,W");
    code.Line("  ADDB __PARAM2,C");
  }
  LoadPwmValue(st, sink, 4, 3);
  // R2 takes the duty, R1 the period less the duty; each is written high byte first.
  code.Select("$13");
  code.Line("  MOV W,__PARAM4");
  code.AccessOnly();
  code.Select("$12");
  code.Line("  MOV W,__PARAM3");
  code.AccessOnly();
  code.Line("  SUB __PARAM1,__PARAM3");
  code.Line("  SUBB __PARAM2,/C");
  code.Line("  SUB __PARAM2,__PARAM4");
  code.Select("$15");
  code.Line("  MOV W,__PARAM2");
  code.AccessOnly();
  code.Select("$14");
  code.Line("  MOV W,__PARAM1");
  code.AccessOnly();
  return true;
}

// TIMERn R1 , value or R2 , value: low byte first.
bool CompileCompareRegister(CompilerState& st, TimerCode& code, CodeSink& sink, bool r1) {
  if (st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (!IsComma(st, 3)) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  const Operand& op = WordOperand(st, 4);
  const std::uint8_t kind = OperandKind(op);
  if (kind != kWordVar && kind != kByteVar && kind != kArray && kind != kConstant) {
    ReportError(st, Err::kInvalidParameter, 4);
    return false;
  }
  const std::string& t = op.OperandText();
  code.Select(r1 ? "$14" : "$12");
  switch (kind) {
    case kWordVar: code.Line("  MOV W," + t + "_LSB"); break;
    case kByteVar: code.Line("  MOV W," + t); break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      code.Line("  MOV W,__PARAM1");
      break;
    default: code.Line("  MOV W,#" + t + " & 255"); break;
  }
  code.AccessOnly();
  code.Select(r1 ? "$15" : "$13");
  switch (kind) {
    case kWordVar: code.Line("  MOV W," + t + "_MSB"); break;
    case kByteVar: code.Line("  MOV W,#0"); break;
    case kArray:
      if (op.OperandElementCount() == 1) {
        code.Line("  MOV W,#0");
      } else {
        LoadElementByte(st, sink, 4, 0, false, false);
        code.Line("  INC FSR");
        code.Line("  MOV __PARAM1,IND");
        RestoreBank(st, sink);
        code.Line("  MOV W,__PARAM1");
      }
      break;
    default:
      // A constant beyond 16 bits, or one only the assembler knows, has its high byte masked.
      code.Line("  MOV W,#" + t + " >> 8" + (HighByteNeedsMask(IsValueKnown(op), op.OperandValue()) ? " & 255" : ""));
      break;
  }
  code.AccessOnly();
  return true;
}

// Keywords that name a timer interrupt or clock edge: recognised, but nothing is compiled for
// them, so the line is reported as unknown.
constexpr std::array<std::string_view, 5> kUncompiled{"INTR_CAPTURE", "INTR_COMPARE", "INTR_OVERFLOW", "CLK_RISE",
                                                      "CLK_FALL"};

}  // namespace

bool CompileTimerStatement(CompilerState& st, int timer) {
  if (!st.IsBigDevice()) {
    ReportError(st, Err::kNotAllowedOnDevice, 0);
    return false;
  }
  CodeSink sink = CodeSink::Writing(st);
  TimerCode code(sink, timer);
  const std::string what = st.ParamCount >= 2 ? UpperCaseText(WordText(st, 2)) : std::string();
  if (what == "CLEAR") {
    if (st.ParamCount != 2) {
      ReportError(st, Err::kInvalidParameterCount, 0);
      return false;
    }
    code.Access("$10");
    return true;
  } else if (what == "PRESCALE") {
    if (st.ParamCount != 4) {
      ReportError(st, Err::kInvalidParameterCount, 0);
      return false;
    }
    if (!IsComma(st, 3)) {
      ReportError(st, Err::kSyntaxError, 3);
      return false;
    }
    const Operand& value = WordOperand(st, 4);
    if (OperandKind(value) != kConstant || value.OperandAddress() < 0 || value.OperandAddress() > 7) {
      ReportError(st, Err::kInvalidParameter, 4);
      return false;
    }
    code.ChangeControl("  AND W,#$E3", "  OR W,#" + IntText(value.OperandAddress()) + " << 2");
    return true;
  } else if (what == "TIMER") {
    code.ChangeControl("  AND W,#$FC", "");
    return true;
  } else if (what == "PWM") {
    return CompilePwm(st, code, sink);
  } else if (what == "EXTERNAL" || what == "CAPTURE") {
    if (st.ParamCount != 2) {
      ReportError(st, Err::kInvalidParameterCount, 0);
      return false;
    }
    code.ChangeControl("  AND W,#$FC", what == "EXTERNAL" ? "  OR W,#$03" : "  OR W,#$02");
    return true;
  } else if (what == "R1" || what == "R2") {
    return CompileCompareRegister(st, code, sink, what == "R1");
  } else {
    for (std::string_view keyword : kUncompiled) {
      if (what == keyword) return false;
    }
    ReportError(st, Err::kInvalidParameter, 2);
  }
  return false;
}

}  // namespace vortel
