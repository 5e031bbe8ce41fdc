// The one-byte element group: assignments whose destination is an array element (by a constant
// or a run-time index), a byte on the RAM stack, a one-byte array or a port's direction shadow.
// This file holds the dispatcher, what the handlers share, the copy and the function call.
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_element_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/operand_building.hpp"
#include "core/operands.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

namespace element_group {

namespace {

// Registers that the element address code changes (STATUS through its flags, FSR itself): a copy
// from one of them takes its value before the address code runs.
constexpr std::int32_t kStatusAddress = 0x03;
constexpr std::int32_t kFsrAddress = 0x04;

bool IsWOperand(const Operand& op) { return OperandKind(op) == kByteVar && IsWText(op.OperandText()); }

bool IsWordIndexedByW(const CompilerState& st, int i) {
  const Operand& op = LetWord(st, i);
  const Operand* index = (OperandKind(op) == kArray || OperandKind(op) == kArrayBit) ? ArrayIndexOperand(op) : nullptr;
  return index != nullptr && IsWOperand(*index);
}

}  // namespace

ElementLine ReadElementLine(CompilerState& st, CodeSink& sink, int aWord) {
  const int bWord = aWord == 4 ? 6 : -1;  // the unary forms have no b
  const bool aIsW = IsWOperand(LetWord(st, aWord));
  const bool bIsW = IsWOperand(LetWord(st, bWord));
  const int elementWords[] = {2, aWord, bWord};
  bool indexW = false;
  for (int i : elementWords) indexW = indexW || IsWordIndexedByW(st, i);
  // W's value at the start of the line, before any load goes through W.
  if (aIsW || bIsW || indexW) sink.Line(std::string("  MOV ") + kWHolder + ",W");
  if (indexW) {
    // An element indexed by W takes its index from the holder, which no load changes.
    const Operand* holder = FindSymbol(st, kWHolder);
    for (int i : elementWords) {
      if (holder == nullptr || !IsWordIndexedByW(st, i)) continue;
      Operand* op = NewLineOperand(st);
      *op = LetWord(st, i);
      op->indexOperand = holder;
      st.Operands[static_cast<std::size_t>(i)] = op;
      st.OperandOwned[static_cast<std::size_t>(i)] = 1;
    }
  }
  const Operand& ao = LetWord(st, aWord);
  const Operand& bo = LetWord(st, bWord);
  ElementLine l{st, sink, LetWord(st, 2), ao, bo, ao.OperandText(), bWord > 0 ? bo.OperandText() : std::string()};
  l.ka = OperandKind(ao);
  l.kb = bWord > 0 ? OperandKind(bo) : std::uint8_t{kOtherWord};
  l.pa = LetWordPrefix(st, aWord);
  l.pb = bWord > 0 ? LetWordPrefix(st, bWord) : std::string();
  l.wa = aWord;
  if (aIsW) l.a = kWHolder;
  if (bIsW) l.b = kWHolder;
  l.aBitByte = l.ka == kBitVar ? ao.PartText1() : std::string();
  l.bBitByte = l.kb == kBitVar ? bo.PartText1() : std::string();
  const bool aFlag = l.ka == kBitVar && ao.OperandAddress() == kStatusAddress;
  const bool bFlag = l.kb == kBitVar && bo.OperandAddress() == kStatusAddress;
  if (aFlag || bFlag) {
    sink.Line(std::string("  MOV ") + kStatusHolder + ",STATUS");
    if (aFlag) {
      l.aBitByte = kStatusHolder;
      l.a = std::string(kStatusHolder) + "." + ao.OperandBitText();
    }
    if (bFlag) {
      l.bBitByte = kStatusHolder;
      l.b = std::string(kStatusHolder) + "." + bo.OperandBitText();
    }
  }
  return l;
}

bool ElementInPlace(const CompilerState& st) {
  const Operand& x = LetWord(st, 2);
  const Operand& a = LetWord(st, 4);
  // A prefixed a is x's value changed, which the in-place rows would not apply.
  if (OperandKind(a) != kArray || LetWordText(st, 2) != LetWordText(st, 4) || !LetWordPrefix(st, 4).empty()) {
    return false;
  }
  const Operand* ix = ArrayIndexOperand(x);
  const Operand* ia = ArrayIndexOperand(a);
  if (ix != nullptr && ia != nullptr) return ix->OperandAddress() == ia->OperandAddress();
  if (ix == nullptr && ia == nullptr) return x.OperandAddress() == a.OperandAddress();
  return false;
}

int FsrToX(ElementLine& l, bool afterLoad) { return LoadElementByte(l.st, l.sink, 2, 0, afterLoad, false); }

int StoreToX(ElementLine& l, int n, bool afterLoad) { return StoreElement(l.st, l.sink, 2, n, afterLoad, false); }

std::string ElementValue(ElementLine& l, int i, int spare, bool restoreBefore) {
  const std::string& prefix = LetWordPrefix(l.st, i);
  if (LetWordKind(l.st, i) == kArray && !prefix.empty()) {
    LoadElementByte(l.st, l.sink, i, spare, restoreBefore, false);
    return "__PARAM" + IntText(spare);
  }
  EmitElementByteLoad(l.st, l.sink, LetWord(l.st, i), "", 0, restoreBefore, false);
  return "IND";
}

int LoadElementPlain(ElementLine& l, int i, int n, bool restoreBefore, bool restoreAfter) {
  const Operand& op = LetWord(l.st, i);
  const std::string prefix = OperandKind(op) == kArrayBit ? std::string() : LetWordPrefix(l.st, i);
  return EmitElementByteLoad(l.st, l.sink, op, prefix, n, restoreBefore, restoreAfter);
}

std::string ElementConstant(const Operand& c) {
  return ByteLiteral(c.OperandText(), c.OperandValue(), "");
}

std::string FoldedLiteral(const std::string& text, bool known, std::int64_t value) {
  if (!known) return ByteLiteral(text, kAssemblerExpression, "");
  // The assembler computes the expression at its full width (65535 + 1 is 65536, not 0), so the
  // byte mask is decided on that value.
  const bool fits = value >= -256 && value <= 255;
  return ByteLiteral(text, fits ? static_cast<std::int32_t>(value) : 256, "");
}

void RefuseUnhandledFirst(ElementLine& l) {
  if (!l.taken && l.st.ErrorLine != l.st.LineNo) {
    ReportError(l.st, Err::kByteParameterExpected, l.wa);
  }
}

bool ElementPrefixApplied(const CompilerState& st, int word) {
  const std::uint8_t kind = LetWordKind(st, word);
  if (kind == kArray) return true;  // the loaders apply it
  const LetOperator op = OperatorOfWord(LetWordText(st, 5));
  const bool bitRows = op == LetOperator::kAdd || op == LetOperator::kSubtract;
  // The bit rows of "+" and "-" read "~" as the inverted bit.
  return bitRows && (kind == kBitVar || kind == kArrayBit) && LetWordPrefix(st, word) == "~";
}

namespace {

// --- The copy ------------------------------------------------------------------------------------

void CopyConstant(ElementLine& l) {
  const Operand& a = l.ao;
  if (a.stackRelative != 0) {
    // An offset on the RAM stack: the address is the offset plus the stack pointer.
    FsrToX(l);
    l.Line("  MOV W,#" + l.a);
    l.Line("  ADD W,__STACKPTR");
    l.Line("  MOV IND,W");
  } else if (l.pa != "~" && a.OperandAddress() == 0) {
    FsrToX(l);
    l.Line("  CLR IND");
  } else {
    FsrToX(l);
    l.Line("  MOV IND,#" + ByteLiteral(l.a, a.OperandValue(), l.pa));
  }
  l.taken = true;
}

// x := the bit b of register r as 0 or 1 ("~": the inverted bit; "-": 0 or $FF).
void BitIntoX(ElementLine& l, const std::string& r, const std::string& n) {
  l.Line("  CLR IND");
  if (l.pa == "-") {
    l.Line("  SUBB IND," + r + "." + n);
  } else {
    l.Line("  ADDB IND," + Inv(l.pa) + r + "." + n);
  }
}

void CopyByte(ElementLine& l) {
  const std::int32_t address = l.a == kWHolder ? 0x0C : l.ao.OperandAddress();
  const bool global = l.a == kWHolder || (address < 0x10 && address != kStatusAddress && address != kFsrAddress);
  if (global) {
    // A global register is reachable while FSR points at x.
    FsrToX(l);
    l.Line("  MOV IND," + l.a);
    if (!l.pa.empty()) l.Line("  NOT IND");
    if (l.pa == "-") l.Line("  INC IND");
  } else {
    l.Line("  MOV __PARAM1," + l.a);
    if (!l.pa.empty()) l.Line("  NOT __PARAM1");
    if (l.pa == "-") l.Line("  INC __PARAM1");
    StoreToX(l, 1);
  }
  l.taken = true;
}

void CopyModeRegister(ElementLine& l) {
  CompilerState& st = l.st;
  if (!l.pa.empty()) {
    // The read lands in W and is stored as it is; no prefix would be applied.
    ReportError(st, Err::kInvalidUnaryOperator, 4);
    return;
  }
  const Operand& a = l.ao;
  const std::string reg = a.PartText1();
  const std::string readMode = a.PartText2();
  const std::string writeMode = a.PartText3();
  const std::string& t = a.OperandText();
  const bool isM = t == "M" || t == "MODE";
  FsrToX(l);
  if (!readMode.empty()) {
    SelectMode(st, l.sink, readMode);
  } else if (!writeMode.empty() || !isM) {
    // A register with no read mode cannot be read; OPTION, which has neither mode, would even be
    // overwritten by the "MOV !OPTION,W" that was to read it.
    ReportError(st, Err::kInvalidParameter, 4);
  }
  if (t == "CMP_B" || t == "WKPND_B") l.Line("  MOV W,IND");
  if (isM) {
    l.Line("  MOV W,M");
  } else {
    l.Line("  MOV " + reg + ",W");
  }
  l.Line("  MOV IND,W");
  l.taken = true;
}

// The write-through of a port's direction shadow, then the bank restore.
bool Tail(CompilerState& st, CodeSink& sink) {
  const Operand& x = LetWord(st, 2);
  const std::string reg = x.PartText1();
  if (!reg.empty()) {
    const std::string writeMode = x.PartText3();
    if (writeMode.empty()) {
      ReportError(st, Err::kInvalidParameter, 2);
    } else {
      SelectMode(st, sink, writeMode);
    }
    sink.Line("  MOV " + reg + ",IND");
  }
  RestoreBank(st, sink);
  return true;
}

bool CompileArrayElementFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  // W is lost to the argument loads and the routine, and no register survives the call to keep
  // it: an element indexed by W cannot receive a result.
  if (IsWordIndexedByW(st, 2)) {
    ReportError(st, Err::kInvalidRegisterOperation, 2);
    return false;
  }
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  const Operand& x = LetWord(st, 2);
  StoreElement(st, sink, 2, 1, false, false);
  const int bytes = SubAt(st, subIndex).ResultBytes;
  for (int k = 2; k <= bytes && k <= 5; ++k) {
    sink.Line("  INC FSR");
    if (IsBankSpread(x)) sink.Line("  SETB FSR.4");
    sink.Line("  MOV IND,__PARAM" + IntText(k));
  }
  RestoreBank(st, sink);
  return true;
}

bool CompileArrayElementCopy(CompilerState& st, CodeSink& sink) {
  ElementLine l = ReadElementLine(st, sink, 4);
  switch (l.ka) {
    case kConstant:
      CopyConstant(l);
      break;
    case kBitVar:
      l.Line("  MOV __PARAM1," + l.aBitByte);
      FsrToX(l);
      BitIntoX(l, "__PARAM1", l.ao.OperandBitText());
      l.taken = true;
      break;
    case kArrayBit:
      // The byte is loaded unchanged; the prefix applies to the bit.
      LoadElementPlain(l, 4, 1, false, true);
      FsrToX(l);
      BitIntoX(l, "__PARAM1", l.ao.OperandBitText());
      l.taken = true;
      break;
    case kByteVar:
      CopyByte(l);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, true);
      StoreToX(l, 1);
      l.taken = true;
      break;
    case kModeRegister:
      CopyModeRegister(l);
      break;
    default:
      ReportError(st, Err::kByteParameterExpected, 4);
      break;
  }
  return l.taken;
}

