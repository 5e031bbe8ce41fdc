// The word group's additive, logical, shift and limit operators. The dispatcher has copied a
// into x, so each handler works on x in place with the second operand b (see ReadSecond).
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let_word_parts.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"

namespace vortel::word_group {

namespace {

// b's 16-bit value into __PARAM1/__PARAM2, its loader applying its prefix.
void ElementWord(CompilerState& st, CodeSink& sink) { LoadElementWord(st, sink, 6, 1, false, true); }

// b's byte into __PARAM1; for a bit reached through FSR the byte that holds it, unchanged.
void ElementByte(CompilerState& st, CodeSink& sink, const Second& b) {
  if (b.kind == kArrayBit) {
    EmitElementByteLoad(st, sink, *b.op, "", 1, false, true);
  } else {
    LoadElementByte(st, sink, 6, 1, false, true);
  }
}

// The bit a bit row tests: b itself, or bit n of __PARAM1 after ElementByte.
std::string BitOf(const Second& b) { return b.kind == kArrayBit ? "__PARAM1." + b.op->OperandBitText() : b.text; }

// The prefix of a bit operand: "" or "~"; any other is error 6 at word 6, and the row then
// leaves out its conditional line (returns false).
bool BitPrefixUsable(const CompilerState& st, CodeSink& sink, bool& complemented) {
  const std::string& prefix = WordPrefix(st, 6);
  complemented = prefix == "~";
  if (prefix.empty() || complemented) return true;
  sink.Report(Err::kInvalidUnaryOperator, 6);
  return false;
}

// Error 8 at word 6; the line is not taken.
bool Refuse(CodeSink& sink) {
  sink.Report(Err::kInvalidParameter, 6);
  return false;
}

// The high byte's share of a 16-bit addition or subtraction: x_MSB op= H + carry (or borrow),
// H being a register that may hold $FF (the ++ then wraps to 0 and sets Z).
void HighWithCarry(CodeSink& sink, const std::string& op, const std::string& x, const std::string& high,
                   bool add) {
  sink.Line("  MOV W," + high);
  sink.Line(add ? "  SNC" : "  SC");
  sink.Line("  MOV W,++" + high);
  sink.Line("  SZ");
  sink.Line("  " + op + " " + Msb(x) + ",W");
}

// x_MSB takes the carry of the low byte's 8-bit addition.
void CarryIntoHigh(CodeSink& sink, const std::string& x) {
  sink.Line("  CLR W");
  sink.Line("  SNC");
  sink.Line("  MOV W,#1");
  sink.Line("  ADD " + Msb(x) + ",W");
}

}  // namespace

// --- "+" --------------------------------------------------------------------------------------

bool CompileWordAdd(CompilerState& st, CodeSink& sink) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  switch (b.kind) {
    case kWordVar:
      sink.Line("  ADD " + Lsb(x) + "," + b.lsb);
      HighWithCarry(sink, "ADD", x, b.msb, true);
      break;
    case kByteVar:
      sink.Line("  ADD " + Lsb(x) + "," + b.text);
      CarryIntoHigh(sink, x);
      break;
    case kArray:
      // A prefixed element is loaded as 16 bits: -b is the 16-bit negative of the byte.
      if (b.op->OperandElementCount() == 1 && WordPrefix(st, 6).empty()) {
        ElementByte(st, sink, b);
        sink.Line("  ADD " + Lsb(x) + ",__PARAM1");
        CarryIntoHigh(sink, x);
      } else {
        ElementWord(st, sink);
        sink.Line("  ADD " + Lsb(x) + ",__PARAM1");
        HighWithCarry(sink, "ADD", x, "__PARAM2", true);
      }
      break;
    case kBitVar:
    case kArrayBit: {
      if (b.kind == kArrayBit) ElementByte(st, sink, b);
      bool complemented = false;
      // Z is cleared first: it tells whether the increment wrapped, and only the increment
      // (when the bit adds 1) may set it.
      sink.Line("  CLZ");
      if (BitPrefixUsable(st, sink, complemented)) {
        sink.Line("  ADDB " + Lsb(x) + "," + (complemented ? "/" : "") + BitOf(b));
      }
      sink.Line("  ADDB " + Msb(x) + ",Z");
      break;
    }
    case kConstant: {
      const ConstantValue v = ValueOf(*b.op);
      if (!v.known) {
        // Right for every value: the carry goes into the high byte before its own addition.
        sink.Line("  ADD " + Lsb(x) + ",#" + b.text + " & 255");
        sink.Line("  SNC");
        sink.Line("  INC " + Msb(x));
        sink.Line("  ADD " + Msb(x) + ",#" + b.text + " >> 8");
      } else if (v.c == 1 && v.exact) {
        sink.Line("  CLR W");
        sink.Line("  INC " + Lsb(x));
        sink.Line("  SNZ");
        sink.Line("  MOV W,#1");
        sink.Line("  ADD " + Msb(x) + ",W");
      } else if (v.exact && v.c >= 0 && v.c < 256) {
        sink.Line("  ADD " + Lsb(x) + ",#" + b.text);
        CarryIntoHigh(sink, x);
      } else {
        sink.Line("  ADD " + Lsb(x) + ",#" + b.text + " & 255");
        sink.Line("  MOV W,#" + b.text + " >> 8");
        if (v.high == 255) {
          // $FF plus the carry adds nothing: the carry skips the addition.
          sink.Line("  SC");
        } else {
          sink.Line("  SNC");
          sink.Line("  MOV W,#(" + b.text + " >> 8)+1");
        }
        sink.Line("  ADD " + Msb(x) + ",W");
      }
      break;
    }
    default:
      return Refuse(sink);
  }
  return true;
}

