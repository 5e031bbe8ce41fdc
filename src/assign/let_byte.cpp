// The byte group: x = a, x = F args, and (once built) the operator and unary forms, for a
// destination that is a byte variable or W.
#include "assign/let_byte.hpp"

#include <string>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_byte_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// The file select register's address: the one global register that an element copy must not
// write directly (see CopyElement).
constexpr std::int32_t kFsrAddress = 0x04;

// "Store W": x receives W, unless x is W itself.
void StoreW(CodeSink& sink, const std::string& x, bool xIsW) {
  if (!xIsW) sink.Line("  MOV " + x + ",W");
}

// W := the bit as 0 or 1 ("~": 1 when the bit is clear; "-": 0 or $FF), W cleared by `clear`.
// Z is read after a MOV W,#0, which leaves it alone; a CLR would set it first.
void BitIntoW(CodeSink& sink, const std::string& clear, const std::string& bit, const std::string& prefix,
              bool bitIsZ) {
  sink.Line(bitIsZ ? std::string("  MOV W,#0") : "  CLR " + clear);
  sink.Line((prefix == "~" ? "  SB " : "  SNB ") + bit);
  sink.Line(prefix == "-" ? "  MOV W,#$FF" : "  MOV W,#1");
}

// x := the bit, computed in x itself.
void BitIntoByte(CodeSink& sink, const std::string& x, const std::string& bit, const std::string& prefix) {
  sink.Line("  CLR " + x);
  if (prefix == "-") {
    sink.Line("  SUBB " + x + "," + bit);
  } else if (prefix == "~") {
    sink.Line("  ADDB " + x + ",/" + bit);
  } else {
    sink.Line("  ADDB " + x + "," + bit);
  }
}

// x := a bit. When x is the byte that holds the bit, clearing x first would lose the bit, and
// when the bit is Z, the clearing would set it: so the value is made in W and stored.
void CopyBit(CodeSink& sink, const std::string& x, bool xIsW, bool xHoldsBit, const std::string& bit,
             const std::string& prefix, bool bitIsZ = false) {
  if (xIsW) {
    BitIntoW(sink, x, bit, prefix, bitIsZ);
  } else if (xHoldsBit || bitIsZ) {
    BitIntoW(sink, "W", bit, prefix, bitIsZ);
    StoreW(sink, x, false);
  } else {
    BitIntoByte(sink, x, bit, prefix);
  }
}

// Whether x is the register with the given address. W is no register.
bool IsRegisterAt(const Operand& x, std::int32_t address) {
  return OperandKind(x) == kByteVar && !IsWText(x.OperandText()) && x.OperandAddress() == address;
}

bool IsWorkRegister1(const CompilerState& st, const Operand& x) {
  const Operand* p1 = FindSymbol(st, "__PARAM1");
  return p1 != nullptr && OperandKind(*p1) == kByteVar && IsRegisterAt(x, p1->OperandAddress());
}

bool CopyConstant(CompilerState& st, CodeSink& sink, const std::string& x, bool xIsW, const Operand& a,
                  const std::string& prefix) {
  const std::string& t = a.OperandText();
  if (a.stackRelative != 0) {
    // An offset on the RAM stack: the address is the offset plus the stack pointer.
    if (!prefix.empty()) {
      ReportError(st, Err::kInvalidUnaryOperator, 4);
      return false;
    }
    sink.Line("  MOV W,#" + t);
    sink.Line("  ADD W,__STACKPTR");
    StoreW(sink, x, xIsW);
  } else if (prefix != "~" && a.OperandAddress() == 0) {
    sink.Line("  CLR " + x);
  } else {
    sink.Line("  MOV " + x + ",#" + ByteLiteral(t, a.OperandValue(), prefix));
  }
  return true;
}

