// BRANCH and ON: the multi-way jumps.
//   BRANCH value, L0, L1, ...             jump to the value-th label (from 0); beyond the list, on
//   ON value GOTO L0, L1, ...             the same as BRANCH
//   ON value GOSUB S0, S1, ...            call the value-th routine, then go on after the line
//   ON x = a, b, ... GOTO|GOSUB La, Lb    jump to (or call) the label paired with the first value
//                                         equal to x
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/output.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

bool IsWorkRegister(const Operand& op) { return OperandKind(op) == kByteVar && EqualsUpper(op.OperandText(), "W"); }

// Word 2 into __PARAM1: a word's low byte, a byte, an element's byte; anything else is error 11
// and no load.
void LoadValue(CompilerState& st, CodeSink& sink) {
  const Operand& v = WordOperand(st, 2);
  switch (OperandKind(v)) {
    case kWordVar: sink.Line("  MOV __PARAM1," + v.OperandText() + "_LSB"); break;
    case kByteVar: sink.Line("  MOV __PARAM1," + v.OperandText()); break;
    case kArray: LoadElementByte(st, sink, 2, 1, false, true); break;
    default: sink.Report(Err::kByteVariableExpected, 2); break;
  }
}

// A call of a label: a declared SUB or FUNC through its jump-table entry.
std::string CallLine(const CompilerState& st, const std::string& label) {
  return FindSub(st, label) != 0 ? "  CALL @__" + label : "  CALL @" + label;
}

// ON x = a, b, ... GOTO|GOSUB La, Lb, ...
bool CompileOnCompare(CompilerState& st) {
  int p = 0;
  for (int i = 5; i <= st.ParamCount; ++i) {
    if (EqualsUpper(WordText(st, i), "GOTO") || EqualsUpper(WordText(st, i), "GOSUB")) p = i;
  }
  if (p == 0) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  // Values stand at 4, 6, ..., p - 1 and labels at p + 1, p + 3, ...: as many labels as values.
  const int K = p / 2;
  if (p % 2 == 0 || st.ParamCount != p + 2 * K - 3) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const bool gosub = EqualsUpper(WordText(st, p), "GOSUB");
  CodeSink sink = CodeSink::Writing(st);

  const Operand& control = WordOperand(st, 2);
  const bool wordControl = OperandKind(control) == kWordVar;
  const std::string v = control.OperandText();
  std::string X;
  switch (OperandKind(control)) {
    case kWordVar: break;
    case kByteVar:
      if (IsWorkRegister(control)) {
        // The compares go through W: its value is taken first.
        sink.Line("  MOV __PARAM1,W");
        X = "__PARAM1";
      } else {
        X = v;
      }
      break;
    case kArray:
      LoadElementByte(st, sink, 2, 1, false, true);
      X = "__PARAM1";
      break;
    default: sink.Report(Err::kByteVariableExpected, 2); break;
  }

  for (int k = 2; k <= K; ++k) {
    const int w = 2 * k;
    const Operand& value = WordOperand(st, w);
    const std::uint8_t kind = OperandKind(value);
    const std::string& L = WordText(st, p + 2 * k - 3);
    const bool last = k == K;
    const std::string& prefix = WordPrefix(st, w);
    if ((kind != kWordVar && kind != kByteVar && kind != kConstant) || IsWorkRegister(value)) {
      ReportError(st, Err::kInvalidParameter, w);
      continue;
    }
    // A constant is compared with the value written, its prefix included; a variable's prefix
    // cannot be applied by a compare.
    if (kind != kConstant && !prefix.empty()) {
      ReportError(st, Err::kInvalidUnaryOperator, w);
      continue;
    }
    // A constant beyond what the compare can hold (a byte, or 16 bits for a word control) would
    // not assemble.
    if (kind == kConstant && IsValueKnown(value)) {
      const std::int64_t cv = prefix == "-" ? -static_cast<std::int64_t>(value.OperandValue()) : value.OperandValue();
      const bool fits = wordControl ? cv >= -65536 && cv <= 65535 : cv >= -256 && cv <= 255;
      if (!fits) {
        ReportError(st, Err::kInvalidParameter, w);
        continue;
      }
    }
    const std::string c = kind == kConstant ? prefix + value.OperandText() : value.OperandText();
    if (!gosub) {
      if (wordControl) {
        if (kind == kWordVar) {
          sink.Line("  CJNE " + v + "_LSB," + c + "_LSB,@$+10");
          sink.Line("  CJE " + v + "_MSB," + c + "_MSB,@" + L);
        } else if (kind == kByteVar) {
          sink.Line("  CJNE " + v + "_MSB,#0,@$+10");
          sink.Line("  CJE " + v + "_LSB," + c + ",@" + L);
        } else {
          sink.Line("  CJNE " + v + "_LSB,#(" + c + " & 255),@$+10");
          sink.Line("  CJE " + v + "_MSB,#(" + c + " >> 8),@" + L);
        }
      } else if (kind == kWordVar) {
        sink.Line("  CJNE " + c + "_MSB,#0,@$+10");
        sink.Line("  CJE " + X + "," + c + "_LSB,@" + L);
      } else if (kind == kByteVar) {
        sink.Line("  CJE " + X + "," + c + ",@" + L);
      } else {
        sink.Line("  CJE " + X + ",#" + c + ",@" + L);
      }
      continue;
    }
    const std::string first = last ? "@$+12" : "@$+14";
    const std::string second = last ? "@$+7" : "@$+9";
    if (wordControl) {
      if (kind == kWordVar) {
        sink.Line("  CJNE " + v + "_LSB," + c + "_LSB," + first);
        sink.Line("  CJNE " + v + "_MSB," + c + "_MSB," + second);
      } else if (kind == kByteVar) {
        sink.Line("  CJNE " + v + "_MSB,#0," + first);
        sink.Line("  CJNE " + v + "_LSB," + c + "," + second);
      } else {
        sink.Line("  CJNE " + v + "_LSB,#(" + c + " & 255)," + first);
        sink.Line("  CJNE " + v + "_MSB,#(" + c + " >> 8)," + second);
      }
    } else if (kind == kWordVar) {
      sink.Line("  CJNE " + X + "," + c + "_LSB," + second);
    } else if (kind == kByteVar) {
      sink.Line("  CJNE " + X + "," + c + "," + second);
    } else {
      sink.Line("  CJNE " + X + ",#" + c + "," + second);
    }
    sink.Line(CallLine(st, L));
    if (!last) sink.Line("  JMP @$+" + IntText((K - k) * (wordControl ? 14 : 9)));
  }
  return true;
}