// --- "-" --------------------------------------------------------------------------------------

bool CompileWordSubtract(CompilerState& st, CodeSink& sink) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  switch (b.kind) {
    case kWordVar:
      sink.Line("  SUB " + Lsb(x) + "," + b.lsb);
      HighWithCarry(sink, "SUB", x, b.msb, false);
      break;
    case kByteVar:
      sink.Line("  SUB " + Lsb(x) + "," + b.text);
      sink.Line("  SUBB " + Msb(x) + ",/C");
      break;
    case kArray:
      ElementWord(st, sink);
      sink.Line("  SUB " + Lsb(x) + ",__PARAM1");
      HighWithCarry(sink, "SUB", x, "__PARAM2", false);
      break;
    case kBitVar:
    case kArrayBit: {
      if (b.kind == kArrayBit) ElementByte(st, sink, b);
      bool complemented = false;
      if (BitPrefixUsable(st, sink, complemented)) {
        sink.Line(std::string(complemented ? "  JB " : "  JNB ") + BitOf(b) + ",@$+7");
      }
      sink.Line("  TEST " + Lsb(x));
      sink.Line("  SUBB " + Msb(x) + ",Z");
      sink.Line("  DEC " + Lsb(x));
      break;
    }
    case kConstant: {
      if (KindOf(st, 4) == kConstant) break;  // the copy wrote the folded difference
      const ConstantValue v = ValueOf(*b.op);
      if (!v.known) {
        // Right for every value: the borrow comes off the high byte before its own subtraction.
        sink.Line("  SUB " + Lsb(x) + ",#" + b.text + " & 255");
        sink.Line("  SC");
        sink.Line("  DEC " + Msb(x));
        sink.Line("  SUB " + Msb(x) + ",#" + b.text + " >> 8");
        break;
      }
      sink.Line("  SUB " + Lsb(x) + ",#" + b.text + " & 255");
      sink.Line("  MOV W,#" + b.text + " >> 8");
      if (v.high == 255) {
        // $FF plus the borrow subtracts nothing: only a borrow skips the subtraction.
        sink.Line("  SNC");
      } else {
        sink.Line("  SC");
        sink.Line("  MOV W,#(" + b.text + " >> 8)+1");
      }
      sink.Line("  SUB " + Msb(x) + ",W");
      break;
    }
    default:
      return Refuse(sink);
  }
  return true;
}

