// The bit group: x = a, x = F args, and x = a AND b, a OR b, a XOR b, for a destination that is
// a bit variable (declared as a BIT or written name.n). The code works on x in place with the
// chip's bit instructions; only a bit reached through FSR is first loaded into a work register.
#include <string>
#include <utility>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_bit_parts.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"

namespace vortel {

namespace bit_group {

std::string BitMask(std::int32_t bit) {
  std::string m = "%00000000";
  if (bit >= 0 && bit <= 7) m[static_cast<std::size_t>(8 - bit)] = '1';
  return m;
}

std::string BitByteText(const Operand& bit) {
  const std::string& t = bit.OperandText();
  const std::size_t dot = t.find('.');
  if (dot != std::string::npos) return t.substr(0, dot);
  return HexText(bit.OperandAddress());
}

bool IsStatusBit(const Operand& op) { return OperandKind(op) == kBitVar && op.OperandAddress() == kStatusAddress; }

bool SameBit(const Operand& a, const Operand& b) {
  return OperandKind(a) == kBitVar && OperandKind(b) == kBitVar && a.OperandAddress() == b.OperandAddress() &&
         a.BitNumber() == b.BitNumber();
}

int ConstantTestIntoZ(CodeSink& sink, const std::string& text) {
  const int start = sink.Words();
  sink.Line("  MOV W,#(" + text + ") & $FF");
  sink.Line("  OR W,#(" + text + ") >> 8 & $FF");
  return sink.Words() - start;
}

std::string SkipIfClear(const BitSource& s) { return (s.inverted ? "  SNB " : "  SB ") + s.test; }
std::string SkipIfSet(const BitSource& s) { return (s.inverted ? "  SB " : "  SNB ") + s.test; }

SourcesRead ReadBitSources(CompilerState& st, CodeSink& sink, const Operand* x, int first, BitSource& a,
                           BitSource& b, const std::string& before) {
  const Operand& ao = LetWord(st, 4);
  const Operand& bo = LetWord(st, 6);
  auto isBit = [](std::uint8_t k) { return k == kBitVar || k == kArrayBit; };
  if (!isBit(OperandKind(ao))) {
    ReportError(st, Err::kInvalidParameter, 4);
    return SourcesRead::kRefused;
  }
  if (!isBit(OperandKind(bo))) {
    ReportError(st, Err::kInvalidParameter, 6);
    return SourcesRead::kRefused;
  }
  for (int i : {4, 6}) {
    const std::string& p = LetWordPrefix(st, i);
    if (!p.empty() && p != "~") {
      ReportError(st, Err::kInvalidUnaryOperator, i);
      return SourcesRead::kRefusedTaken;  // the prefix is the line's one fault
    }
  }
  if (!before.empty()) sink.Line(before);
  a.kind = OperandKind(ao);
  b.kind = OperandKind(bo);
  a.inverted = LetWordPrefix(st, 4) == "~";
  b.inverted = LetWordPrefix(st, 6) == "~";
  const bool loads = a.kind == kArrayBit || b.kind == kArrayBit;
  // STATUS is kept before the first load, whose address code and bank restore change its flags.
  bool statusKept = false;
  auto direct = [&](BitSource& s, const Operand& o) {
    // A flag of STATUS that is x itself is read from the kept copy, not in place.
    s.isX = x != nullptr && SameBit(o, *x) && !(loads && IsStatusBit(o));
    if (loads && IsStatusBit(o)) {
      if (!statusKept) {
        sink.Line("  MOV W,STATUS");
        sink.Line(std::string("  MOV ") + kStatusHolder + ",W");
        statusKept = true;
      }
      s.test = std::string(kStatusHolder) + "." + o.OperandBitText();
    } else {
      s.test = o.OperandText();
    }
  };
  if (a.kind == kBitVar) direct(a, ao);
  if (b.kind == kBitVar) direct(b, bo);
  // The bytes are loaded as they are; a "~" is applied where the bit is tested.
  int r = first;
  for (int i : {4, 6}) {
    BitSource& s = i == 4 ? a : b;
    if (s.kind != kArrayBit) continue;
    const Operand& o = LetWord(st, i);
    EmitElementByteLoad(st, sink, o, "", r, false, true);
    s.test = "__PARAM" + IntText(r) + "." + o.OperandBitText();
    ++r;
  }
  return SourcesRead::kRead;
}

}  // namespace bit_group

namespace {

using bit_group::BitSource;

struct BitX {
  std::string x;  // the bit as written
  std::string byte;
  std::string mask;
  // x is the Z flag: an XOR into STATUS would set Z from its own result, and MOVB Z,/Z reads
  // Z after its first word has written it, so Z is complemented through W instead.
  bool isZ = false;
};

constexpr std::int32_t kZBit = 2;

BitX ReadX(const CompilerState& st) {
  const Operand& xo = LetWord(st, 2);
  return BitX{xo.OperandText(), bit_group::BitByteText(xo), bit_group::BitMask(xo.BitNumber()),
              bit_group::IsStatusBit(xo) && xo.BitNumber() == kZBit};
}

// x := ~x: its byte exclusive-ored with its mask. Z is set from Z's own bit of STATUS
// masked by AND, which is 0 exactly when Z was clear.
void Toggle(CodeSink& sink, const BitX& x) {
  if (x.isZ) {
    sink.Line("  MOV W,#" + x.mask);
    sink.Line("  AND W," + x.byte);
    return;
  }
  sink.Line("  XOR " + x.byte + ",#" + x.mask);
}

// x := 1 when Z is clear (the value just tested was not 0).
void MoveNotZ(CodeSink& sink, const BitX& x) {
  if (x.isZ) {
    Toggle(sink, x);
  } else {
    sink.Line("  MOVB " + x.x + ",/Z");
  }
}

bool CompileBitFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  sink.Line("  TEST __PARAM1");
  MoveNotZ(sink, ReadX(st));
  return true;
}

bool CompileBitCopy(CompilerState& st, CodeSink& sink) {
  if (st.ParamCount != 4 || LetWordText(st, 3) != "=") {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const BitX x = ReadX(st);
  const Operand& xo = LetWord(st, 2);
  const Operand& a = LetWord(st, 4);
  const std::string& t = a.OperandText();
  const std::string& prefix = LetWordPrefix(st, 4);
  switch (OperandKind(a)) {
    case kConstant:
      if (prefix == "-") {
        sink.Line("  SETB " + x.x);
      } else if (IsAssemblerExpression(a)) {
        // Only the assembler knows whether the value is 0: the test is made at run time.
        bit_group::ConstantTestIntoZ(sink, t);
        if (prefix != "~") {
          MoveNotZ(sink, x);
        } else if (!x.isZ) {
          sink.Line("  MOVB " + x.x + ",Z");
        }
      } else {
        const bool set = (a.OperandAddress() != 0) != (prefix == "~");
        sink.Line((set ? "  SETB " : "  CLRB ") + x.x);
      }
      break;
    case kBitVar:
      if (prefix == "-") {
        ReportErrorText(st, Err::kInvalidUnaryOperator, "-");
      } else if (prefix.empty()) {
        sink.Line("  MOVB " + x.x + "," + t);
      } else if (bit_group::SameBit(a, xo)) {
        Toggle(sink, x);
      } else {
        sink.Line("  MOVB " + x.x + ",/" + t);
      }
      break;
    case kByteVar:
      // The bit becomes 1 when the value is not 0; "~" tests the complement, "-" changes
      // nothing of that.
      if (IsWText(t)) {
        // The chip has no TEST W: an OR with 0 sets Z and keeps W.
        sink.Line(prefix == "~" ? "  NOT W" : "  OR W,#0");
      } else {
        sink.Line((prefix == "~" ? "  MOV W,/" : "  TEST ") + t);
      }
      MoveNotZ(sink, x);
      break;
    case kWordVar:
      sink.Line("  MOV W," + t + "_LSB");
      if (prefix == "~") {
        // ~a is 0 only when both bytes are $FF.
        sink.Line("  AND W," + t + "_MSB");
        sink.Line("  NOT W");
      } else {
        sink.Line("  OR W," + t + "_MSB");
      }
      MoveNotZ(sink, x);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      sink.Line("  TEST __PARAM1");
      MoveNotZ(sink, x);
      break;
    case kArrayBit:
      LoadElementByte(st, sink, 4, 1, false, true);
      if (prefix == "-") {
        ReportError(st, Err::kInvalidUnaryOperator, 4);
      } else {
        sink.Line("  MOVB " + x.x + ",__PARAM1." + a.OperandBitText());
      }
      break;
    default:
      ReportError(st, Err::kByteParameterExpected, 4);
      return false;
  }
  // A refused "-" above is the line's one fault: the line is taken.
  return true;
}

// Both operands are x itself: the result does not depend on any other bit.
void SelfOperands(CodeSink& sink, const BitX& x, LetOperator op, const BitSource& a, const BitSource& b) {
  const bool differ = a.inverted != b.inverted;
  if (op == LetOperator::kXor) {
    sink.Line((differ ? "  SETB " : "  CLRB ") + x.x);
  } else if (differ) {
    sink.Line((op == LetOperator::kAnd ? "  CLRB " : "  SETB ") + x.x);
  } else if (a.inverted) {
    Toggle(sink, x);
  } else {
    sink.Line(std::string());  // x = x AND x: nothing to do
  }
}

// Taken whatever its operands: an operand error below is the line's only report.
bool CompileBitOperator(CompilerState& st, CodeSink& sink, LetOperator op) {
  const BitX x = ReadX(st);
  BitSource a, b;
  if (bit_group::ReadBitSources(st, sink, &LetWord(st, 2), 1, a, b) != bit_group::SourcesRead::kRead) return true;
  // x itself goes first, so it is read before it is written.
  if (b.isX && !a.isX) std::swap(a, b);
  if (a.isX && b.isX) {
    SelfOperands(sink, x, op, a, b);
    return true;
  }
  if (a.isX && a.inverted) Toggle(sink, x);
  switch (op) {
    case LetOperator::kAnd:
      if (!a.isX) {
        sink.Line("  SETB " + x.x);
        sink.Line(bit_group::SkipIfClear(a));
        sink.Line("  CLRB " + x.x);
      }
      sink.Line(bit_group::SkipIfClear(b));
      sink.Line("  CLRB " + x.x);
      break;
    case LetOperator::kOr:
      if (!a.isX) {
        sink.Line("  CLRB " + x.x);
        sink.Line(bit_group::SkipIfSet(a));
        sink.Line("  SETB " + x.x);
      }
      sink.Line(bit_group::SkipIfSet(b));
      sink.Line("  SETB " + x.x);
      break;
    default:
      if (!a.isX) sink.Line("  MOVB " + x.x + (a.inverted ? ",/" : ",") + a.test);
      if (x.isZ) {
        // Z := Z XOR b: W gets Z's bit of STATUS, complemented when b is clear; the AND
        // that keeps only that bit sets Z exactly when it is 0.
        sink.Line("  MOV W,#" + x.mask);
        sink.Line(bit_group::SkipIfSet(b));
        sink.Line("  MOV W,#0");
        sink.Line("  XOR W," + x.byte);
        sink.Line("  AND W,#" + x.mask);
        break;
      }
      // The toggle names x's byte: the chip's XOR takes a register, not a bit.
      sink.Line("  MOV W,#0");
      sink.Line(bit_group::SkipIfSet(b));
      sink.Line("  MOV W,#" + x.mask);
      sink.Line("  XOR " + x.byte + ",W");
      break;
  }
  return true;
}

bool CompileBitAnd(CompilerState& st, CodeSink& sink) { return CompileBitOperator(st, sink, LetOperator::kAnd); }
bool CompileBitOr(CompilerState& st, CodeSink& sink) { return CompileBitOperator(st, sink, LetOperator::kOr); }
bool CompileBitXor(CompilerState& st, CodeSink& sink) { return CompileBitOperator(st, sink, LetOperator::kXor); }

// The handlers read the prefixes of words 4 and 6 themselves.
bool BitPrefixApplied(const CompilerState& /*st*/, int /*word*/) { return true; }

constexpr LetOperatorRow kBitOperators[] = {
    {LetOperator::kAnd, CompileBitAnd},
    {LetOperator::kOr, CompileBitOr},
    {LetOperator::kXor, CompileBitXor},
};

constexpr LetGroup kBitGroup{
    .call = CompileBitFuncCall,
    .copy = CompileBitCopy,
    .hasUnaryForm = false,
    .absForm = nullptr,
    .sgnForm = nullptr,
    .copyNeedsEquals = true,
    .operators = kBitOperators,
    .commutative = OperatorSet(LetOperator::kAnd, LetOperator::kOr, LetOperator::kXor),
    .exchange = LetExchange::kHigherKindSecond,
    .refusePrefixOnFirst = true,
    .copyFirst = false,
    .finalError = LetFinalError::kAfterOperatorForm,
    .prefixApplied = BitPrefixApplied,
    .tail = nullptr,
    .tailAfterEveryForm = false,
};

}  // namespace

bool CompileLetBit(CompilerState& st) { return CompileLetGroup(st, kBitGroup); }

}  // namespace vortel