// ON value GOSUB S0, S1, ...: each label takes 8 words (the last 6), so that "@$+7" reaches the
// next label's test, "@$+5" passes the last call, and the jump after a call leaves the line.
bool CompileOnGosub(CompilerState& st) {
  if (st.ParamCount <= 5) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  CodeSink sink = CodeSink::Writing(st);
  LoadValue(st, sink);
  const int K = st.ParamCount / 2;
  for (int k = 2; k <= K; ++k) {
    const std::string& label = WordText(st, 2 * k);
    sink.Line(k == 2 ? "  TEST __PARAM1" : "  DEC __PARAM1");
    sink.Line(k == K ? "  JNZ @$+5" : "  JNZ @$+7");
    if (const int sub = FindSub(st, label); sub != 0) SubAt(st, sub).Used = 1;
    sink.Line(CallLine(st, label));
    if (k != K) sink.Line("  JMP @$+" + IntText((K - k) * 8));
  }
  return true;
}

}  // namespace

bool CompileBranchStatement(CompilerState& st) {
  if (st.ParamCount <= 5) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (st.ParamCount % 2 == 1) ReportError(st, Err::kInvalidParameterCount, 0);  // a trailing word is not read
  CodeSink sink = CodeSink::Writing(st);
  LoadValue(st, sink);
  for (int k = 2; k <= st.ParamCount / 2; ++k) {
    sink.Line(k == 2 ? "  TEST __PARAM1" : "  DEC __PARAM1");
    sink.Line("  JZ @" + WordText(st, 2 * k));
  }
  return true;
}

bool CompileOnStatement(CompilerState& st) {
  if (WordText(st, 3) == "=") return CompileOnCompare(st);
  if (EqualsUpper(WordText(st, 3), "GOTO")) return CompileBranchStatement(st);
  if (EqualsUpper(WordText(st, 3), "GOSUB")) return CompileOnGosub(st);
  ReportError(st, Err::kInvalidParameter, 3);
  return false;
}

}  // namespace vortel
