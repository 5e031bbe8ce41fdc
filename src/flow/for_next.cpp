// FOR and NEXT: counted loops over a word, a byte, a one-byte array element or a 16-bit value
// held in an array (low byte first).
//
// FOR checks the line, gives the control its start value and places the loop label; NEXT writes
// all of the loop's test-and-step code. NEXT has two shapes:
//   - the fast shape, for a loop counting up by a constant to a constant end: step, then go on
//     while the control is at most the end;
//   - the general shape for every other loop: leave when the control has reached the end, then
//     step and go on unless the step carried out of (or borrowed from) the control's width.
// In both shapes a step that carries out of the control's width ends the loop, so a loop at the
// limit of its type (FOR b = 0 TO 255, FOR b = 255 TO 5) never wraps round into a second sweep.
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/text.hpp"
#include "core/words.hpp"
#include "flow/exit_labels.hpp"
#include "flow/for_next.hpp"

namespace vortel {

namespace {

// The assembler takes labels of at most 32 characters; the longer of the two loop labels is
// "__NEXT" + the suffix.
constexpr std::size_t kMaxLabel = 32;
constexpr std::size_t kMaxSuffix = kMaxLabel - 6;

bool IsWorkRegister(const Operand& op) { return OperandKind(op) == kByteVar && EqualsUpper(op.OperandText(), "W"); }
bool IsOneByteElement(const Operand& op) { return OperandKind(op) == kArray && op.OperandElementCount() == 1; }
bool IsTwoByteElement(const Operand& op) { return OperandKind(op) == kArray && op.OperandElementCount() != 1; }

enum class Path { kWord, kByte, kElement };

// The kinds a path takes for its start, end and step: words only on the word path.
bool InPathSet(Path path, std::uint8_t kind) {
  if (kind == kByteVar || kind == kArray || kind == kConstant) return true;
  return path == Path::kWord && kind == kWordVar;
}

// A constant the control's code can hold in its "#" literals: a byte for a one-byte control
// (-256 to 255, as the assembler takes it), 16 bits for the others (-65536 to 65535). A
// constant that does not fit is refused: its code would not assemble.
bool FitsControl(const Operand& op, std::int64_t value, bool wide) {
  if (OperandKind(op) != kConstant || !IsValueKnown(op)) return true;
  return wide ? value >= -65536 && value <= 65535 : value >= -256 && value <= 255;
}

// Negation on 32 bits that wraps instead of overflowing.
std::int32_t Negated(std::int32_t v) {
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

// The control's name for the labels: a leading "(" and everything from the first "+" dropped, cut
// so that the loop number always survives and no label passes the assembler's limit.
std::string LabelSuffix(const std::string& control, std::int32_t n) {
  std::string name = control;
  if (!name.empty() && name.front() == '(') name.erase(0, 1);
  std::size_t plus = name.find('+');
  if (plus != std::string::npos) name.erase(plus);
  const std::string number = IntText(n);
  const std::size_t room = kMaxSuffix - 2 - number.size();
  return "_" + Cut(name, room) + "_" + number;
}

// Between the two bytes of a 16-bit value held in an array: a bank-spread array goes on in the
// upper half of the next bank window.
void StepToHighByte(CodeSink& sink, const Operand& op) {
  sink.Line("  INC FSR");
  if (IsBankSpread(op) && op.OperandIsLocal() == 0) sink.Line("  SETB FSR.4");
}

// FSR at the operand's first byte, no bank restore.
void FsrSetUp(CompilerState& st, CodeSink& sink, const Operand& op) { EmitElementStore(st, sink, op, 0, false, false); }
// The operand's byte into __PARAMn, the bank restored after.
void LoadInto(CompilerState& st, CodeSink& sink, const Operand& op, int n) {
  EmitElementByteLoad(st, sink, op, "", n, false, true);
}
// Its two bytes into __PARAMn and n + 1, the bank restored after.
void WordLoadInto(CompilerState& st, CodeSink& sink, const Operand& op, int n) {
  EmitElementWordLoad(st, sink, op, "", n, false, true);
}

// --- FOR: the start assignment ------------------------------------------------------------------

// Word 4 into the word variable v. False (error 6 reported) for a prefix the row cannot apply.
bool AssignWordStart(CompilerState& st, CodeSink& sink, const std::string& v) {
  const Operand& s = WordOperand(st, 4);
  const std::string& p = WordPrefix(st, 4);
  const std::string& t = s.OperandText();
  switch (OperandKind(s)) {
    case kWordVar:
      if (!p.empty()) break;
      sink.Line("  MOV " + v + "_LSB," + t + "_LSB");
      sink.Line("  MOV " + v + "_MSB," + t + "_MSB");
      return true;
    case kByteVar:
      if (!p.empty()) break;
      sink.Line("  MOV " + v + "_LSB," + t);
      sink.Line("  CLR " + v + "_MSB");
      return true;
    case kArray:
      if (s.OperandElementCount() == 1 && p.empty()) {
        LoadElementByte(st, sink, 4, 1, false, true);
        sink.Line("  MOV " + v + "_LSB,__PARAM1");
        sink.Line("  CLR " + v + "_MSB");
      } else {
        // A prefixed byte is widened to 16 bits by the word load ("-" gives the 16-bit negative).
        LoadElementWord(st, sink, 4, 1, false, true);
        sink.Line("  MOV " + v + "_LSB,__PARAM1");
        sink.Line("  MOV " + v + "_MSB,__PARAM2");
      }
      return true;
    default: {  // a constant
      if (!p.empty() && p != "-") break;
      const std::int32_t a = s.OperandAddress();
      const bool known = IsValueKnown(s);
      if (known && s.OperandValue() == 0) {
        sink.Line("  CLR " + v + "_LSB");
        sink.Line("  CLR " + v + "_MSB");
      } else if (p == "-") {
        sink.Line("  MOV " + v + "_LSB,#(-" + t + " & 255)");
        sink.Line("  MOV " + v + "_MSB,#(-" + t + " >> 8)");
      } else if (known && a >= 0 && a < 256) {
        sink.Line("  MOV " + v + "_LSB,#" + t);
        sink.Line("  CLR " + v + "_MSB");
      } else {
        // 256 or more, a negative constant or one the assembler computes: both bytes.
        sink.Line("  MOV " + v + "_LSB,#" + t + " & 255");
        sink.Line("  MOV " + v + "_MSB,#" + t + " >> 8");
      }
      return true;
    }
  }
  ReportError(st, Err::kInvalidUnaryOperator, 4);
  return false;
}

// Word 4 into the byte variable v. False when an error was reported.
bool AssignByteStart(CompilerState& st, CodeSink& sink, const std::string& v) {
  const Operand& s = WordOperand(st, 4);
  const std::string& p = WordPrefix(st, 4);
  const std::string& t = s.OperandText();
  switch (OperandKind(s)) {
    case kByteVar:
      if (!p.empty()) break;
      sink.Line("  MOV " + v + "," + t);
      return true;
    case kArray:
      if (s.OperandElementCount() != 1) {
        ReportError(st, Err::kByteParameterExpected, 4);
        return false;
      }
      LoadElementByte(st, sink, 4, 1, false, true);
      sink.Line("  MOV " + v + ",__PARAM1");
      return true;
    default:  // a constant
      if (!p.empty() && p != "-") break;
      if (IsValueKnown(s) && s.OperandValue() == 0) {
        sink.Line("  CLR " + v);
      } else if (p == "-") {
        sink.Line("  MOV " + v + ",#(-" + t + ")");
      } else {
        sink.Line("  MOV " + v + ",#" + t);
      }
      return true;
  }
  ReportError(st, Err::kInvalidUnaryOperator, 4);
  return false;
}

// Word 4 into the control element. False when an error was reported.
bool AssignElementStart(CompilerState& st, CodeSink& sink, const Operand& var) {
  const Operand& s = WordOperand(st, 4);
  const std::string& p = WordPrefix(st, 4);
  const std::string& t = s.OperandText();
  const bool one = IsOneByteElement(var);
  switch (OperandKind(s)) {
    case kByteVar:
      if (!p.empty()) break;
      sink.Line("  MOV __PARAM1," + t);
      if (one) {
        EmitElementStore(st, sink, var, 1, false, false);
      } else {
        FsrSetUp(st, sink, var);
        sink.Line("  MOV IND,__PARAM1");
        StepToHighByte(sink, var);
        sink.Line("  CLR IND");
      }
      return true;
    case kArray: {
      if (one) {
        LoadElementByte(st, sink, 4, 1, false, true);
        EmitElementStore(st, sink, var, 1, false, false);
        return true;
      }
      // Two bytes of a two-byte source, or a prefixed byte widened to 16 bits.
      const bool wide = s.OperandElementCount() != 1 || !p.empty();
      if (wide) {
        LoadElementWord(st, sink, 4, 1, false, true);
      } else {
        LoadElementByte(st, sink, 4, 1, false, true);
      }
      FsrSetUp(st, sink, var);
      sink.Line("  MOV IND,__PARAM1");
      StepToHighByte(sink, var);
      sink.Line(wide ? "  MOV IND,__PARAM2" : "  CLR IND");
      return true;
    }
    default: {  // a constant
      if (!p.empty() && p != "-") break;
      const std::int32_t a = s.OperandAddress();
      FsrSetUp(st, sink, var);
      const bool known = IsValueKnown(s);
      if (known && s.OperandValue() == 0) {
        sink.Line("  CLR IND");
        if (!one) {
          StepToHighByte(sink, var);
          sink.Line("  CLR IND");
        }
      } else if (p == "-") {
        if (one) {
          sink.Line("  MOV IND,#(-" + t + ")");
        } else {
          sink.Line("  MOV IND,#(-" + t + ") & 255");
          StepToHighByte(sink, var);
          sink.Line("  MOV IND,#(-" + t + ") >> 8");
        }
      } else if (one) {
        sink.Line("  MOV IND,#" + t);
      } else if (known && a >= 0 && a < 256) {
        sink.Line("  MOV IND,#" + t);
        StepToHighByte(sink, var);
        sink.Line("  CLR IND");
      } else {
        // 256 or more, a negative constant or one the assembler computes: both bytes.
        sink.Line("  MOV IND,#(" + t + " & 255)");
        StepToHighByte(sink, var);
        sink.Line("  MOV IND,#(" + t + " >> 8)");
      }
      return true;
    }
  }
  ReportError(st, Err::kInvalidUnaryOperator, 4);
  return false;
}

}  // namespace

// FOR v = s TO e [STEP t]
bool CompileForStatement(CompilerState& st) {
  if (st.ParamCount != 6 && st.ParamCount != 8) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const Operand& var = WordOperand(st, 2);
  Path path = Path::kWord;
  switch (OperandKind(var)) {
    case kWordVar: path = Path::kWord; break;
    case kByteVar: path = Path::kByte; break;
    case kArray: path = Path::kElement; break;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  // Every compare and step of the loop goes through W, so W cannot count.
  if (IsWorkRegister(var)) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  if (WordText(st, 3) != "=" || !EqualsUpper(WordText(st, 5), "TO")) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  // The error for a constant that does not fit the control.
  const bool wide = path == Path::kWord || IsTwoByteElement(var);
  const Err tooBig = wide ? Err::kInvalidParameter : Err::kByteParameterExpected;
  ForRecord r;
  r.Var = var;
  r.ControlText = var.OperandText();

  if (st.ParamCount == 8) {
    if (!EqualsUpper(WordText(st, 7), "STEP")) {
      ReportError(st, Err::kSyntaxError, 0);
      return false;
    }
    const Operand& step = WordOperand(st, 8);
    if (!InPathSet(path, OperandKind(step)) || IsWorkRegister(step)) {
      ReportError(st, Err::kByteParameterExpected, 8);
      return false;
    }
    const std::string& p = WordPrefix(st, 8);
    if (!p.empty() && p != "-") {
      ReportError(st, Err::kInvalidUnaryOperator, 8);
      return false;
    }
    if (!FitsControl(step, step.OperandValue(), wide)) {
      ReportError(st, tooBig, 8);
      return false;
    }
    r.Step = step;
    r.StepUp = p != "-";
  } else {
    InitConstant(r.Step, "1", 1, 0);
  }

  const Operand& end = WordOperand(st, 6);
  if (!InPathSet(path, OperandKind(end)) || IsWorkRegister(end)) {
    ReportError(st, Err::kByteParameterExpected, 6);
    return false;
  }
  r.End = end;
  if (const std::string& p = WordPrefix(st, 6); !p.empty()) {
    // Only a constant's "-" can be applied to the end; the record's copy is negated, the
    // declared constant keeps its value.
    if (p != "-" || OperandKind(end) != kConstant) {
      ReportError(st, Err::kInvalidUnaryOperator, 6);
      return false;
    }
    if (IsValueKnown(end)) r.End.value = Negated(end.OperandValue());
    r.End.name = "-" + end.OperandText();
  }
  if (!FitsControl(r.End, r.End.OperandValue(), wide)) {
    ReportError(st, tooBig, 6);
    return false;
  }

  if (!InPathSet(path, OperandKind(WordOperand(st, 4)))) {
    ReportError(st, path == Path::kWord ? Err::kInvalidParameter : Err::kByteParameterExpected, 4);
    return false;
  }
  {
    const Operand& s = WordOperand(st, 4);
    const std::int64_t v = WordPrefix(st, 4) == "-" ? -static_cast<std::int64_t>(s.OperandValue()) : s.OperandValue();
    if (!FitsControl(s, v, wide)) {
      ReportError(st, tooBig, 4);
      return false;
    }
  }

  const std::int32_t n = st.Flow.ForLabelCounter + 1;
  r.LabelSuffix = LabelSuffix(r.ControlText, n);
  if (!PushExitLabel(st, "__NEXT" + r.LabelSuffix)) {
    ReportError(st, Err::kInvalidParameter, 0);  // more loops open than the exit stack holds
    return false;
  }
  st.Flow.ForLabelCounter = n;
  r.Number = n;
  st.Flow.Blocks.push_back(OpenBlock{BlockKind::kFor, n});

  CodeSink sink = CodeSink::Writing(st);
  const std::string& v = r.ControlText;
  if (WordOperand(st, 4).OperandText() != v) {
    switch (path) {
      case Path::kWord: AssignWordStart(st, sink, v); break;
      case Path::kByte: AssignByteStart(st, sink, v); break;
      case Path::kElement: AssignElementStart(st, sink, r.Var); break;
    }
  }
  if (path == Path::kElement) RestoreBank(st, sink);
  sink.Line("__FOR" + r.LabelSuffix + ":");
  st.Flow.Unreachable = false;  // NEXT jumps back here
  st.Flow.ForStack.push_back(std::move(r));
  return true;
}

// NEXT [v]
bool CompileNextStatement(CompilerState& st) {
  int index = -1;  // into ForStack
  if (st.ParamCount <= 1) {
    if (st.Flow.ForStack.empty()) {
      ReportError(st, Err::kNextWithoutFor, 0);
      return false;
    }
    index = st.ForDepth() - 1;
  } else {
    const Operand& w = WordOperand(st, 2);
    const std::uint8_t kind = OperandKind(w);
    bool matched = false;
    if (kind == kWordVar || kind == kByteVar || kind == kArray) {
      for (int k = 0; k < st.ForDepth(); ++k) {
        if (st.Flow.ForStack[static_cast<std::size_t>(k)].Var.OperandText() == w.OperandText()) {
          index = k;
          matched = true;
          break;
        }
      }
    }
    if (!matched) {
      ReportError(st, Err::kNotForControlVariable, 2);
      return false;
    }
    if (st.ParamCount != 2) return false;  // more words: the line is not NEXT's
  }
  CodeSink sink = CodeSink::Writing(st);
  const ForRecord& r = st.Flow.ForStack[static_cast<std::size_t>(index)];
  EmitNextCode(st, sink, r);
  sink.Line("__NEXT" + r.LabelSuffix + ":");
  // The loop's own exit label leaves the stack, wherever it stands: when NEXT closes an outer
  // loop, the loops still open inside it keep theirs.
  const std::string exitLabel = Cut("__NEXT" + r.LabelSuffix, kMaxLabel);
  for (auto it = st.Flow.ExitLabels.rbegin(); it != st.Flow.ExitLabels.rend(); ++it) {
    if (it->Label == exitLabel) {
      st.Flow.ExitLabels.erase(std::next(it).base());
      break;
    }
  }
  for (auto it = st.Flow.Blocks.rbegin(); it != st.Flow.Blocks.rend(); ++it) {
    if (it->Kind == BlockKind::kFor && it->Label == r.Number) {
      st.Flow.Blocks.erase(std::next(it).base());
      break;
    }
  }
  st.Flow.ForStack.erase(st.Flow.ForStack.begin() + index);
  st.Flow.Unreachable = false;  // the exit label: the loop's end and EXIT reach it
  return true;
}

// --- NEXT: the loop's code ------------------------------------------------------------------

namespace {

struct LoopTexts {
  std::string v, e, t;
  std::string toFor;   // "@__FOR" + suffix
  std::string toNext;  // "@__NEXT" + suffix
};

LoopTexts TextsOf(const ForRecord& r) {
  return {r.Var.OperandText(), r.End.OperandText(), r.Step.OperandText(), "@__FOR" + r.LabelSuffix,
          "@__NEXT" + r.LabelSuffix};
}

// The fast shape; false when the loop needs the general one. E and S are taken at the control's
// width, unsigned, so an end of -1 on a byte is 255. A limit sum of exactly 255 (65535) goes to
// the general shape unless the end is the limit itself and the step 1.
bool EmitFastPath(CompilerState& st, CodeSink& sink, const ForRecord& r) {
  const LoopTexts x = TextsOf(r);
  const std::uint8_t kind = OperandKind(r.Var);
  const bool wide = kind == kWordVar || IsTwoByteElement(r.Var);
  const std::uint32_t mask = wide ? 0xFFFFu : 0xFFu;
  const std::uint32_t E = static_cast<std::uint32_t>(r.End.OperandAddress()) & mask;
  const std::uint32_t S = static_cast<std::uint32_t>(r.Step.OperandAddress()) & mask;
  const std::uint32_t lo = S & 0xFFu;
  const bool below = E + S < mask;
  const bool toLimit = E == mask && S == 1;
  if (!below && !toLimit) return false;

  if (kind == kWordVar) {
    const std::string& v = x.v;
    if (toLimit) {
      sink.Line("  INC " + v + "_LSB");
      sink.Line("  ADDB " + v + "_MSB,Z");
      sink.Line("  JNZ " + x.toFor);
      return true;
    }
    // After the ADDB, Z is set only when the high byte wrapped (a step with a low byte of 0 sets
    // no carry there): the 16-bit step carried and the loop is done.
    if (S == 1) {
      sink.Line("  INC " + v + "_LSB");
      sink.Line("  ADDB " + v + "_MSB,Z");
      sink.Line("  JZ " + x.toNext);
    } else {
      sink.Line("  ADD " + v + "_LSB,#" + x.t + " & 255");
      sink.Line("  ADDB " + v + "_MSB,C");
      if (lo != 0) sink.Line("  JZ " + x.toNext);
      if (S > 255) {
        sink.Line("  ADD " + v + "_MSB,#" + x.t + " >> 8");
        sink.Line("  JC " + x.toNext);
      }
    }
    sink.Line("  CJB " + v + "_MSB,#(" + x.e + " >> 8)," + x.toFor);
    sink.Line("  CJA " + v + "_MSB,#(" + x.e + " >> 8)," + x.toNext);
    sink.Line("  CJBE " + v + "_LSB,#(" + x.e + " & 255)," + x.toFor);
    return true;
  }
  if (kind == kByteVar) {
    if (toLimit) {
      sink.Line("  IJNZ " + x.v + "," + x.toFor);
      return true;
    }
    if (S == 1) {
      sink.Line("  INC " + x.v);
      sink.Line("  JZ " + x.toNext);
    } else {
      sink.Line("  ADD " + x.v + ",#" + x.t);
      sink.Line("  JC " + x.toNext);
    }
    sink.Line("  CJBE " + x.v + ",#" + x.e + "," + x.toFor);
    return true;
  }
  if (IsOneByteElement(r.Var)) {
    FsrSetUp(st, sink, r.Var);
    if (toLimit) {
      // The carry of the step survives every form of the bank restore; Z does not (CLR FSR).
      sink.Line("  ADD IND,#1");
      RestoreBank(st, sink);
      sink.Line("  JNC " + x.toFor);
      return true;
    }
    sink.Line(S == 1 ? std::string("  INC IND") : "  ADD IND,#" + x.t);
    sink.Line("  MOV __PARAM1,IND");
    RestoreBank(st, sink);
    if (S == 1) {
      sink.Line("  TEST __PARAM1");
      sink.Line("  JZ " + x.toNext);
    } else {
      sink.Line("  JC " + x.toNext);
    }
    sink.Line("  CJBE __PARAM1,#" + x.e + "," + x.toFor);
    return true;
  }
  // A 16-bit value held in the array.
  FsrSetUp(st, sink, r.Var);
  if (toLimit) {
    sink.Line("  ADD IND,#1");
    StepToHighByte(sink, r.Var);
    sink.Line("  ADDB IND,C");
    // Z tells whether the 16-bit step wrapped (INC FSR cleared it when no carry came); it is
    // moved into C, which the bank restore keeps.
    sink.Line("  SZ");
    sink.Line("  CLC");
    RestoreBank(st, sink);
    sink.Line("  JNC " + x.toFor);
    return true;
  }
  sink.Line("  ADD IND,#" + x.t + " & 255");
  sink.Line("  MOV __PARAM1,IND");
  StepToHighByte(sink, r.Var);
  sink.Line("  ADDB IND,C");
  if (lo != 0) {
    // C := the high byte wrapped on the low byte's carry.
    sink.Line("  SZ");
    sink.Line("  CLC");
  }
  if (S > 255) {
    // After a wrap the high byte's addition cannot carry again: it is jumped over, keeping C.
    if (lo != 0) sink.Line("  JC @$+5");
    sink.Line("  ADD IND,#" + x.t + " >> 8");
  }
  sink.Line("  MOV __PARAM2,IND");
  RestoreBank(st, sink);
  sink.Line("  JC " + x.toNext);
  sink.Line("  CJB __PARAM2,#(" + x.e + " >> 8)," + x.toFor);
  sink.Line("  CJA __PARAM2,#(" + x.e + " >> 8)," + x.toNext);
  sink.Line("  CJBE __PARAM1,#(" + x.e + " & 255)," + x.toFor);
  return true;
}

// --- General shape: the exit test ---

// The end's operands: EH/EL for a 16-bit end, EB for a one-byte end; the end's loads are written.
struct EndBytes {
  bool wide = false;
  std::string high, low, byte;
};

EndBytes LoadEnd(CompilerState& st, CodeSink& sink, const ForRecord& r, bool twoByteControl, int firstFree) {
  EndBytes b;
  const Operand& end = r.End;
  const std::string& e = end.OperandText();
  switch (OperandKind(end)) {
    case kWordVar:
      b.wide = true;
      b.high = e + "_MSB";
      b.low = e + "_LSB";
      break;
    case kByteVar:
      b.byte = e;
      break;
    case kArray:
      if (twoByteControl && end.OperandElementCount() != 1) {
        WordLoadInto(st, sink, end, firstFree);
        b.wide = true;
        b.high = "__PARAM" + IntText(firstFree + 1);
        b.low = "__PARAM" + IntText(firstFree);
      } else {
        LoadInto(st, sink, end, firstFree);
        b.byte = "__PARAM" + IntText(firstFree);
      }
      break;
    default:  // a constant
      if (twoByteControl) {
        b.wide = true;
        b.high = "#(" + e + " >> 8)";
        b.low = "#(" + e + " & 255)";
      } else {
        b.byte = "#" + e;
      }
      break;
  }
  return b;
}

void EmitTwoByteExitTest(CodeSink& sink, const ForRecord& r, const EndBytes& b, const std::string& hi,
                         const std::string& lo, const std::string& toNext) {
  if (b.wide) {
    if (r.StepUp) {
      sink.Line("  CJA " + hi + "," + b.high + "," + toNext);
      sink.Line("  CJB " + hi + "," + b.high + ",@$+10");
      sink.Line("  CJAE " + lo + "," + b.low + "," + toNext);
    } else {
      sink.Line("  CJB " + hi + "," + b.high + "," + toNext);
      sink.Line("  CJA " + hi + "," + b.high + ",@$+10");
      sink.Line("  CJBE " + lo + "," + b.low + "," + toNext);
    }
    return;
  }
  if (r.StepUp) {
    sink.Line("  CJA " + hi + ",#0," + toNext);
    sink.Line("  CJAE " + lo + "," + b.byte + "," + toNext);
  } else {
    // A high byte above 0 lies above every one-byte end: the low-byte test is skipped.
    sink.Line("  CJA " + hi + ",#0,@$+10");
    sink.Line("  CJBE " + lo + "," + b.byte + "," + toNext);
  }
}

void EmitOneByteExitTest(CodeSink& sink, const ForRecord& r, const std::string& c, const EndBytes& b,
                         const std::string& toNext) {
  if (r.StepUp) {
    sink.Line("  CJAE " + c + "," + b.byte + "," + toNext);
    return;
  }
  // Counting down by 1 to a constant 0 needs no test: the borrow of the step ends the loop. (At
  // an end of 1 the test stays: from a start of 0 the step alone would wrap to 255.)
  const bool byOne = OperandKind(r.Step) == kConstant && IsValueKnown(r.Step) && (r.Step.OperandAddress() & 0xFF) == 1;
  const bool toZero = OperandKind(r.End) == kConstant && IsValueKnown(r.End) && (r.End.OperandAddress() & 0xFF) == 0;
  if (byOne && toZero) return;
  sink.Line("  CJBE " + c + "," + b.byte + "," + toNext);
}

// --- General shape: the update ---

void EmitWordUpdate(CompilerState& st, CodeSink& sink, const ForRecord& r, const LoopTexts& x) {
  const std::string& v = x.v;
  const Operand& step = r.Step;
  const std::string& t = x.t;
  switch (OperandKind(step)) {
    case kWordVar:
      if (r.StepUp) {
        sink.Line("  ADD " + v + "_LSB," + t + "_LSB");
        sink.Line("  ADDB " + v + "_MSB,C");
        // Without a carry from the low byte, Z is the low byte's: it must not end the loop.
        sink.Line("  SC");
        sink.Line("  CLZ");
        sink.Line("  JZ @$+8");
        sink.Line("  ADD " + v + "_MSB," + t + "_MSB");
        sink.Line("  JNC " + x.toFor);
      } else {
        // The low byte's borrow (W = 1) and the step's high byte are taken from the high byte one
        // after the other, so neither borrow is lost.
        sink.Line("  SUB " + v + "_LSB," + t + "_LSB");
        sink.Line("  MOV W,#0");
        sink.Line("  SC");
        sink.Line("  MOV W,#1");
        sink.Line("  SUB " + v + "_MSB,W");
        sink.Line("  JNC @$+8");
        sink.Line("  SUB " + v + "_MSB," + t + "_MSB");
        sink.Line("  JC " + x.toFor);
      }
      return;
    case kByteVar:
    case kArray: {
      std::string b = t;
      if (OperandKind(step) == kArray) {
        LoadInto(st, sink, step, 1);
        b = "__PARAM1";
      }
      if (r.StepUp) {
        sink.Line("  ADD " + v + "_LSB," + b);
        sink.Line("  ADDB " + v + "_MSB,C");
        sink.Line("  JNZ " + x.toFor);
      } else {
        sink.Line("  SUB " + v + "_LSB," + b);
        sink.Line("  JC " + x.toFor);
        sink.Line("  SUB " + v + "_MSB,#1");
        sink.Line("  JC " + x.toFor);
      }
      return;
    }
    default: {  // a constant
      const std::uint32_t S = static_cast<std::uint32_t>(step.OperandAddress()) & 0xFFFFu;
      if (r.StepUp && !IsValueKnown(step)) {
        // A step only the assembler knows: the form that is sound for every step.
        sink.Line("  ADD " + v + "_LSB,#" + t + " & 255");
        sink.Line("  ADDB " + v + "_MSB,C");
        sink.Line("  SC");
        sink.Line("  CLZ");
        sink.Line("  JZ @$+8");
        sink.Line("  ADD " + v + "_MSB,#" + t + " >> 8");
        sink.Line("  JNC " + x.toFor);
      } else if (!r.StepUp) {
        sink.Line("  SUB " + v + "_LSB,#" + t + " & 255");
        sink.Line("  MOV W,#0");
        sink.Line("  SC");
        sink.Line("  MOV W,#1");
        sink.Line("  SUB " + v + "_MSB,W");
        sink.Line("  JNC @$+8");
        sink.Line("  SUB " + v + "_MSB,#" + t + " >> 8");
        sink.Line("  JC " + x.toFor);
      } else if (S == 1) {
        sink.Line("  INC " + v + "_LSB");
        sink.Line("  ADDB " + v + "_MSB,Z");
        sink.Line("  JNZ " + x.toFor);
      } else if (S < 256) {
        sink.Line("  ADD " + v + "_LSB,#" + t + " & 255");
        sink.Line("  ADDB " + v + "_MSB,C");
        sink.Line("  JNZ " + x.toFor);
      } else {
        sink.Line("  ADD " + v + "_LSB,#" + t + " & 255");
        sink.Line("  ADDB " + v + "_MSB,C");
        // A step with a low byte of 0 never carries there; Z would be the low byte's.
        if ((S & 0xFFu) != 0) sink.Line("  JZ @$+8");
        sink.Line("  ADD " + v + "_MSB,#" + t + " >> 8");
        sink.Line("  JNC " + x.toFor);
      }
      return;
    }
  }
}

void EmitByteUpdate(CompilerState& st, CodeSink& sink, const ForRecord& r, const LoopTexts& x) {
  const Operand& step = r.Step;
  const std::string& v = x.v;
  if (OperandKind(step) != kConstant) {
    std::string b = x.t;
    if (OperandKind(step) == kArray) {
      LoadInto(st, sink, step, 1);
      b = "__PARAM1";
    }
    sink.Line((r.StepUp ? "  ADD " : "  SUB ") + v + "," + b);
    sink.Line((r.StepUp ? "  JNC " : "  JC ") + x.toFor);
    return;
  }
  const bool byOne = IsValueKnown(step) && (step.OperandAddress() & 0xFF) == 1;
  if (r.StepUp && byOne) {
    sink.Line("  INC " + v);
    sink.Line("  JNZ " + x.toFor);
  } else if (!r.StepUp && byOne && OperandKind(r.End) == kConstant && IsValueKnown(r.End) &&
             (r.End.OperandAddress() & 0xFF) == 1) {
    // The exit test has left at 1 or below, so the decrement never reaches 0 here.
    sink.Line("  DJNZ " + v + "," + x.toFor);
  } else if (r.StepUp) {
    sink.Line("  ADD " + v + ",#" + x.t);
    sink.Line("  JNC " + x.toFor);
  } else {
    sink.Line("  SUB " + v + ",#" + x.t);
    sink.Line("  JC " + x.toFor);
  }
}

void EmitOneByteElementUpdate(CompilerState& st, CodeSink& sink, const ForRecord& r, const LoopTexts& x) {
  const Operand& step = r.Step;
  std::string operand = "__PARAM1";
  switch (OperandKind(step)) {
    case kByteVar: sink.Line("  MOV __PARAM1," + x.t); break;
    case kArray: LoadInto(st, sink, step, 1); break;
    default: operand = "#" + x.t; break;
  }
  EmitElementStore(st, sink, r.Var, 0, false, false);
  sink.Line((r.StepUp ? "  ADD IND," : "  SUB IND,") + operand);
  RestoreBank(st, sink);
  sink.Line((r.StepUp ? "  JNC " : "  JC ") + x.toFor);
}

void EmitTwoByteElementUpdate(CompilerState& st, CodeSink& sink, const ForRecord& r, const LoopTexts& x) {
  const Operand& step = r.Step;
  const std::string& t = x.t;
  switch (OperandKind(step)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + t + "_LSB");
      sink.Line("  MOV __PARAM2," + t + "_MSB");
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM1," + t);
      sink.Line("  CLR __PARAM2");
      break;
    case kArray:
      FsrSetUp(st, sink, step);
      sink.Line("  MOV __PARAM1,IND");
      if (step.OperandElementCount() >= 2) {
        StepToHighByte(sink, step);
        sink.Line("  MOV __PARAM2,IND");
      } else {
        sink.Line("  CLR __PARAM2");
      }
      break;
    default:
      sink.Line("  MOV __PARAM1,#(" + t + " & 255)");
      sink.Line("  MOV __PARAM2,#(" + t + " >> 8)");
      break;
  }
  FsrSetUp(st, sink, r.Var);
  // The computed jump passes the high byte's step, the first bank restore and the jump back,
  // onto the second restore on the way out.
  CodeSink restoreSize = CodeSink::Counting();
  RestoreBank(st, restoreSize);
  const std::string over = "@$+" + IntText(restoreSize.Words() + 8);
  if (r.StepUp) {
    sink.Line("  ADD IND,__PARAM1");
    StepToHighByte(sink, r.Var);
    sink.Line("  ADDB IND,C");
    sink.Line("  JZ " + over);
    sink.Line("  ADD IND,__PARAM2");
    RestoreBank(st, sink);
    sink.Line("  JNC " + x.toFor);
  } else {
    sink.Line("  SUB IND,__PARAM1");
    StepToHighByte(sink, r.Var);
    sink.Line("  MOV W,#0");
    sink.Line("  SC ");
    sink.Line("  MOV W,#1");
    sink.Line("  SUB IND,W");
    sink.Line("  JNC " + over);
    sink.Line("  SUB IND,__PARAM2");
    RestoreBank(st, sink);
    sink.Line("  JC " + x.toFor);
  }
  RestoreBank(st, sink);
}

void EmitGeneralPath(CompilerState& st, CodeSink& sink, const ForRecord& r) {
  const LoopTexts x = TextsOf(r);
  const std::uint8_t kind = OperandKind(r.Var);
  if (kind == kWordVar) {
    const EndBytes b = LoadEnd(st, sink, r, true, 1);
    EmitTwoByteExitTest(sink, r, b, x.v + "_MSB", x.v + "_LSB", x.toNext);
    EmitWordUpdate(st, sink, r, x);
  } else if (kind == kByteVar) {
    const EndBytes b = LoadEnd(st, sink, r, false, 1);
    EmitOneByteExitTest(sink, r, x.v, b, x.toNext);
    EmitByteUpdate(st, sink, r, x);
  } else if (IsOneByteElement(r.Var)) {
    LoadInto(st, sink, r.Var, 1);
    const EndBytes b = LoadEnd(st, sink, r, false, 2);
    EmitOneByteExitTest(sink, r, "__PARAM1", b, x.toNext);
    EmitOneByteElementUpdate(st, sink, r, x);
  } else {
    WordLoadInto(st, sink, r.Var, 1);
    const EndBytes b = LoadEnd(st, sink, r, true, 3);
    EmitTwoByteExitTest(sink, r, b, "__PARAM2", "__PARAM1", x.toNext);
    EmitTwoByteElementUpdate(st, sink, r, x);
  }
}

}  // namespace

int EmitNextCode(CompilerState& st, CodeSink& sink, const ForRecord& r) {
  const int start = sink.Words();
  // The fast shape needs the values of the end and the step.
  const bool constant = OperandKind(r.End) == kConstant && OperandKind(r.Step) == kConstant && IsValueKnown(r.End) &&
                        IsValueKnown(r.Step);
  if (!(r.StepUp && constant && EmitFastPath(st, sink, r))) EmitGeneralPath(st, sink, r);
  return sink.Words() - start;
}

}  // namespace vortel
