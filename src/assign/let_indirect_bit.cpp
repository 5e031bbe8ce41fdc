// The indirect-bit group: the bit group's forms for a destination reached through FSR, a bit of
// an array element or of a local byte. FSR is pointed at x's byte, the bit is written as
// "IND." + its number, and every accepted form ends with the bank restore.
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_bit_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

using bit_group::BitSource;

std::string IndBit(const CompilerState& st) { return "IND." + LetWord(st, 2).OperandBitText(); }

// Where x's index is W, a form that goes through W before it points FSR at x keeps the index
// here first.
constexpr const char* kIndexHolder = "__PARAM5";

bool IndexedByW(const CompilerState& st) {
  const Operand* index = ArrayIndexOperand(LetWord(st, 2));
  return index != nullptr && OperandKind(*index) == kByteVar && IsWText(index->OperandText());
}

// Keeps an index held in W before the form's first line changes W; returns whether it did.
bool KeepWIndex(const CompilerState& st, CodeSink& sink) {
  if (!IndexedByW(st)) return false;
  sink.Line(std::string("  MOV ") + kIndexHolder + ",W");
  return true;
}

// FSR to x's byte. restoreBefore: FSR was moved since the line began (or a routine ran), so the
// current bank is selected again before x's index is read; wKept: the index waits in
// kIndexHolder.
void PointAtX(CompilerState& st, CodeSink& sink, bool restoreBefore, bool wKept = false) {
  if (wKept) sink.Line(std::string("  MOV W,") + kIndexHolder);
  LoadElementByte(st, sink, 2, 0, restoreBefore, false);
}

// x := (__PARAM1 is not 0), then the bank restore; the line is taken.
bool StoreTruthOfParam1(CompilerState& st, CodeSink& sink, bool restoreBefore, bool wKept = false) {
  PointAtX(st, sink, restoreBefore, wKept);
  sink.Line("  TEST __PARAM1");
  sink.Line("  MOVB " + IndBit(st) + ",/Z");
  RestoreBank(st, sink);
  return true;
}

bool CompileIndirectBitFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  // W is lost to the argument loads and the routine, and no register survives the call to keep
  // it: a bit of an element indexed by W cannot receive a result.
  if (IndexedByW(st)) {
    ReportError(st, Err::kInvalidRegisterOperation, 2);
    return false;
  }
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  // The routine may leave another bank selected.
  return StoreTruthOfParam1(st, sink, true);
}

// Whether two bits reached through FSR are the same bit of the same byte: the same element
// text, index operand and bit number.
bool SameIndirectBit(const Operand& a, const Operand& b) {
  return a.OperandText() == b.OperandText() && a.OperandByteText() == b.OperandByteText() &&
         ArrayIndexOperand(a) == ArrayIndexOperand(b) && a.BitNumber() == b.BitNumber() &&
         a.OperandIsLocal() == b.OperandIsLocal();
}

void CopyBitVariable(CompilerState& st, CodeSink& sink, const Operand& a, const std::string& prefix) {
  const std::string x = IndBit(st);
  const std::string inv = prefix == "~" ? "/" : "";
  if (a.OperandAddress() < 0x10) {
    // A global register, reachable whatever FSR selects. STATUS is kept first: x's address code
    // changes its flags.
    std::string bit = a.OperandText();
    bool wKept = false;
    if (bit_group::IsStatusBit(a) && prefix != "-") {
      wKept = KeepWIndex(st, sink);
      sink.Line("  MOV W,STATUS");
      sink.Line(std::string("  MOV ") + bit_group::kStatusHolder + ",W");
      bit = std::string(bit_group::kStatusHolder) + "." + a.OperandBitText();
    }
    PointAtX(st, sink, false, wKept);
    if (prefix == "-") {
      ReportErrorText(st, Err::kInvalidUnaryOperator, "-");
    } else {
      sink.Line("  MOVB " + x + "," + inv + bit);
    }
    RestoreBank(st, sink);
    return;
  }
  // A banked register: x's byte is fetched, changed while the bank is selected, and put back.
  const std::string n = LetWord(st, 2).OperandBitText();
  PointAtX(st, sink, false);
  sink.Line("  MOV __PARAM2,IND");
  sink.Line("  MOV __PARAM1,FSR");
  RestoreBank(st, sink);
  if (prefix == "-") {
    ReportErrorText(st, Err::kInvalidUnaryOperator, "-");
  } else {
    sink.Line("  MOVB __PARAM2." + n + "," + inv + a.OperandText());
  }
  sink.Line("  MOV FSR,__PARAM1");
  sink.Line("  MOV IND,__PARAM2");
  RestoreBank(st, sink);
}

