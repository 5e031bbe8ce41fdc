// The byte group's "*", "/" and "//", ABS and SGN, and the 8-bit loops they share with the other
// one-byte destinations.
#include "assign/let_byte_arith.hpp"

#include <string>

#include "assign/let_byte_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

// Emits assembly for a one-byte product, quotient, remainder, absolute value or sign. A binary
// handler reads the line, saves W if an operand needs it, brings operands into the __PARAM
// registers, then shifts for a known power of two or emits one of the two loops, and last stores
// the result in x. The multiply loop leaves the product's low byte in the register named by t; the
// divide loop leaves the quotient in __PARAM3 and the remainder in __PARAM1. W must be saved
// before any load, since loads go through W. The loops' jumps count words, so a changed line
// changes their distances.
int EmitByteMultiplyLoop(CodeSink& sink, std::string_view t, std::string_view m) {
  const int start = sink.Words();
  const std::string target(t);
  sink.Line("  CLR __PARAM3");
  // The single 1 bit counts the passes: each RR moves it down one place and puts a product bit in
  // at the top, so it drops into carry on the eighth pass and ends the loop. For 3 * 5 the
  // register then holds 15.
  sink.Line("  MOV " + target + ",#128");
  // Whatever carry held on entry moves into bit 7 here, but it has only reached bit 0 after the
  // eighth pass and is not tested.
  sink.Line("  RR __PARAM1");
  sink.Line("  MOV W," + std::string(m));
  sink.Line("  SNC");
  sink.Line("  ADD __PARAM3,W");
  // Carry is the ninth bit of the sum, or 0 when the ADD was skipped, so the partial product moves
  // down without losing its top bit.
  sink.Line("  RR __PARAM3");
  sink.Line("  RR " + target);
  sink.Line("  JNC @$-6");
  return sink.Words() - start;
}

int EmitByteDivideLoop(CodeSink& sink) {
  const int start = sink.Words();
  sink.Line("  CLR __PARAM3");
  sink.Line("  TEST __PARAM2");
  // A zero divisor jumps to the first word after the loop, with quotient 0 and the untouched
  // dividend as remainder.
  sink.Line("  JZ @$+28");
  sink.Line("  CLR __PARAM4");
  sink.Line("  CLC");
  // The first pass skips the RL, so __PARAM4 ends as one more than the shifts that bring the
  // divisor's top bit to bit 7. A divisor of 4 takes five shifts and counts 6.
  sink.Line("  SKIP");
  sink.Line("  RL __PARAM2");
  sink.Line("  INC __PARAM4");
  sink.Line("  JNB __PARAM2.7,@$-2");
  // Enters at the INC, because the first trial uses the aligned divisor as it stands.
  sink.Line("  JMP @$+5");
  // One CLC serves both rotates: the quotient has fewer than eight bits yet, so RL shifts out a 0
  // for RR to take in.
  sink.Line("  CLC");
  sink.Line("  RL __PARAM3");
  sink.Line("  RR __PARAM2");
  // The quotient bit is set on trial and taken back if the subtraction borrows, which leaves carry
  // clear. 13 / 4 tries 128, 64, 32, 16, 8 and 4; only 8 and 4 fit, giving 3 remainder 1.
  sink.Line("  INC __PARAM3");
  sink.Line("  SUB __PARAM1,__PARAM2");
  sink.Line("  JC @$+6");
  sink.Line("  DEC __PARAM3");
  sink.Line("  ADD __PARAM1,__PARAM2");
  sink.Line("  DJNZ __PARAM4,@$-12");
  return sink.Words() - start;
}

// The loop rereads this operand on each pass, so an element is first copied to __PARAM2. A word
// gives its low byte, which is enough for the low byte of a product.
std::string ByteMultiplierOperand(CompilerState& st, CodeSink& sink, std::uint8_t kind, const std::string& b,
                                  const Operand& c, std::string (*constant)(const Operand&)) {
  switch (kind) {
    case kWordVar:
      return b + "_LSB";
    case kByteVar:
      return b;
    case kArray:
      LoadElementByte(st, sink, 6, 2, false, true);
      return "__PARAM2";
    case kConstant:
      return "#" + constant(c);
    default:
      ReportError(st, Err::kInvalidParameter, 6);
      return "#0";
  }
}

