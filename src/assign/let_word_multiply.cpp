// The word group's inline multiplication ("*", "*/", "**") and division ("/", "//"). These
// operators read both operands themselves (no copy x := a runs before them).
#include <cstdint>
#include <functional>
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let_word_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"

namespace vortel::word_group {

namespace {

enum class Product { kLow, kMiddle, kHigh };

using Emitter = std::function<void(CodeSink&)>;

// Reports the destination that shares the loop's registers; the line is taken with that one
// report.
bool RefuseDestInWorkRegisters(CompilerState& st, CodeSink& sink, int count) {
  if (!DestInWorkRegisters(st, count)) return false;
  sink.Report(Err::kInvalidRegisterOperation, 2);
  return true;
}

int WordsOf(const Emitter& emit) {
  CodeSink counter = CodeSink::Counting();
  emit(counter);
  return counter.Words();
}

// The multiplicand a into __PARAM1/__PARAM2.
void LoadMultiplicand(CompilerState& st, CodeSink& sink, const Operand& a, Product product) {
  const std::string& t = a.OperandText();
  switch (OperandKind(a)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + Lsb(t));
      sink.Line("  MOV __PARAM2," + Msb(t));
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM1," + t);
      sink.Line("  CLR __PARAM2");
      break;
    case kArray:
      if (product != Product::kLow && a.OperandElementCount() == 1) {
        LoadElementByte(st, sink, 4, 1, false, true);
        sink.Line("  CLR __PARAM2");
      } else {
        LoadElementWord(st, sink, 4, 1, false, true);
      }
      break;
    default:
      sink.Report(Err::kInvalidParameter, 4);
      break;
  }
}

// A constant factor's text as the assembler reads its 16-bit value: a plain number of 0 to 65535
// as it stands, a factor already reduced to its low 16 bits as it stands, any other "& $FFFF".
std::string SixteenBits(const Operand& c) {
  const std::string& t = c.OperandText();
  if (t.ends_with(" & $FFFF)")) return t;
  if (!IsAssemblerExpression(c) && c.OperandValue() >= 0 && c.OperandValue() <= 65535) {
    std::size_t i = (t.starts_with('$') || t.starts_with('%')) ? 1 : 0;
    const bool hex = t.starts_with('$');
    bool plain = i < t.size();
    for (; i < t.size(); ++i) {
      const char ch = t[i];
      if (!(ch == '_' || (ch >= '0' && ch <= '9') || (hex && ((ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f'))))) {
        plain = false;
      }
    }
    if (plain) return t;
  }
  return "(" + t + " & $FFFF)";
}

// x := the product of two constants: the low, middle or high 16 bits of the 32-bit product of
// the two 16-bit values. The compiler computes the middle and high parts, and the low part
// when the assembler's would not fit a byte literal; an expression constant leaves it to the
// assembler.
void ConstantProduct(CodeSink& sink, const std::string& x, const Operand& a, const Operand& b, Product product) {
  const std::string p = "(" + a.OperandText() + " * " + b.OperandText() + ")";
  const bool known = !IsAssemblerExpression(a) && !IsAssemblerExpression(b);
  if (product == Product::kLow) {
    // The assembler computes the product, as long as its high byte is a byte literal.
    const std::int64_t signedProduct = static_cast<std::int64_t>(a.OperandValue()) * b.OperandValue();
    const std::int64_t high = signedProduct >> 8;
    if (!known) {
      sink.Line("  MOV " + Lsb(x) + ",#(" + p + " & 255)");
      sink.Line("  MOV " + Msb(x) + ",#((" + p + " >> 8) & 255)");
      return;
    }
    if (high >= -256 && high <= 255) {
      sink.Line("  MOV " + Lsb(x) + ",#(" + p + " & 255)");
      sink.Line("  MOV " + Msb(x) + ",#(" + p + " >> 8)");
      return;
    }
  }
  const int shift = product == Product::kLow ? 0 : product == Product::kMiddle ? 8 : 16;
  if (!known) {
    // The assembler's 32-bit arithmetic would read a negative or complemented constant
    // ("-1", "~%1111111111111111", a negative CON) with all its sign bits, which reach the
    // product's middle and high parts: each factor is taken as its 16-bit value first.
    const std::string wide = "(" + SixteenBits(a) + " * " + SixteenBits(b) + ")";
    sink.Line("  MOV " + Lsb(x) + ",#((" + wide + " >> " + IntText(shift) + ") & 255)");
    sink.Line("  MOV " + Msb(x) + ",#((" + wide + " >> " + IntText(shift + 8) + ") & 255)");
    return;
  }
  const std::uint64_t full = static_cast<std::uint64_t>(static_cast<std::uint32_t>(a.OperandAddress()) & 0xFFFFu) *
                             (static_cast<std::uint32_t>(b.OperandAddress()) & 0xFFFFu);
  const auto part = static_cast<std::int64_t>((full >> shift) & 0xFFFFu);
  sink.Line("  MOV " + Lsb(x) + ",#" + IntText(part & 0xFF));
  sink.Line("  MOV " + Msb(x) + ",#" + IntText(part >> 8));
}

// The high byte of b added to __PARAM4 with the carry of the low byte's addition. H is a
// register or a "#" literal; a register or literal of $FF plus the carry adds nothing and
// leaves the carry for the product's next bit.
void AddHighByte(CodeSink& sink, const std::string& h, bool literalIsFF) {
  if (h.empty()) {
    sink.Line("  ADDB __PARAM4,C");
    sink.Line("  CLC");
    return;
  }
  sink.Line("  MOV W," + h);
  sink.Line("  SNC");
  if (!h.starts_with('#')) {
    sink.Line("  MOVSZ W,++" + h);
  } else if (literalIsFF) {
    sink.Line("  SKIP");
  } else {
    sink.Line("  MOV W," + h + "+1");
  }
  sink.Line("  ADD __PARAM4,W");
}

// Steps FSR to an element's next byte; a bank-spread array goes on in the upper half of the
// next bank window.
void NextElementByte(CodeSink& sink, const Operand& op) {
  sink.Line("  INC FSR");
  if (IsBankSpread(op) && op.OperandIsLocal() == 0) sink.Line("  SETB FSR.4");
}

bool Multiply(CompilerState& st, CodeSink& sink, Product product) {
  const std::string& x = Dest(st);
  const Operand& a = WordOperand(st, 4);
  const Operand& b = WordOperand(st, 6);
  if ((a.OperandText() == x || IsDest(st, 4)) && (b.OperandText() == x || IsDest(st, 6))) {
    // x * x would clear x (the product's low half) before reading it as the multiplier.
    sink.Report(Err::kInvalidParameter, 6);
    return false;
  }
  if (OperandKind(a) == kConstant && OperandKind(b) == kConstant) {
    ConstantProduct(sink, x, a, b, product);
    return true;
  }
  if (RefuseDestInWorkRegisters(st, sink, 4)) return true;

  // The multiplier b as its low byte L and high byte H (empty for one byte).
  std::string l;
  std::string h;
  std::string highIntoParam5;
  bool literalIsFF = false;
  const bool array = OperandKind(b) == kArray;
  const bool wordArray = array && b.OperandElementCount() > 1;
  switch (OperandKind(b)) {
    case kWordVar:
      l = Lsb(b.OperandText());
      h = Msb(b.OperandText());
      break;
    case kByteVar:
      if (IsWText(b.OperandText()) || OverlapsDest(st, 6)) {
        // Loading a goes through W, and the loop writes x: W, or a byte of x, waits in
        // __PARAM5, which the loop does not use.
        sink.Line("  MOV __PARAM5," + (IsWText(b.OperandText()) ? std::string("W") : b.OperandText()));
        l = "__PARAM5";
      } else {
        l = b.OperandText();
      }
      break;
    case kArray:
      l = "IND";
      if (wordArray) h = "IND";
      break;
    case kConstant: {
      const ConstantValue v = ValueOf(b);
      const std::string& t = b.OperandText();
      if (!v.known) {
        // Any value: the high byte waits in __PARAM5 and takes the register row. It is loaded
        // after a, which may be W.
        highIntoParam5 = "  MOV __PARAM5,#(" + t + " >> 8) & 255";
        l = "#(" + t + " & 255)";
        h = "__PARAM5";
      } else if (v.exact && v.c >= 0 && v.c < 256) {
        l = "#" + t;
      } else {
        l = "#(" + t + " & 255)";
        h = "#(" + t + " >> 8)";
        literalIsFF = v.high == 255;
      }
      break;
    }
    default:
      sink.Report(Err::kInvalidParameter, 6);
      break;
  }

  LoadMultiplicand(st, sink, a, product);
  if (!highIntoParam5.empty()) sink.Line(highIntoParam5);
  sink.Line("  CLR __PARAM4");
  sink.Line("  CLR __PARAM3");
  sink.Line("  MOV " + Msb(x) + ",#128");
  sink.Line("  CLR " + Lsb(x));

  // One pass: the next multiplier bit into C; when it is set, b is added to the high half.
  // `skipped` is what the skip passes over; `rest` follows where it lands.
  Emitter skipped;
  Emitter rest = [](CodeSink&) {};
  if (!array) {
    skipped = [&](CodeSink& s) {
      s.Line("  ADD __PARAM3," + l);
      AddHighByte(s, h, literalIsFF);
    };
  } else if (wordArray) {
    skipped = [&](CodeSink& s) {
      LoadElementWord(st, s, 6, 0, false, false);
      s.Line("  ADD __PARAM3,IND");
      NextElementByte(s, b);
      AddHighByte(s, h, false);
    };
    rest = [&](CodeSink& s) { RestoreBank(st, s); };
  } else if (product == Product::kLow) {
    skipped = [&](CodeSink& s) {
      LoadElementWord(st, s, 6, 0, false, false);
      s.Line("  ADD __PARAM3,IND");
      s.Line("  ADDB __PARAM4,C");
    };
    rest = [&](CodeSink& s) {
      s.Line("  CLC");
      RestoreBank(st, s);
    };
  } else {
    skipped = [&](CodeSink& s) {
      LoadElementByte(st, s, 6, 0, false, false);
      s.Line("  ADD __PARAM3,IND");
      RestoreBank(st, s);
      AddHighByte(s, h, false);
    };
  }
  const Emitter shifts = [&](CodeSink& s) {
    s.Line("  RR __PARAM4");
    s.Line("  RR __PARAM3");
    s.Line("  RR " + Msb(x));
    s.Line("  RR " + Lsb(x));
  };
  const int jnc = 3;  // "JNC @" is a skip and a PAGE and JMP
  const int skipWords = WordsOf(skipped);
  const int passWords = 2 + jnc + skipWords + WordsOf(rest) + WordsOf(shifts);
  sink.Line("  RR __PARAM2");
  sink.Line("  RR __PARAM1");
  sink.Line("  JNC @$+" + IntText(jnc + skipWords));
  skipped(sink);
  rest(sink);
  shifts(sink);
  sink.Line("  JNC @$-" + IntText(passWords));

  if (product == Product::kMiddle) {
    sink.Line("  MOV " + Lsb(x) + "," + Msb(x));
    sink.Line("  MOV " + Msb(x) + ",__PARAM3");
  } else if (product == Product::kHigh) {
    sink.Line("  MOV " + Lsb(x) + ",__PARAM3");
    sink.Line("  MOV " + Msb(x) + ",__PARAM4");
  }
  return true;
}

// --- Division ---------------------------------------------------------------------------------

// A restoring long division of __PARAM2:__PARAM1 by __PARAM4:__PARAM3: the quotient in x, the
// remainder in __PARAM2:__PARAM1. A divisor of 0 skips it (x stays 0, the remainder is the
// dividend).
bool Divide(CompilerState& st, CodeSink& sink, bool remainder) {
  const std::string& x = Dest(st);
  if (RefuseDestInWorkRegisters(st, sink, 5)) return true;
  // Every load goes through W, so W is loaded before the other operand.
  if (IsWorkRegisterWord(st, 6) && !IsWorkRegisterWord(st, 4)) {
    LoadWordDivisor(st, sink);
    LoadWordDividend(st, sink);
  } else {
    LoadWordDividend(st, sink);
    LoadWordDivisor(st, sink);
  }
  sink.Line("  CLR " + Lsb(x));
  sink.Line("  CLR " + Msb(x));
  sink.Line("  MOV W,__PARAM3");
  sink.Line("  OR W,__PARAM4");
  sink.Line("  JZ @$+41");
  sink.Line("  CLR __PARAM5");
  sink.Line("  JMP @$+5");
  sink.Line("  CLC");
  sink.Line("  RL __PARAM3");
  sink.Line("  RL __PARAM4");
  sink.Line("  INC __PARAM5");
  sink.Line("  JNB __PARAM4.7,@$-4");
  sink.Line("  JMP @$+7");
  sink.Line("  CLC");
  sink.Line("  RL " + Lsb(x));
  sink.Line("  RL " + Msb(x));
  sink.Line("  RR __PARAM4");
  sink.Line("  RR __PARAM3");
  sink.Line("  SETB " + Lsb(x) + ".0");
  sink.Line("  SUB __PARAM1,__PARAM3");
  sink.Line("  MOV W,__PARAM4");
  sink.Line("  SC");
  sink.Line("  MOV W,++__PARAM4");
  // A divisor high byte of $FF plus the borrow wraps W to 0: the high byte's subtraction is
  // skipped and the borrow of the low byte stands.
  sink.Line("  SZ");
  sink.Line("  SUB __PARAM2,W");
  sink.Line("  JC @$+10");
  sink.Line("  CLRB " + Lsb(x) + ".0");
  sink.Line("  ADD __PARAM1,__PARAM3");
  sink.Line("  ADDB __PARAM2,C");
  sink.Line("  ADD __PARAM2,__PARAM4");
  if (!remainder) {
    sink.Line("  DJNZ __PARAM5, @$-23");
  } else {
    sink.Line("  DJNZ __PARAM5,@$-23");
    RestoreBank(st, sink);
    sink.Line("  MOV " + Lsb(x) + ",__PARAM1");
    sink.Line("  MOV " + Msb(x) + ",__PARAM2");
  }
  return true;
}

}  // namespace

bool CompileWordMultiply(CompilerState& st, CodeSink& sink) { return Multiply(st, sink, Product::kLow); }
bool CompileWordMultiplyMiddle(CompilerState& st, CodeSink& sink) { return Multiply(st, sink, Product::kMiddle); }
bool CompileWordMultiplyHigh(CompilerState& st, CodeSink& sink) { return Multiply(st, sink, Product::kHigh); }
bool CompileWordDivide(CompilerState& st, CodeSink& sink) { return Divide(st, sink, false); }
bool CompileWordModulo(CompilerState& st, CodeSink& sink) { return Divide(st, sink, true); }

}  // namespace vortel::word_group