bool CopyByte(CodeSink& sink, const std::string& x, bool xIsW, const Operand& a, const std::string& prefix) {
  const std::string& t = a.OperandText();
  const bool aIsW = IsWText(t);
  const bool same = t == x || (xIsW && aIsW);
  if (prefix.empty()) {
    // W = W needs no code (and the chip has no MOV W,W); the empty line keeps the source line
    // in the listing.
    sink.Line(xIsW && aIsW ? std::string() : "  MOV " + x + "," + t);
  } else if (xIsW) {
    if (same) {
      sink.Line("  CLR __PARAM1");
      if (prefix == "~") sink.Line("  DEC __PARAM1");
      sink.Line("  MOV W,__PARAM1-W");
    } else if (prefix == "-") {
      sink.Line("  MOV W,--" + t);
      sink.Line("  NOT W");
    } else {
      sink.Line("  MOV W,/" + t);
    }
  } else {
    if (same) {
      sink.Line("  NOT " + x);
    } else {
      // W is no register that "MOV W,/fr" could read; NOT W complements it in place.
      sink.Line(aIsW ? std::string("  NOT W") : "  MOV W,/" + t);
      sink.Line("  MOV " + x + ",W");
    }
    if (prefix == "-") sink.Line("  INC " + x);
  }
  return true;
}

bool CopyWordLowByte(CodeSink& sink, const std::string& x, bool xIsW, const Operand& a, const std::string& prefix) {
  const std::string lsb = a.OperandText() + "_LSB";
  if (prefix.empty()) {
    sink.Line("  MOV " + x + "," + lsb);
  } else if (xIsW && prefix == "-") {
    sink.Line("  MOV W,--" + lsb);
    sink.Line("  NOT W");
  } else {
    sink.Line("  MOV W,/" + lsb);
    StoreW(sink, x, xIsW);
    if (prefix == "-") sink.Line("  INC " + x);
  }
  return true;
}

bool CopyElement(CompilerState& st, CodeSink& sink, const Operand& xo, const std::string& x, bool xIsW,
                 const std::string& prefix) {
  if (xIsW) {
    LoadElementByte(st, sink, 4, 1, false, true);
    sink.Line("  MOV W,__PARAM1");
  } else if (xo.OperandAddress() < 0x10 && xo.OperandAddress() != kFsrAddress) {
    // x is a global register, reachable while FSR selects the element's bank. FSR itself is
    // not: the bank restore after the copy would overwrite it, so it takes the path below.
    LoadElementByte(st, sink, 4, 0, false, false);
    if (prefix.empty()) {
      sink.Line("  MOV " + x + ",IND");
    } else {
      sink.Line("  MOV W,/IND");
      sink.Line("  MOV " + x + ",W");
      if (prefix == "-") sink.Line("  INC " + x);
    }
    RestoreBank(st, sink);
  } else {
    LoadElementByte(st, sink, 4, 1, false, true);
    sink.Line("  MOV " + x + ",__PARAM1");
  }
  return true;
}

bool CopyModeRegister(CompilerState& st, CodeSink& sink, const std::string& x, bool xIsW, const Operand& a,
                      const std::string& prefix) {
  if (!prefix.empty()) {
    // The read lands in W and is stored as it is; no prefix would be applied.
    ReportError(st, Err::kInvalidUnaryOperator, 4);
    return false;
  }
  const std::string reg = a.PartText1();
  const std::string readMode = a.PartText2();
  const std::string writeMode = a.PartText3();
  const std::string& t = a.OperandText();
  const bool isM = t == "M" || t == "MODE";
  const std::string upper = UpperCaseText(t);
  const bool exchanges = upper == "CMP_B" || upper == "WKPND_B";
  // The select of the SX48/52 goes through W, so W's value, which the exchange writes into the
  // register, waits in __PARAM1.
  const bool saveW = exchanges && xIsW && !st.IsSmallDevice() && !readMode.empty();
  if (saveW) sink.Line("  MOV __PARAM1,W");
  if (!readMode.empty()) {
    SelectMode(st, sink, readMode);
  } else if (!writeMode.empty() || !isM) {
    // A register with no read mode cannot be read; OPTION, which has neither mode, would even be
    // overwritten by the "MOV !OPTION,W" that was to read it.
    ReportError(st, Err::kInvalidParameter, 4);
  }
  if (exchanges) {
    // The write exchanges W with the register: x's former value goes in, the register's comes out.
    sink.Line("  MOV " + reg + "," + (saveW ? std::string("__PARAM1") : x));
  } else if (isM) {
    sink.Line("  MOV W,M");
  } else {
    sink.Line("  MOV " + reg + ",W");
  }
  StoreW(sink, x, xIsW);
  return true;
}

