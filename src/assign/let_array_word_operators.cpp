// The additive, logical, shift and limit operators on a 16-bit value held in an array. The
// dispatcher has copied a into x, so each handler combines b into x in place, low byte first,
// through FSR and IND; the dispatcher restores the bank afterwards.
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let_array_word_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel::array_word {

namespace {

// b as the operator's lines read it, after its load.
struct Loaded {
  enum class Shape { kWord, kByte, kBit, kConstant, kInvalid };
  Shape shape = Shape::kInvalid;
  std::string lo = "__PARAM1";
  std::string hi = "__PARAM2";
  std::string bit;  // "__PARAM1.3"
  bool invert = false;
};

// Loads b for the operator `op` ("+" takes a byte variable through FSR and widens a one-byte
// element to 16 bits).
Loaded LoadSecond(CompilerState& st, CodeSink& sink, LetOperator op) {
  const Second s = ReadSecond(st);
  const std::string& prefix = WordPrefix(st, 6);
  const bool plus = op == LetOperator::kAdd;
  Loaded l;
  switch (s.form) {
    case Second::Form::kWordVar:
      LoadWordVarToParams(st, sink, 6, 1);
      l.shape = Loaded::Shape::kWord;
      break;
    case Second::Form::kWordRegs:
      l.shape = Loaded::Shape::kWord;
      l.lo = s.lo;
      l.hi = s.hi;
      break;
    case Second::Form::kByteVar:
      if (plus) {
        LoadElementByte(st, sink, 6, 1, false, true);
      } else {
        LoadByteVarToParam(st, sink, 6, 1);
      }
      l.shape = Loaded::Shape::kByte;
      break;
    case Second::Form::kByteReg:
      l.shape = Loaded::Shape::kByte;
      l.lo = s.lo;
      break;
    case Second::Form::kArrayWord:
      LoadElementWord(st, sink, 6, 1, false, true);
      l.shape = Loaded::Shape::kWord;
      break;
    case Second::Form::kArrayByte:
      // "-" negates the element to 16 bits; "~" complements its byte.
      if (prefix == "-" || (plus && prefix.empty())) {
        LoadElementWord(st, sink, 6, 1, false, true);
        l.shape = Loaded::Shape::kWord;
      } else {
        LoadElementByte(st, sink, 6, 1, false, true);
        l.shape = Loaded::Shape::kByte;
      }
      break;
    case Second::Form::kBitVar:
      sink.Line("  MOV __PARAM1," + s.reg);
      l.shape = Loaded::Shape::kBit;
      l.bit = "__PARAM1." + s.bit;
      l.invert = s.invert;
      break;
    case Second::Form::kBitReg:
      l.shape = Loaded::Shape::kBit;
      l.bit = s.reg + "." + s.bit;
      l.invert = s.invert;
      break;
    case Second::Form::kArrayBit:
      EmitElementByteLoad(st, sink, *s.op, "", 1, false, true);
      l.shape = Loaded::Shape::kBit;
      l.bit = "__PARAM1." + s.bit;
      l.invert = s.invert;
      break;
    case Second::Form::kConstant:
      l.shape = Loaded::Shape::kConstant;
      break;
    case Second::Form::kOther:
      sink.Report(Err::kInvalidParameter, 6);
      break;
  }
  return l;
}

// W := the bit as 0 or 1 (MOV W,#k changes no flag).
void BitIntoW(CodeSink& sink, const Loaded& l) {
  sink.Line("  MOV W,#1");
  sink.Line((l.invert ? "  SNB " : "  SB ") + l.bit);
  sink.Line("  MOV W,#0");
}

bool KnownByte(const Operand& c) {
  return !IsAssemblerExpression(c) && c.OperandValue() >= 0 && c.OperandValue() < 256;
}

// The operators whose lines differ only in their mnemonic.
struct Logic {
  const char* mnemonic;  // AND, OR, XOR
  LetOperator op;
};

bool CompileLogic(CompilerState& st, CodeSink& sink, const Logic& g) {
  const Loaded l = LoadSecond(st, sink, g.op);
  if (l.shape == Loaded::Shape::kInvalid) return false;
  const std::string m = g.mnemonic;
  const std::string& b = WordOperand(st, 6).OperandText();
  FsrToX(st, sink);
  switch (l.shape) {
    case Loaded::Shape::kWord:
      sink.Line("  " + m + " IND," + l.lo);
      StepUp(st, sink);
      sink.Line("  " + m + " IND," + l.hi);
      break;
    case Loaded::Shape::kByte:
      sink.Line("  " + m + " IND," + l.lo);
      if (g.op == LetOperator::kAnd) {
        StepUp(st, sink);
        sink.Line("  CLR IND");
      }
      break;
    case Loaded::Shape::kBit:
      // x AND the bit keeps bit 0 of x when the bit is set; OR and XOR change only bit 0.
      BitIntoW(sink, l);
      sink.Line("  " + m + " IND,W");
      if (g.op == LetOperator::kAnd) {
        StepUp(st, sink);
        sink.Line("  CLR IND");
      }
      break;
    case Loaded::Shape::kConstant:
      sink.Line("  " + m + " IND,#" + b + " & 255");
      StepUp(st, sink);
      sink.Line("  " + m + " IND,#" + b + " >> 8");
      break;
    case Loaded::Shape::kInvalid:
      break;
  }
  return true;
}

}  // namespace

bool CompileArrayWordAdd(CompilerState& st, CodeSink& sink) {
  const Loaded l = LoadSecond(st, sink, LetOperator::kAdd);
  if (l.shape == Loaded::Shape::kInvalid) return false;
  const Operand& bo = WordOperand(st, 6);
  const std::string& b = bo.OperandText();
  FsrToX(st, sink);
  switch (l.shape) {
    case Loaded::Shape::kWord:
      sink.Line("  ADD IND," + l.lo);
      StepUp(st, sink);
      sink.Line("  ADDB IND,C");
      sink.Line("  ADD IND," + l.hi);
      break;
    case Loaded::Shape::kByte:
      sink.Line("  ADD IND," + l.lo);
      StepUp(st, sink);
      sink.Line("  ADDB IND,C");
      break;
    case Loaded::Shape::kBit:
      BitIntoW(sink, l);
      sink.Line("  ADD IND,W");
      StepUp(st, sink);
      sink.Line("  ADDB IND,C");
      break;
    case Loaded::Shape::kConstant:
      // Only a value of 0 to 255 has a high byte of 0 to add nothing to.
      if (KnownByte(bo)) {
        sink.Line("  ADD IND,#" + b);
        StepUp(st, sink);
        sink.Line("  ADDB IND,C");
      } else {
        sink.Line("  ADD IND,#" + b + " & 255");
        StepUp(st, sink);
        sink.Line("  ADDB IND,C");
        sink.Line("  ADD IND,#" + b + " >> 8");
      }
      break;
    case Loaded::Shape::kInvalid:
      break;
  }
  return true;
}

bool CompileArrayWordSubtract(CompilerState& st, CodeSink& sink) {
  const Loaded l = LoadSecond(st, sink, LetOperator::kSubtract);
  if (l.shape == Loaded::Shape::kInvalid) return false;
  const std::string& b = WordOperand(st, 6).OperandText();
  FsrToX(st, sink);
  switch (l.shape) {
    case Loaded::Shape::kWord:
      sink.Line("  SUB IND," + l.lo);
      StepUp(st, sink);
      sink.Line("  SUBB IND,/C");
      sink.Line("  SUB IND," + l.hi);
      break;
    case Loaded::Shape::kByte:
      sink.Line("  SUB IND," + l.lo);
      StepUp(st, sink);
      sink.Line("  SUBB IND,/C");
      break;
    case Loaded::Shape::kBit:
      BitIntoW(sink, l);
      sink.Line("  SUB IND,W");
      StepUp(st, sink);
      sink.Line("  SUBB IND,/C");
      break;
    case Loaded::Shape::kConstant:
      sink.Line("  SUB IND,#" + b + " & 255");
      StepUp(st, sink);
      sink.Line("  SUBB IND,/C");
      sink.Line("  SUB IND,#" + b + " >> 8");
      break;
    case Loaded::Shape::kInvalid:
      break;
  }
  return true;
}

bool CompileArrayWordAnd(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, {"AND", LetOperator::kAnd}); }
bool CompileArrayWordOr(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, {"OR", LetOperator::kOr}); }
bool CompileArrayWordXor(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, {"XOR", LetOperator::kXor}); }

