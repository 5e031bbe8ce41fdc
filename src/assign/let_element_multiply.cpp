// The one-byte element group's "*", "/" and "//", ABS and SGN. The value is computed in the
// work registers with the byte group's 8-bit loops and stored into x at the end, which leaves
// FSR on x.
#include <string>

#include "assign/let_byte_arith.hpp"
#include "assign/let_element_parts.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"

namespace vortel::element_group {

namespace {

// Emits the assembly that multiplies or divides bytes, or takes a remainder, absolute value or
// sign, for a destination x reached through FSR. The handlers read their operands first, form the
// result in a work register and call StoreToX last, so x may itself be an operand. A product with
// a constant first operand is folded and stored directly instead. Element operands are loaded with
// a bank restore behind them, so that later operands and x's index are read in their own bank.
void Handled(ElementLine& l) { l.taken = true; }

bool CompileDivision(CompilerState& st, CodeSink& sink, bool remainder) {
  ElementLine l = ReadElementLine(st, sink);
  LoadByteDividend(st, sink, l.ka, l.a, l.ao, ElementConstant);
  switch (l.kb) {
    case kConstant:
      // Only a divisor known to be 0 is refused; one that only the assembler knows is loaded.
      if (IsValueKnown(l.bo) && l.bo.stackRelative == 0 && (l.bo.OperandValue() & 0xFF) == 0) {
        // The low byte decides, so $100 is refused like 0. Emission goes on after the error and
        // the line still counts as taken.
        ReportError(st, Err::kInvalidParameter, 6);
      }
      l.Line("  MOV __PARAM2,#" + ElementConstant(l.bo));
      break;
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
  // The divide loop leaves the remainder in __PARAM1 and the quotient in __PARAM3: 17 and 5 give 2
  // and 3.
  StoreToX(l, remainder ? 1 : 3);
  Handled(l);
  return l.taken;
}

}  // namespace

bool CompileArrayElementMultiply(CompilerState& st, CodeSink& sink) {
  ElementLine l = ReadElementLine(st, sink);
  switch (l.ka) {
    case kWordVar:
      // The low byte is enough for a one-byte product: $0103 * 2 is $0206, and $03 * 2 gives the
      // same $06.
      l.Line("  MOV __PARAM1," + l.a + "_LSB");
      break;
    case kByteVar:
      l.Line("  MOV __PARAM1," + l.a);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      break;
    case kConstant: {
      const bool known = IsValueKnown(l.ao) && IsValueKnown(l.bo);
      // Widened before multiplying, since a product such as 70000 * 70000 does not fit in 32 bits.
      const std::int64_t v = static_cast<std::int64_t>(l.ao.OperandValue()) * l.bo.OperandValue();
      FsrToX(l);
      l.Line("  MOV IND,#" + FoldedLiteral("(" + l.a + " * " + l.b + ")", known, v));
      Handled(l);
      return l.taken;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 4);
      break;
  }
  const std::string m = ByteMultiplierOperand(st, sink, l.kb, l.b, l.bo, ElementConstant);
  // The product is collected in __PARAM4, apart from the multiplicand in __PARAM1, and is stored
  // from there.
  EmitByteMultiplyLoop(sink, "__PARAM4", m);
  StoreToX(l, 4);
  Handled(l);
  return l.taken;
}

bool CompileArrayElementDivide(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, false); }
bool CompileArrayElementModulo(CompilerState& st, CodeSink& sink) { return CompileDivision(st, sink, true); }

bool CompileArrayElementAbs(CompilerState& st, CodeSink& sink) {
  // Checked before ReadElementLine, which may already emit the line that saves W.
  if (!ByteUnaryOperandTakes(st)) return false;
  ElementLine l = ReadElementLine(st, sink, 5);
  if (l.ka == kConstant) {
    const std::int32_t c = l.ao.OperandValue();
    l.Line("  MOV __PARAM1,#" +
           ByteLiteral("||" + l.a, IsValueKnown(l.ao) ? (c < 0 ? -c : c) : kAssemblerExpression, ""));
  } else {
    std::string a = l.a;
    if (l.ka == kArray) {
      LoadElementByte(st, sink, 5, 1, false, true);
      a = "__PARAM1";
    }
    EmitSignedByteAbsIntoW(sink, a);
    // The result leaves W before StoreToX, whose address code may use W.
    l.Line("  MOV __PARAM1,W");
  }
  StoreToX(l, 1);
  Handled(l);
  return l.taken;
}

bool CompileArrayElementSgn(CompilerState& st, CodeSink& sink) {
  if (!ByteUnaryOperandTakes(st)) return false;
  ElementLine l = ReadElementLine(st, sink, 5);
  if (l.ka == kConstant && IsValueKnown(l.ao)) {
    const std::int32_t c = l.ao.OperandValue();
    l.Line(c == 0 ? std::string("  CLR __PARAM1") : c < 0 ? "  MOV __PARAM1,#$FF" : "  MOV __PARAM1,#$01");
  } else {
    std::string a = l.a;
    if (l.ka == kArray) {
      // The element goes to __PARAM2 because __PARAM1 is cleared below to build the result.
      LoadElementByte(st, sink, 5, 2, false, true);
      a = "__PARAM2";
    } else if (l.ka == kConstant) {
      // A value only the assembler knows is tested at run time.
      l.Line("  MOV __PARAM2,#" + ElementConstant(l.ao));
      a = "__PARAM2";
    }
    l.Line("  CLR __PARAM1");
    // Subtracting the sign bit from 0 gives $FF for a negative value and $00 otherwise. Setting
    // bit 0 for a nonzero value then turns $00 into $01 and leaves $FF as it is: $80 gives $FF,
    // $05 gives $01 and 0 stays 0.
    l.Line("  SUBB __PARAM1," + a + ".7");
    // Must stand directly before SZ, because the subtraction above also changes the zero flag.
    l.Line("  TEST " + a);
    l.Line("  SZ");
    l.Line("  SETB __PARAM1.0");
  }
  StoreToX(l, 1);
  Handled(l);
  return l.taken;
}

}  // namespace vortel::element_group