bool CompileIndirectBitCopy(CompilerState& st, CodeSink& sink) {
  if (st.ParamCount != 4 || LetWordText(st, 3) != "=") {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const Operand& xo = LetWord(st, 2);
  const Operand& a = LetWord(st, 4);
  const std::string& t = a.OperandText();
  const std::string& prefix = LetWordPrefix(st, 4);
  const std::string x = IndBit(st);
  switch (OperandKind(a)) {
    case kConstant:
      PointAtX(st, sink, false);
      if (prefix == "-") {
        sink.Line("  SETB " + x);
      } else if (IsAssemblerExpression(a)) {
        // Only the assembler knows whether the value is 0: the test is made at run time.
        bit_group::ConstantTestIntoZ(sink, t);
        sink.Line("  MOVB " + x + (prefix == "~" ? ",Z" : ",/Z"));
      } else {
        const bool set = (a.OperandAddress() != 0) != (prefix == "~");
        sink.Line((set ? "  SETB " : "  CLRB ") + x);
      }
      RestoreBank(st, sink);
      break;
    case kBitVar:
      CopyBitVariable(st, sink, a, prefix);
      break;
    case kArrayBit:
      if (prefix == "~" && SameIndirectBit(a, xo)) {
        PointAtX(st, sink, false);
        sink.Line("  XOR IND,#" + bit_group::BitMask(xo.BitNumber()));
        RestoreBank(st, sink);
        break;
      }
      // a's byte into __PARAM2 (the loader complements it for "~"), then x's.
      {
        const bool wKept = KeepWIndex(st, sink);
        LoadElementByte(st, sink, 4, 2, false, false);
        PointAtX(st, sink, true, wKept);
      }
      if (prefix == "-") {
        ReportErrorText(st, Err::kInvalidUnaryOperator, "-");
      } else {
        sink.Line("  MOVB " + x + ",__PARAM2." + a.OperandBitText());
      }
      RestoreBank(st, sink);
      break;
    case kByteVar: {
      // The bit becomes 1 when the value is not 0; the loader applies "~" and "-".
      const bool wKept = KeepWIndex(st, sink);
      if (IsWText(t)) {
        // -W is 0 exactly when W is.
        if (prefix == "~") sink.Line("  NOT W");
        sink.Line("  MOV __PARAM1,W");
      } else {
        LoadByteVarToParam(st, sink, 4, 1);
      }
      return StoreTruthOfParam1(st, sink, false, wKept);
    }
    case kWordVar: {
      const bool wKept = KeepWIndex(st, sink);
      sink.Line("  MOV W," + t + "_LSB");
      if (prefix == "~") {
        // ~a is 0 only when both bytes are $FF.
        sink.Line("  AND W," + t + "_MSB");
        sink.Line("  NOT W");
      } else {
        sink.Line("  OR W," + t + "_MSB");
      }
      sink.Line("  MOV __PARAM1,W");
      return StoreTruthOfParam1(st, sink, false, wKept);
    }
    case kArray: {
      const bool wKept = KeepWIndex(st, sink);
      LoadElementByte(st, sink, 4, 1, false, true);
      return StoreTruthOfParam1(st, sink, false, wKept);
    }
    default:
      ReportError(st, Err::kByteParameterExpected, 4);
      return false;
  }
  // A refused "-" above is the line's one fault: the line is taken.
  return true;
}

// The result is formed in bit 0 of __PARAM1 and then stored into x.
bool CompileIndirectBitOperator(CompilerState& st, CodeSink& sink, LetOperator op) {
  BitSource a, b;
  const bool wKept = IndexedByW(st);
  const std::string keep = std::string("  MOV ") + kIndexHolder + ",W";
  const bit_group::SourcesRead read =
      bit_group::ReadBitSources(st, sink, nullptr, 2, a, b, wKept ? keep : std::string());
  if (read != bit_group::SourcesRead::kRead) return read == bit_group::SourcesRead::kRefusedTaken;
  switch (op) {
    case LetOperator::kAnd:
      sink.Line("  SETB __PARAM1.0");
      sink.Line(bit_group::SkipIfClear(a));
      sink.Line("  CLRB __PARAM1.0");
      sink.Line(bit_group::SkipIfClear(b));
      sink.Line("  CLRB __PARAM1.0");
      break;
    case LetOperator::kOr:
      sink.Line("  CLRB __PARAM1.0");
      sink.Line(bit_group::SkipIfSet(a));
      sink.Line("  SETB __PARAM1.0");
      sink.Line(bit_group::SkipIfSet(b));
      sink.Line("  SETB __PARAM1.0");
      break;
    default:
      sink.Line("  MOVB __PARAM1.0," + std::string(a.inverted ? "/" : "") + a.test);
      sink.Line("  MOV W,#0");
      sink.Line(bit_group::SkipIfSet(b));
      sink.Line("  MOV W,#1");
      sink.Line("  XOR __PARAM1,W");
      break;
  }
  if (wKept) sink.Line(std::string("  MOV W,") + kIndexHolder);
  StoreElement(st, sink, 2, 0, false, false);
  sink.Line("  MOVB " + IndBit(st) + ",__PARAM1.0");
  RestoreBank(st, sink);
  return true;
}

bool CompileIndirectBitAnd(CompilerState& st, CodeSink& sink) {
  return CompileIndirectBitOperator(st, sink, LetOperator::kAnd);
}
bool CompileIndirectBitOr(CompilerState& st, CodeSink& sink) {
  return CompileIndirectBitOperator(st, sink, LetOperator::kOr);
}
bool CompileIndirectBitXor(CompilerState& st, CodeSink& sink) {
  return CompileIndirectBitOperator(st, sink, LetOperator::kXor);
}

bool IndirectPrefixApplied(const CompilerState& /*st*/, int /*word*/) { return true; }

constexpr LetOperatorRow kIndirectBitOperators[] = {
    {LetOperator::kAnd, CompileIndirectBitAnd},
    {LetOperator::kOr, CompileIndirectBitOr},
    {LetOperator::kXor, CompileIndirectBitXor},
};

constexpr LetGroup kIndirectBitGroup{
    .call = CompileIndirectBitFuncCall,
    .copy = CompileIndirectBitCopy,
    .hasUnaryForm = false,
    .absForm = nullptr,
    .sgnForm = nullptr,
    .copyNeedsEquals = true,
    .operators = kIndirectBitOperators,
    .commutative = OperatorSet(LetOperator::kAnd, LetOperator::kOr, LetOperator::kXor),
    .exchange = LetExchange::kHigherKindSecond,
    .refusePrefixOnFirst = true,
    .copyFirst = false,
    .finalError = LetFinalError::kAfterOperatorForm,
    .prefixApplied = IndirectPrefixApplied,
    .tail = nullptr,
    .tailAfterEveryForm = false,
};

}  // namespace

bool CompileLetIndirectBit(CompilerState& st) { return CompileLetGroup(st, kIndirectBitGroup); }

}  // namespace vortel