bool CompileArrayWordAndNot(CompilerState& st, CodeSink& sink) {
  const Loaded l = LoadSecond(st, sink, LetOperator::kAndNot);
  if (l.shape == Loaded::Shape::kInvalid) return false;
  const std::string& b = WordOperand(st, 6).OperandText();
  FsrToX(st, sink);
  switch (l.shape) {
    case Loaded::Shape::kWord:
      sink.Line("  MOV W,/" + l.lo);
      sink.Line("  AND IND,W");
      StepUp(st, sink);
      sink.Line("  MOV W,/" + l.hi);
      sink.Line("  AND IND,W");
      break;
    case Loaded::Shape::kByte:
      sink.Line("  MOV W,/" + l.lo);
      sink.Line("  AND IND,W");
      break;
    case Loaded::Shape::kBit:
      sink.Line("  MOV W,#255");
      sink.Line((l.invert ? "  SB " : "  SNB ") + l.bit);
      sink.Line("  MOV W,#254");
      sink.Line("  AND IND,W");
      break;
    case Loaded::Shape::kConstant:
      sink.Line("  AND IND,#~(" + b + " & 255)");
      StepUp(st, sink);
      sink.Line("  AND IND,#~(" + b + " >> 8)");
      break;
    case Loaded::Shape::kInvalid:
      break;
  }
  return true;
}