// --- AND, OR, XOR -----------------------------------------------------------------------------

bool CompileWordAnd(CompilerState& st, CodeSink& sink) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  switch (b.kind) {
    case kWordVar:
      sink.Line("  AND " + Lsb(x) + "," + b.lsb);
      sink.Line("  AND " + Msb(x) + "," + b.msb);
      break;
    case kByteVar:
      sink.Line("  AND " + Lsb(x) + "," + b.text);
      sink.Line("  CLR " + Msb(x));
      break;
    case kArray:
      ElementWord(st, sink);
      sink.Line("  AND " + Lsb(x) + ",__PARAM1");
      sink.Line("  AND " + Msb(x) + ",__PARAM2");
      break;
    case kBitVar:
    case kArrayBit: {
      // x AND b with b 0 or 1: bit 0 of x stays when b is set, everything else is cleared.
      if (b.kind == kArrayBit) ElementByte(st, sink, b);
      bool complemented = false;
      if (BitPrefixUsable(st, sink, complemented)) sink.Line((complemented ? "  SNB " : "  SB ") + BitOf(b));
      sink.Line("  CLR " + Lsb(x));
      sink.Line("  AND " + Lsb(x) + ",#1");
      sink.Line("  CLR " + Msb(x));
      break;
    }
    case kConstant:
      sink.Line("  AND " + Lsb(x) + ",#" + b.text + " & 255");
      sink.Line("  AND " + Msb(x) + ",#" + b.text + " >> 8");
      break;
    default:
      return Refuse(sink);
  }
  return true;
}

namespace {

// OR and XOR share their rows; a set bit b sets (OR) or flips (XOR) bit 0 of x.
bool OrOrXor(CompilerState& st, CodeSink& sink, const std::string& op, const std::string& skip,
            const std::string& bitLine) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  switch (b.kind) {
    case kWordVar:
      sink.Line("  " + op + " " + Lsb(x) + "," + b.lsb);
      sink.Line("  " + op + " " + Msb(x) + "," + b.msb);
      break;
    case kByteVar:
      sink.Line("  " + op + " " + Lsb(x) + "," + b.text);
      break;
    case kArray:
      ElementWord(st, sink);
      sink.Line("  " + op + " " + Lsb(x) + ",__PARAM1");
      sink.Line("  " + op + " " + Msb(x) + ",__PARAM2");
      break;
    case kBitVar:
    case kArrayBit: {
      if (b.kind == kArrayBit) ElementByte(st, sink, b);
      bool complemented = false;
      if (BitPrefixUsable(st, sink, complemented)) {
        sink.Line(std::string(complemented ? "  JB " : "  JNB ") + BitOf(b) + "," + skip);
      }
      sink.Line(bitLine);
      break;
    }
    case kConstant:
      sink.Line("  " + op + " " + Lsb(x) + ",#" + b.text + " & 255");
      sink.Line("  " + op + " " + Msb(x) + ",#" + b.text + " >> 8");
      break;
    default:
      return Refuse(sink);
  }
  return true;
}

}  // namespace

bool CompileWordOr(CompilerState& st, CodeSink& sink) {
  return OrOrXor(st, sink, "OR", "@$+4", "  SETB " + Lsb(Dest(st)) + ".0");
}

bool CompileWordXor(CompilerState& st, CodeSink& sink) {
  return OrOrXor(st, sink, "XOR", "@$+5", "  XOR " + Lsb(Dest(st)) + ",#1");
}

// --- "&~" (a AND NOT b) -----------------------------------------------------------------------