// Unlike the multiplier, a word is refused here: its high byte would affect the quotient.
void LoadByteDividend(CompilerState& st, CodeSink& sink, std::uint8_t kind, const std::string& a, const Operand& c,
                      std::string (*constant)(const Operand&)) {
  switch (kind) {
    case kConstant:
      sink.Line("  MOV __PARAM1,#" + constant(c));
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM1," + a);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      break;
    default:
      ReportError(st, Err::kByteParameterExpected, 4);
      break;
  }
}

bool ByteUnaryOperandTakes(CompilerState& st) {
  const std::uint8_t kind = LetWordKind(st, 5);
  if (kind != kByteVar && kind != kArray && kind != kConstant) {
    ReportError(st, Err::kInvalidParameter, 5);
    return false;
  }
  // An element skips the prefix check because its loader applies the prefix.
  return kind == kArray || SettleUnappliedPrefix(st, 5);
}

namespace byte_group {

namespace {

// The loops use __PARAM1 to __PARAM4, so W waits in __PARAM5 here.
constexpr const char* kArithWHolder = "__PARAM5";

// a and b share one saved copy when both are W. A W that is only the destination needs no save; it
// just gets the holder as its work register.
void ApplyArithWRule(ByteLine& l) {
  const bool anyW = l.xIsW || l.aIsW || l.bIsW;
  if (!anyW) return;
  if (l.aIsW || l.bIsW) {
    l.Line(std::string("  MOV ") + kArithWHolder + ",W");
    if (l.aIsW) l.a = kArithWHolder;
    if (l.bIsW) l.b = kArithWHolder;
  }
  if (l.xIsW) {
    l.x = kArithWHolder;
    l.finishW = true;
  }
}

void FinishArith(ByteLine& l) {
  if (l.finishW) l.Line(std::string("  MOV W,") + kArithWHolder);
  l.taken = true;
}

// c & (c - 1) clears the lowest set bit: 8 & 7 is 0, but 12 & 11 is 8. The lower bound also
// rejects the -1 that stands for an unknown divisor.
bool IsPowerOfTwo(std::int32_t c, std::int32_t most) {
  return c >= 2 && c <= most && (c & (c - 1)) == 0;
}

}  // namespace

bool CompileByteMultiply(CompilerState& st, CodeSink& sink) {
  ByteLine l = ReadByteLine(st, sink);
  ApplyArithWRule(l);
  const std::string& x = l.x;
  // A port receives only the finished product, since rotating it in place would put partial values
  // on its pins.
  const bool port = !l.xIsW && IsPortAddress(st, l.xo.OperandAddress());
  // The loop reads b after writing T: a b in x's own register (x itself, or another name for
  // it) makes T a work register too.
  const bool bInX = !l.xIsW && (l.kb == kByteVar || l.kb == kWordVar) && !l.bIsW &&
                    l.bo.OperandAddress() == l.xo.OperandAddress();
  const std::string t = port || (x == l.a && x == l.b) || bInX ? "__PARAM4" : x;
  // A value that depends on the assembler or the stack pointer cannot select the shift form.
  const bool knownB = l.kb == kConstant && !IsAssemblerExpression(l.bo) && l.bo.stackRelative == 0;
  const std::int32_t cb = knownB ? l.bo.OperandValue() : 0;
  if (knownB && l.ka != kConstant && IsPowerOfTwo(cb, 128)) {
    switch (l.ka) {
      case kWordVar:
        if (t != l.a + "_LSB") l.Line("  MOV " + t + "," + l.a + "_LSB");
        break;
      case kByteVar:
        if (t != l.a) l.Line("  MOV " + t + "," + l.a);
        break;
      case kArray:
        LoadElementByte(st, sink, 4, 1, false, true);
        l.Line("  MOV " + t + ",__PARAM1");
        break;
      default:
        ReportError(st, Err::kInvalidParameter, 4);
        break;
    }
    std::int32_t factor = cb;
    if (factor >= 16) {
      // Swapping the nibbles and clearing the low one multiplies by 16, leaving at most three
      // shifts. For 3 * 64: $03, $30, then $60 and $C0, which is 192.
      l.Line("  SWAP " + t);
      l.Line("  AND " + t + ",#$F0");
      factor /= 16;
    }
    for (int i = 0; i < 3 && factor > 1; ++i, factor /= 2) {
      // RL takes carry into bit 0, so it is cleared before each shift.
      l.Line("  CLC");
      l.Line("  RL " + t);
    }
    if (t != x) l.Line("  MOV " + x + "," + t);
    FinishArith(l);
    return l.taken;
  }
  switch (l.ka) {
    case kWordVar:
      l.Line("  MOV __PARAM1," + l.a + "_LSB");
      break;
    case kByteVar:
      l.Line("  MOV __PARAM1," + l.a);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      break;
    case kConstant: {
      const std::int64_t v = static_cast<std::int64_t>(l.ao.OperandValue()) * l.bo.OperandValue();
      const bool known = !IsAssemblerExpression(l.ao) && !IsAssemblerExpression(l.bo);
      l.Line("  MOV " + x + ",#" +
             ByteLiteral("(" + l.a + " * " + l.b + ")", known ? static_cast<std::int32_t>(v & 0xFFFF) : kAssemblerExpression,
                         ""));
      FinishArith(l);
      return l.taken;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 4);
      break;
  }
  const std::string m = ByteMultiplierOperand(st, sink, l.kb, l.b, l.bo, ByteConstant);
  EmitByteMultiplyLoop(sink, t, m);
  if (t != x) l.Line("  MOV " + x + "," + t);
  FinishArith(l);
  return l.taken;
}

namespace {

bool CompileDivision(CompilerState& st, CodeSink& sink, bool remainder) {
  ByteLine l = ReadByteLine(st, sink);
  ApplyArithWRule(l);
  const std::string& x = l.x;
  LoadByteDividend(st, sink, l.ka, l.a, l.ao, ByteConstant);
  switch (l.kb) {
    case kConstant: {
      const bool known = !IsAssemblerExpression(l.bo) && l.bo.stackRelative == 0;
      // Only the low byte divides, so 256 counts as zero and is refused too.
      const std::int32_t cb = known ? (l.bo.OperandValue() & 0xFF) : -1;
      if (known && cb == 0) ReportError(st, Err::kInvalidParameter, 6);
      if (!remainder && IsPowerOfTwo(cb, 16)) {
        l.Line("  MOV __PARAM2,__PARAM1");
        // Keeps the remainder in __PARAM1, as the loop does. 29 / 8 leaves 29 & 7 = 5 there and
        // shifts 29 right three times to 3.
        l.Line("  AND __PARAM1,#(" + l.b + "-1)");
        for (std::int32_t f = cb; f > 1; f /= 2) {
          l.Line("  CLC");
          l.Line("  RR __PARAM2");
        }
        l.Line("  MOV " + x + ",__PARAM2");
        FinishArith(l);
        return l.taken;
      }
      if (remainder && IsPowerOfTwo(cb, 128)) {
        l.Line("  AND __PARAM1,#(" + l.b + "-1)");
        l.Line("  MOV " + x + ",__PARAM1");
        FinishArith(l);
        return l.taken;
      }
      l.Line("  MOV __PARAM2,#" + ByteConstant(l.bo));
      break;
    }
    case kByteVar:
      l.Line("  MOV __PARAM2," + l.b);
      break;
    case kArray:
      LoadElementByte(st, sink, 6, 2, false, true);
      break;
    default:
      ReportError(st, Err::kByteParameterExpected, 6);
      break;
  }
  EmitByteDivideLoop(sink);
  // Two words, the zero test's target: W is never x here (the W rule computes in __PARAM5).
  l.Line("  MOV " + x + (remainder ? ",__PARAM1" : ",__PARAM3"));
  FinishArith(l);
  return l.taken;
}

// The unary forms' operand is word 5.
struct Unary {
  std::string x;
  std::string a;
  std::uint8_t kind;
  bool finishW = false;
};

// x = ABS a or SGN a: W as a waits in __PARAM5, W as x is computed there.
Unary ReadUnary(CompilerState& st, CodeSink& sink) {
  const Operand& a = LetWord(st, 5);
  Unary u{LetWord(st, 2).OperandText(), a.OperandText(), OperandKind(a)};
  if (u.kind == kByteVar && IsWText(u.a)) {
    sink.Line(std::string("  MOV ") + kArithWHolder + ",W");
    u.a = kArithWHolder;
  }
  if (IsWText(u.x)) {
    u.x = kArithWHolder;
    u.finishW = true;
  }
  return u;
}

// Ends an accepted unary form, which then takes the line.
bool FinishUnary(CodeSink& sink, const Unary& u) {
  if (u.finishW) sink.Line(std::string("  MOV W,") + kArithWHolder);
  return true;
}

}  // namespace

bool CompileByteDivide(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, false); }
bool CompileByteModulo(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, true); }