// --- Shifts -----------------------------------------------------------------------------------

namespace {

// One step of a shift; FSR is at x's low byte before and after (also = false: SHL leaves it at
// the high byte).
int ShiftStep(CompilerState& st, CodeSink& sink, bool left, bool backToLow = true) {
  const int start = sink.Words();
  sink.Line("  CLC");
  if (left) {
    sink.Line("  RL IND");
    StepUp(st, sink);
    sink.Line("  RL IND");
    if (backToLow) StepDown(st, sink);
  } else {
    StepUp(st, sink);
    sink.Line("  RR IND");
    StepDown(st, sink);
    sink.Line("  RR IND");
  }
  return sink.Words() - start;
}

// The step, then back to it while __PARAM1 counts down.
int ShiftLoop(CompilerState& st, CodeSink& sink, bool left) {
  const int start = sink.Words();
  const int step = ShiftStep(st, sink, left);
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(step));
  return sink.Words() - start;
}

bool CompileShift(CompilerState& st, CodeSink& sink, bool left) {
  const Second s = ReadSecond(st);
  const Operand& b = WordOperand(st, 6);
  if (s.form == Second::Form::kConstant && !IsAssemblerExpression(b)) {
    std::int32_t n = b.OperandAddress();
    if (n < 0 || n > 16) n = 16;  // every bit shifted out
    FsrToX(st, sink);
    if (n >= 8) {
      if (left) {
        sink.Line("  MOV W,IND");
        StepUp(st, sink);
        sink.Line("  MOV IND,W");
        StepDown(st, sink);
        sink.Line("  CLR IND");
      } else {
        StepUp(st, sink);
        sink.Line("  MOV W,IND");
        sink.Line("  CLR IND");
        StepDown(st, sink);
        sink.Line("  MOV IND,W");
      }
      n -= 8;
    }
    if (n == 1) {
      ShiftStep(st, sink, left, !left);
    } else if (n > 1) {
      sink.Line("  MOV __PARAM1,#" + IntText(n));
      ShiftLoop(st, sink, left);
    }
    return true;
  }
  switch (s.form) {
    case Second::Form::kWordVar:
      sink.Line("  MOV __PARAM1," + b.OperandText() + "_LSB");
      break;
    case Second::Form::kByteVar:
      sink.Line("  MOV __PARAM1," + b.OperandText());
      break;
    case Second::Form::kWordRegs:
    case Second::Form::kByteReg:
      sink.Line("  MOV __PARAM1," + s.lo);
      break;
    case Second::Form::kArrayWord:
    case Second::Form::kArrayByte:
      LoadElementByte(st, sink, 6, 1, false, true);
      sink.Line("  TEST __PARAM1");
      break;
    case Second::Form::kConstant:
      // Only the assembler knows the count.
      sink.Line("  MOV __PARAM1,#" + b.OperandText() + " & 255");
      sink.Line("  TEST __PARAM1");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 6);
      return false;
  }
  // A zero count jumps over the set-up and the whole loop.
  CodeSink count = CodeSink::Counting();
  const int skipped = FsrToX(st, count) + ShiftLoop(st, count, left);
  sink.Line("  JZ @$+" + IntText(3 + skipped));
  FsrToX(st, sink);
  ShiftLoop(st, sink, left);
  return true;
}

// --- MIN and MAX ------------------------------------------------------------------------------