constexpr LetOperatorRow kElementOperators[] = {
    {LetOperator::kAdd, CompileArrayElementAdd},
    {LetOperator::kMultiply, CompileArrayElementMultiply},
    {LetOperator::kAnd, CompileArrayElementAnd},
    {LetOperator::kOr, CompileArrayElementOr},
    {LetOperator::kXor, CompileArrayElementXor},
    {LetOperator::kMin, CompileArrayElementMin},
    {LetOperator::kMax, CompileArrayElementMax},
    {LetOperator::kShiftLeft, CompileArrayElementShiftLeft},
    {LetOperator::kShiftRight, CompileArrayElementShiftRight},
    {LetOperator::kSubtract, CompileArrayElementSubtract},
    {LetOperator::kDivide, CompileArrayElementDivide},
    {LetOperator::kModulo, CompileArrayElementModulo},
    {LetOperator::kAndNot, CompileArrayElementAndNot},
};

constexpr LetGroup kElementGroup{
    .call = CompileArrayElementFuncCall,
    .copy = CompileArrayElementCopy,
    .hasUnaryForm = true,
    .absForm = CompileArrayElementAbs,
    .sgnForm = CompileArrayElementSgn,
    .copyNeedsEquals = false,
    .operators = kElementOperators,
    .commutative = OperatorSet(LetOperator::kAdd, LetOperator::kAnd, LetOperator::kOr, LetOperator::kXor,
                               LetOperator::kMax, LetOperator::kMin, LetOperator::kMultiply),
    .exchange = LetExchange::kConstantSecond,
    .refusePrefixOnFirst = false,
    .copyFirst = false,
    .finalError = LetFinalError::kAfterEveryForm,
    .prefixApplied = ElementPrefixApplied,
    .tail = Tail,
    .tailAfterEveryForm = true,
};

}  // namespace

}  // namespace element_group

bool CompileLetArrayElement(CompilerState& st) { return CompileLetGroup(st, element_group::kElementGroup); }

}  // namespace vortel