bool CompileByteAbs(CompilerState& st, CodeSink& sink) {
  if (!ByteUnaryOperandTakes(st)) return false;
  Unary u = ReadUnary(st, sink);
  if (u.kind == kConstant) {
    const Operand& a = LetWord(st, 5);
    const std::int32_t c = a.OperandValue();
    const bool known = !IsAssemblerExpression(a);
    sink.Line("  MOV " + u.x + ",#" + ByteLiteral("||" + u.a, known ? (c < 0 ? -c : c) : kAssemblerExpression, ""));
  } else {
    if (u.kind == kArray) {
      LoadElementByte(st, sink, 5, 1, false, true);
      u.a = "__PARAM1";
    }
    EmitSignedByteAbsIntoW(sink, u.a);
    // For W as x the value is already there.
    if (u.finishW) {
      // Otherwise FinishUnary would overwrite the result in W with __PARAM5, which was not given
      // it.
      u.finishW = false;
    } else {
      sink.Line("  MOV " + u.x + ",W");
    }
  }
  return FinishUnary(sink, u);
}

bool CompileByteSgn(CompilerState& st, CodeSink& sink) {
  if (!ByteUnaryOperandTakes(st)) return false;
  Unary u = ReadUnary(st, sink);
  const Operand& a = LetWord(st, 5);
  if (u.kind == kConstant && !IsAssemblerExpression(a)) {
    const std::int32_t c = a.OperandValue();
    sink.Line(c == 0 ? "  CLR " + u.x : "  MOV " + u.x + (c < 0 ? ",#$FF" : ",#$01"));
    return FinishUnary(sink, u);
  }
  if (u.kind == kArray) {
    LoadElementByte(st, sink, 5, 1, false, true);
    u.a = "__PARAM1";
  } else if (u.kind == kConstant || u.a == u.x ||
             (!u.finishW && a.OperandAddress() == LetWord(st, 2).OperandAddress())) {
    // x = SGN x reads x before clearing it; a value only the assembler knows is tested at run time.
    sink.Line("  MOV __PARAM1," + std::string(u.kind == kConstant ? "#" : "") + u.a);
    u.a = "__PARAM1";
  }
  // A negative value makes x $FF through its bit 7, and setting bit 0 leaves that unchanged. A
  // positive value leaves 0, which becomes 1; for zero the SETB is skipped.
  sink.Line("  CLR " + u.x);
  sink.Line("  SUBB " + u.x + "," + u.a + ".7");
  sink.Line("  TEST " + u.a);
  sink.Line("  SZ");
  sink.Line("  SETB " + u.x + ".0");
  return FinishUnary(sink, u);
}

}  // namespace byte_group
}  // namespace vortel