// x := b unless x already is at least b (MIN) or at most b (MAX), as unsigned 16-bit values.
// lo/hi are b's bytes as literals ("#...") or registers.
void LimitWord(CompilerState& st, CodeSink& sink, bool min, const std::string& lo, const std::string& hi) {
  const std::string above = min ? "CJA" : "CJB";
  const std::string atLeast = min ? "CJAE" : "CJBE";
  // Sized first: the tail from the high byte's store to the end, and from the low compare on.
  CodeSink c = CodeSink::Counting();
  const int storeHigh = c.Line("  MOV IND," + hi);
  const int storeTail = StepDown(st, c) + c.Line("  MOV IND," + lo);
  const int lowCompare = 5;
  const int stepDown = StepDown(st, c);
  const int stepUp = StepUp(st, c);
  FsrToX(st, sink);
  StepUp(st, sink);
  const int toStoreHigh = 5 + stepDown + lowCompare + stepUp;
  const int toEnd = 5 + toStoreHigh + storeHigh + storeTail;
  sink.Line("  " + above + " IND," + hi + ",@$+" + IntText(toEnd));
  sink.Line("  CJNE IND," + hi + ",@$+" + IntText(toStoreHigh));
  StepDown(st, sink);
  sink.Line("  " + atLeast + " IND," + lo + ",@$+" + IntText(lowCompare + stepUp + storeHigh + storeTail));
  StepUp(st, sink);
  sink.Line("  MOV IND," + hi);
  StepDown(st, sink);
  sink.Line("  MOV IND," + lo);
}

bool CompileLimit(CompilerState& st, CodeSink& sink, bool min) {
  const Second s = ReadSecond(st);
  const Operand& b = WordOperand(st, 6);
  const std::string& t = b.OperandText();
  switch (s.form) {
    case Second::Form::kWordVar:
      LoadWordVarToParams(st, sink, 6, 1);
      LimitWord(st, sink, min, "__PARAM1", "__PARAM2");
      break;
    case Second::Form::kWordRegs:
      LimitWord(st, sink, min, s.lo, s.hi);
      break;
    case Second::Form::kArrayWord:
      LoadElementWord(st, sink, 6, 1, false, true);
      LimitWord(st, sink, min, "__PARAM1", "__PARAM2");
      break;
    case Second::Form::kConstant:
      LimitWord(st, sink, min, "#(" + t + " & 255)", "#(" + t + " >> 8)");
      break;
    case Second::Form::kByteVar:
    case Second::Form::kByteReg:
    case Second::Form::kArrayByte: {
      std::string r = "__PARAM1";
      if (s.form == Second::Form::kByteVar) {
        LoadByteVarToParam(st, sink, 6, 1);
      } else if (s.form == Second::Form::kArrayByte) {
        LoadElementByte(st, sink, 6, 1, false, true);
      } else {
        r = s.lo;
      }
      FsrToX(st, sink);
      CodeSink c = CodeSink::Counting();
      const int up = StepUp(st, c);
      const int down = StepDown(st, c);
      const int store = c.Line("  CLR IND") + down + c.Line("  MOV IND," + r);
      if (min) {
        // x of 256 or more is above any byte; else its low byte decides.
        StepUp(st, sink);
        sink.Line("  CJA IND,#0,@$+" + IntText(5 + down + 5 + 2 + up + 1));
        StepDown(st, sink);
        sink.Line("  CJAE IND," + r + ",@$+" + IntText(5 + 2 + up + 1));
        sink.Line("  MOV IND," + r);
        StepUp(st, sink);
        sink.Line("  CLR IND");
      } else {
        // x of 256 or more is above any byte and receives it; else when its low byte is above.
        StepUp(st, sink);
        sink.Line("  CJNE IND,#0,@$+" + IntText(5 + down + 5 + up));
        StepDown(st, sink);
        sink.Line("  CJBE IND," + r + ",@$+" + IntText(5 + up + store));
        StepUp(st, sink);
        sink.Line("  CLR IND");
        StepDown(st, sink);
        sink.Line("  MOV IND," + r);
      }
      break;
    }
    default:
      sink.Report(Err::kInvalidParameter, 6);
      return false;
  }
  return true;
}

}  // namespace

bool CompileArrayWordShiftLeft(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, true); }
bool CompileArrayWordShiftRight(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, false); }
bool CompileArrayWordMin(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, true); }
bool CompileArrayWordMax(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, false); }

}  // namespace vortel::array_word
