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

namespace vortel {

namespace {

const std::string& Text(const CompilerState& st, int i) { return st.ParamText[static_cast<std::size_t>(i)]; }
const std::string& Prefix(const CompilerState& st, int i) { return st.ParamPrefix[static_cast<std::size_t>(i)]; }
const Operand& Op(const CompilerState& st, int i) {
  static const Operand kNone;
  const Operand* op = st.Operands[static_cast<std::size_t>(i)];
  if (op == nullptr) op = st.Temp;
  return op != nullptr ? *op : kNone;
}

bool IsWorkRegister(const Operand& op) { return OperandKind(op) == kByteVar && EqualsUpper(op.OperandText(), "W"); }

// Word 2 into __PARAM1: a word's low byte, a byte, an element's byte; anything else is error 11
// and no load.
void LoadValue(CompilerState& st, CodeSink& sink) {
  const Operand& v = Op(st, 2);
  switch (OperandKind(v)) {
    case kWordVar: sink.Line("  MOV __PARAM1," + v.OperandText() + "_LSB"); break;
    case kByteVar: sink.Line("  MOV __PARAM1," + v.OperandText()); break;
    case kArray: LoadElementByte(st, sink, 2, 1, false, true); break;
    default: ReportError(st, 11, 2); break;
  }
}

// A call of a label: a declared SUB or FUNC through its jump-table entry.
std::string CallLine(const CompilerState& st, const std::string& label) {
  return FindSub(st, label) != 0 ? "  CALL @__" + label : "  CALL @" + label;
}

// ON x = a, b, ... GOTO|GOSUB La, Lb, ...
void CompileOnCompare(CompilerState& st) {
  int p = 0;
  for (int i = 5; i <= st.ParamCount; ++i) {
    if (EqualsUpper(Text(st, i), "GOTO") || EqualsUpper(Text(st, i), "GOSUB")) p = i;
  }
  if (p == 0) {
    ReportError(st, 9, 0);
    return;
  }
  // Values stand at 4, 6, ..., p - 1 and labels at p + 1, p + 3, ...: as many labels as values.
  const int K = p / 2;
  if (p % 2 == 0 || st.ParamCount != p + 2 * K - 3) {
    ReportError(st, 10, 0);
    return;
  }
  const bool gosub = EqualsUpper(Text(st, p), "GOSUB");
  CodeSink sink = CodeSink::Writing(st);

  const Operand& control = Op(st, 2);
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
    default: ReportError(st, 11, 2); break;
  }

  for (int k = 2; k <= K; ++k) {
    const int w = 2 * k;
    const Operand& value = Op(st, w);
    const std::uint8_t kind = OperandKind(value);
    const std::string& L = Text(st, p + 2 * k - 3);
    const bool last = k == K;
    const std::string& prefix = Prefix(st, w);
    if ((kind != kWordVar && kind != kByteVar && kind != kConstant) || IsWorkRegister(value)) {
      ReportError(st, 8, w);
      continue;
    }
    // A constant is compared with the value written, its prefix included; a variable's prefix
    // cannot be applied by a compare.
    if (kind != kConstant && !prefix.empty()) {
      ReportError(st, 6, w);
      continue;
    }
    // A constant beyond what the compare can hold (a byte, or 16 bits for a word control) would
    // not assemble.
    if (kind == kConstant && IsValueKnown(value)) {
      const std::int64_t cv = prefix == "-" ? -static_cast<std::int64_t>(value.OperandValue()) : value.OperandValue();
      const bool fits = wordControl ? cv >= -65536 && cv <= 65535 : cv >= -256 && cv <= 255;
      if (!fits) {
        ReportError(st, 8, w);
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
  st.StatementHandled = true;
}

// ON value GOSUB S0, S1, ...: each label takes 8 words (the last 6), so that "@$+7" reaches the
// next label's test, "@$+5" passes the last call, and the jump after a call leaves the line.
void CompileOnGosub(CompilerState& st) {
  if (st.ParamCount <= 5) {
    ReportError(st, 10, 0);
    return;
  }
  CodeSink sink = CodeSink::Writing(st);
  LoadValue(st, sink);
  const int K = st.ParamCount / 2;
  for (int k = 2; k <= K; ++k) {
    const std::string& label = Text(st, 2 * k);
    sink.Line(k == 2 ? "  TEST __PARAM1" : "  DEC __PARAM1");
    sink.Line(k == K ? "  JNZ @$+5" : "  JNZ @$+7");
    if (const int sub = FindSub(st, label); sub != 0) SubAt(st, sub).Used = 1;
    sink.Line(CallLine(st, label));
    if (k != K) sink.Line("  JMP @$+" + IntText((K - k) * 8));
  }
  st.StatementHandled = true;
}

}  // namespace

void CompileBranchStatement(CompilerState& st) {
  if (st.ParamCount <= 5) {
    ReportError(st, 10, 0);
    return;
  }
  if (st.ParamCount % 2 == 1) ReportError(st, 10, 0);  // a trailing word is not read
  CodeSink sink = CodeSink::Writing(st);
  LoadValue(st, sink);
  for (int k = 2; k <= st.ParamCount / 2; ++k) {
    sink.Line(k == 2 ? "  TEST __PARAM1" : "  DEC __PARAM1");
    sink.Line("  JZ @" + Text(st, 2 * k));
  }
  st.StatementHandled = true;
}

void CompileOnStatement(CompilerState& st) {
  if (Text(st, 3) == "=") {
    CompileOnCompare(st);
  } else if (EqualsUpper(Text(st, 3), "GOTO")) {
    CompileBranchStatement(st);
  } else if (EqualsUpper(Text(st, 3), "GOSUB")) {
    CompileOnGosub(st);
  } else {
    ReportError(st, 8, 3);
  }
}

}  // namespace vortel