bool CompileWordAndNot(CompilerState& st, CodeSink& sink) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  const bool inPlace = UpperCaseText(WordText(st, 2)) == UpperCaseText(WordText(st, 4));
  bool refused = false;
  if (inPlace) {
    switch (b.kind) {
      case kWordVar:
        sink.Line("  MOV W,/" + b.lsb);
        sink.Line("  AND " + Lsb(x) + ",W");
        sink.Line("  MOV W,/" + b.msb);
        sink.Line("  AND " + Msb(x) + ",W");
        return true;
      case kByteVar:
        sink.Line("  MOV W,/" + b.text);
        sink.Line("  AND " + Lsb(x) + ",W");
        return true;
      case kArray:
        ElementWord(st, sink);
        sink.Line("  MOV W,/__PARAM1");
        sink.Line("  AND " + Lsb(x) + ",W");
        sink.Line("  MOV W,/__PARAM2");
        sink.Line("  AND " + Msb(x) + ",W");
        return true;
      case kConstant:
        sink.Line("  AND " + Lsb(x) + ",#~(" + b.text + " & 255)");
        sink.Line("  AND " + Msb(x) + ",#~(" + b.text + " >> 8)");
        return true;
      default:
        sink.Report(Err::kInvalidParameter, 6);
        refused = true;
        break;
    }
  }
  // NOT b into __PARAM1/__PARAM2, then AND with a, then into x.
  switch (b.kind) {
    case kWordVar:
      sink.Line("  MOV W,/" + b.lsb);
      sink.Line("  MOV __PARAM1,W");
      sink.Line("  MOV W,/" + b.msb);
      sink.Line("  MOV __PARAM2,W");
      break;
    case kByteVar:
      sink.Line("  MOV W,/" + b.text);
      sink.Line("  MOV __PARAM1,W");
      sink.Line("  MOV __PARAM2,#255");
      break;
    case kArray:
      ElementWord(st, sink);
      sink.Line("  NOT __PARAM1");
      sink.Line("  NOT __PARAM2");
      break;
    case kConstant:
      sink.Line("  MOV __PARAM1,#~(" + b.text + " & 255)");
      sink.Line("  MOV __PARAM2,#~(" + b.text + " >> 8)");
      break;
    default:
      if (!refused) sink.Report(Err::kInvalidParameter, 6);
      break;
  }
  const Operand& a = WordOperand(st, 4);
  switch (OperandKind(a)) {
    case kByteVar:
      sink.Line("  AND __PARAM1," + (FirstSavedFromW(st) ? std::string(kSavedFirstW) : a.OperandText()));
      sink.Line("  CLR __PARAM2");
      break;
    case kArray:
      LoadElementWord(st, sink, 4, 3, false, true);
      sink.Line("  AND __PARAM1,__PARAM3");
      sink.Line("  AND __PARAM2,__PARAM4");
      break;
    case kConstant:
      sink.Line("  AND __PARAM1,#(" + a.OperandText() + " & 255)");
      sink.Line("  AND __PARAM2,#(" + a.OperandText() + " >> 8)");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 4);
      break;
  }
  sink.Line("  MOV " + Lsb(x) + ",__PARAM1");
  sink.Line("  MOV " + Msb(x) + ",__PARAM2");
  return true;
}

// --- "<<", ">>" -------------------------------------------------------------------------------