// The operator handlers of the byte group; nullptr until each is built (the line is declined).
constexpr LetOperatorRow kByteOperators[] = {
    {LetOperator::kAdd, byte_group::CompileByteAdd},
    {LetOperator::kSubtract, byte_group::CompileByteSubtract},
    {LetOperator::kAnd, byte_group::CompileByteAnd},
    {LetOperator::kAndNot, byte_group::CompileByteAndNot},
    {LetOperator::kOr, byte_group::CompileByteOr},
    {LetOperator::kXor, byte_group::CompileByteXor},
    {LetOperator::kShiftLeft, byte_group::CompileByteShiftLeft},
    {LetOperator::kShiftRight, byte_group::CompileByteShiftRight},
    {LetOperator::kMin, byte_group::CompileByteMin},
    {LetOperator::kMax, byte_group::CompileByteMax},
    {LetOperator::kMultiply, byte_group::CompileByteMultiply},
    {LetOperator::kDivide, byte_group::CompileByteDivide},
    {LetOperator::kModulo, byte_group::CompileByteModulo},
};

constexpr LetGroup kByteGroup{
    .call = CompileByteFuncCall,
    .copy = CompileByteCopy,
    .hasUnaryForm = true,
    .absForm = byte_group::CompileByteAbs,
    .sgnForm = byte_group::CompileByteSgn,
    .copyNeedsEquals = false,
    .operators = kByteOperators,
    .commutative = OperatorSet(LetOperator::kAdd, LetOperator::kAnd, LetOperator::kOr, LetOperator::kXor,
                               LetOperator::kMax, LetOperator::kMin, LetOperator::kMultiply),
    .exchange = LetExchange::kHigherKindSecond,
    .refusePrefixOnFirst = true,
    .copyFirst = false,
    .finalError = LetFinalError::kAfterOperatorFormUnlessReported,
    .prefixApplied = byte_group::BytePrefixApplied,
    .tail = nullptr,
    .tailAfterEveryForm = false,
};

}  // namespace

bool CompileLetByte(CompilerState& st) { return CompileLetGroup(st, kByteGroup); }

bool CompileByteFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  const std::string& x = LetWord(st, 2).OperandText();
  // The result is already in place when x is __PARAM1; a two-byte result keeps its low byte.
  if (!EqualsUpper(x, "__PARAM1") && !EqualsUpper(x, "__WPARAM12_LSB")) sink.Line("  MOV " + x + ",__PARAM1");
  return true;
}

bool CompileByteCopy(CompilerState& st, CodeSink& sink) {
  const Operand& xo = LetWord(st, 2);
  const Operand& a = LetWord(st, 4);
  const std::string& x = xo.OperandText();
  const bool xIsW = IsWText(x);
  const std::string& prefix = LetWordPrefix(st, 4);

  switch (OperandKind(a)) {
    case kConstant:
      return CopyConstant(st, sink, x, xIsW, a, prefix);
    case kBitVar:
      CopyBit(sink, x, xIsW, IsRegisterAt(xo, a.OperandAddress()), a.OperandText(), prefix, IsZeroFlag(a));
      return true;
    case kArrayBit:
      // The element's byte is loaded unchanged; the prefix applies to the bit.
      EmitElementByteLoad(st, sink, a, "", 1, false, true);
      CopyBit(sink, x, xIsW, IsWorkRegister1(st, xo), "__PARAM1." + a.OperandBitText(), prefix);
      return true;
    case kByteVar:
      return CopyByte(sink, x, xIsW, a, prefix);
    case kWordVar:
      return CopyWordLowByte(sink, x, xIsW, a, prefix);
    case kArray:
      return CopyElement(st, sink, xo, x, xIsW, prefix);
    case kModeRegister:
      return CopyModeRegister(st, sink, x, xIsW, a, prefix);
    default:
      ReportError(st, Err::kInvalidParameter, 4);
      return false;
  }
}

}  // namespace vortel