namespace {

bool Shift(CompilerState& st, CodeSink& sink, bool left) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  const std::string s1 = left ? "  RL " + Lsb(x) : "  RR " + Msb(x);
  const std::string s2 = left ? "  RL " + Msb(x) : "  RR " + Lsb(x);
  // The count runs down in __PARAM1, or in __PARAM3 when x itself lies in __PARAM1.
  const int counterNumber = DestInWorkRegisters(st, 1) ? 3 : 1;
  const std::string counter = "__PARAM" + IntText(counterNumber);
  auto loop = [&] {
    sink.Line("  JZ @$+9");
    sink.Line("  CLC");
    sink.Line(s1);
    sink.Line(s2);
    sink.Line("  DJNZ " + counter + ",@$-3");
  };
  switch (b.kind) {
    case kWordVar:
      sink.Line("  MOV " + counter + "," + b.lsb);
      loop();
      break;
    case kByteVar:
      sink.Line("  MOV " + counter + "," + b.text);
      loop();
      break;
    case kArray:
      LoadElementByte(st, sink, 6, counterNumber, false, true);
      sink.Line("  TEST " + counter);
      loop();
      break;
    case kConstant: {
      const ConstantValue v = ValueOf(*b.op);
      if (!v.known) {
        // The count is only known to the assembler: its low byte counts the loop.
        sink.Line("  MOV " + counter + ",#" + b.text + " & 255");
        sink.Line("  TEST " + counter);
        loop();
        break;
      }
      std::int32_t k = v.c;
      if (k <= 0 && sink.Words() == 0) {
        // No shift and no copy before it: the empty line keeps the source line in the listing.
        sink.Line("");
        break;
      }
      if (k >= 16) {
        // Every bit is shifted out.
        sink.Line("  CLR " + Lsb(x));
        sink.Line("  CLR " + Msb(x));
        break;
      }
      if (k >= 8) {
        if (left) {
          sink.Line("  MOV " + Msb(x) + "," + Lsb(x));
          sink.Line("  CLR " + Lsb(x));
        } else {
          sink.Line("  MOV " + Lsb(x) + "," + Msb(x));
          sink.Line("  CLR " + Msb(x));
        }
        k -= 8;
      }
      for (std::int32_t i = 0; i < k; ++i) {
        sink.Line("  CLC");
        sink.Line(s1);
        sink.Line(s2);
      }
      break;
    }
    default:
      return Refuse(sink);
  }
  return true;
}

}  // namespace

bool CompileWordShiftLeft(CompilerState& st, CodeSink& sink) { return Shift(st, sink, true); }
bool CompileWordShiftRight(CompilerState& st, CodeSink& sink) { return Shift(st, sink, false); }

// --- MIN, MAX ---------------------------------------------------------------------------------

namespace {

// x := b when x is below b (MIN) or above it (MAX), comparing unsigned 16-bit values high byte
// first; ca and cae jump over the move when x stays.
void Limit(CodeSink& sink, const std::string& x, const std::string& ca, const std::string& cae,
           const std::string& lo, const std::string& hi) {
  sink.Line("  " + ca + " " + Msb(x) + "," + hi + ",@$+19");
  sink.Line("  CJNE " + Msb(x) + "," + hi + ",@$+10");
  sink.Line("  " + cae + " " + Lsb(x) + "," + lo + ",@$+9");
  sink.Line("  MOV " + Lsb(x) + "," + lo);
  sink.Line("  MOV " + Msb(x) + "," + hi);
}

bool MinOrMax(CompilerState& st, CodeSink& sink, bool min) {
  const std::string& x = Dest(st);
  const Second b = ReadSecond(st);
  const std::string ca = min ? "CJA" : "CJB";
  const std::string cae = min ? "CJAE" : "CJBE";
  switch (b.kind) {
    case kWordVar:
      Limit(sink, x, ca, cae, b.lsb, b.msb);
      break;
    case kByteVar:
      if (min) {
        sink.Line("  CJA " + Msb(x) + ",#0,@$+13");
        sink.Line("  CJAE " + Lsb(x) + "," + b.text + ",@$+8");
      } else {
        // x stays only when its high byte is 0 and its low byte is not above b.
        sink.Line("  CJNE " + Msb(x) + ",#0,@$+10");
        sink.Line("  CJBE " + Lsb(x) + "," + b.text + ",@$+8");
      }
      sink.Line("  MOV " + Lsb(x) + "," + b.text);
      sink.Line("  CLR " + Msb(x));
      break;
    case kArray:
      ElementWord(st, sink);
      Limit(sink, x, ca, cae, "__PARAM1", "__PARAM2");
      break;
    case kConstant:
      Limit(sink, x, ca, cae, "#(" + b.text + " & 255)", "#(" + b.text + " >> 8)");
      break;
    default:
      return Refuse(sink);
  }
  return true;
}

}  // namespace

bool CompileWordMin(CompilerState& st, CodeSink& sink) { return MinOrMax(st, sink, true); }
bool CompileWordMax(CompilerState& st, CodeSink& sink) { return MinOrMax(st, sink, false); }

}  // namespace vortel::word_group
