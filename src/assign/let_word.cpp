// The word group: the dispatcher's traits, the function call, the copy x = a, the byte pair
// x = lo , hi, and ABS and SGN, for a destination that is a word variable.
#include "assign/let_word.hpp"

#include <string>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_word_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/operand_building.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

namespace word_group {

const std::string& Dest(const CompilerState& st) { return WordOperand(st, 2).OperandText(); }

LetOperator LineOperator(const CompilerState& st) { return OperatorOfWord(WordText(st, 5)); }

namespace {

// The operators whose handler reads b after the copy x := a has been written.
bool ReadsSecondAfterCopy(LetOperator op) {
  switch (op) {
    case LetOperator::kSubtract:
    case LetOperator::kShiftLeft:
    case LetOperator::kShiftRight:
    case LetOperator::kMin:
    case LetOperator::kMax:
    case LetOperator::kAndNot:
      return true;
    default:
      return false;
  }
}

// The copy x := a runs before the operator (every operator but those beginning with "*", "/"
// or ",").
bool CopiesFirst(const CompilerState& st) {
  const std::string& op = WordText(st, 5);
  return !(op.starts_with('*') || op.starts_with('/') || op.starts_with(','));
}

// The status register, whose flags the copy x := a may change before the operator reads one.
constexpr std::int32_t kStatusAddress = 0x03;

// The operators that take a bit b as the value 0 or 1.
bool TakesBit(LetOperator op) {
  return op == LetOperator::kAdd || op == LetOperator::kSubtract || op == LetOperator::kAnd ||
         op == LetOperator::kOr || op == LetOperator::kXor;
}

}  // namespace

bool OverlapsDest(const CompilerState& st, int word) {
  const Operand& v = WordOperand(st, word);
  const std::uint8_t kind = OperandKind(v);
  if ((kind != kByteVar && kind != kBitVar) || IsWText(v.OperandText())) return false;
  const std::int32_t at = WordOperand(st, 2).OperandAddress();
  return v.OperandAddress() == at || v.OperandAddress() == at + 1;
}

bool SecondSavedFromFlag(const CompilerState& st) {
  const std::string& prefix = WordPrefix(st, 6);
  const bool flagOrBitOfX = WordOperand(st, 6).OperandAddress() == kStatusAddress || OverlapsDest(st, 6);
  return st.ParamCount == 6 && KindOf(st, 6) == kBitVar && flagOrBitOfX && (prefix.empty() || prefix == "~") &&
         TakesBit(LineOperator(st)) && CopiesFirst(st);
}

bool FirstSavedFromW(const CompilerState& st) {
  if (st.ParamCount != 6 || !CopiesFirst(st)) return false;
  const bool andNot = LineOperator(st) == LetOperator::kAndNot;
  if (KindOf(st, 4) == kByteVar && OverlapsDest(st, 4)) return andNot;
  if (!IsWorkRegisterWord(st, 4)) return false;
  return SecondSavedFromDest(st) || SecondSavedFromFlag(st) || andNot;
}

bool IsDest(const CompilerState& st, int word) {
  return KindOf(st, word) == kWordVar &&
         (WordOperand(st, word).OperandText() == Dest(st) ||
          WordOperand(st, word).OperandAddress() == WordOperand(st, 2).OperandAddress());
}

bool SecondSavedFromDest(const CompilerState& st) {
  if (st.ParamCount != 6 || !IsDest(st, 6)) return false;
  // Another name for x escapes the exchange of the commutative operators, which compares texts.
  const bool alias = WordOperand(st, 6).OperandText() != Dest(st);
  return ReadsSecondAfterCopy(LineOperator(st)) || (alias && CopiesFirst(st));
}

bool SecondSavedFromW(const CompilerState& st) {
  const bool volatileByte = IsWorkRegisterWord(st, 6) || (KindOf(st, 6) == kByteVar && OverlapsDest(st, 6));
  return st.ParamCount == 6 && volatileByte && LineOperator(st) != LetOperator::kNone && CopiesFirst(st);
}

Second ReadSecond(const CompilerState& st) {
  Second b;
  b.op = &WordOperand(st, 6);
  b.kind = OperandKind(*b.op);
  b.text = b.op->OperandText();
  if (SecondSavedFromDest(st)) {
    b.lsb = "__PARAM3";
    b.msb = "__PARAM4";
  } else if (SecondSavedFromW(st)) {
    b.text = kSavedW;
  } else if (SecondSavedFromFlag(st)) {
    // The flag as the byte 0 or 1 (its prefix applied by the save): the byte rows give the same.
    b.kind = kByteVar;
    b.text = kSavedW;
  } else {
    b.lsb = Lsb(b.text);
    b.msb = Msb(b.text);
  }
  return b;
}

ConstantValue ValueOf(const Operand& op) {
  ConstantValue v;
  v.known = !IsAssemblerExpression(op);
  v.c = op.OperandAddress();
  v.exact = op.OperandValue() == v.c;
  const auto u = static_cast<std::uint32_t>(v.c) & 0xFFFFu;
  v.low = static_cast<int>(u & 0xFFu);
  v.high = static_cast<int>(u >> 8);
  return v;
}

}  // namespace word_group

using namespace word_group;

namespace {

// --- The copy ---------------------------------------------------------------------------------

bool KnownPrefix(const std::string& prefix) { return prefix.empty() || prefix == "~" || prefix == "-"; }

void CopyWord(CodeSink& sink, const std::string& x, const std::string& a, const std::string& prefix) {
  if (prefix.empty()) {
    if (a == x) return;
    sink.Line("  MOV " + Lsb(x) + "," + Lsb(a));
    sink.Line("  MOV " + Msb(x) + "," + Msb(a));
    return;
  }
  if (a == x) {
    sink.Line("  NOT " + Lsb(x));
    sink.Line("  NOT " + Msb(x));
  } else {
    sink.Line("  MOV W,/" + Lsb(a));
    sink.Line("  MOV " + Lsb(x) + ",W");
    sink.Line("  MOV W,/" + Msb(a));
    sink.Line("  MOV " + Msb(x) + ",W");
  }
  if (prefix == "-") {
    sink.Line("  INC " + Lsb(x));
    sink.Line("  ADDB " + Msb(x) + ",Z");
  }
}

// W := the complement of a byte; W itself is complemented in place (there is no MOV W,/W).
void ComplementIntoW(CodeSink& sink, const std::string& a) {
  sink.Line(IsWText(a) ? std::string("  NOT W") : "  MOV W,/" + a);
}

void CopyByte(CodeSink& sink, const std::string& x, const std::string& a, const std::string& prefix) {
  if (prefix.empty()) {
    sink.Line("  MOV " + Lsb(x) + "," + a);
    sink.Line("  CLR " + Msb(x));
  } else if (prefix == "-") {
    ComplementIntoW(sink, a);
    sink.Line("  MOV " + Lsb(x) + ",W");
    sink.Line("  MOV " + Msb(x) + ",#$FF");
    sink.Line("  INC " + Lsb(x));
    sink.Line("  ADDB " + Msb(x) + ",Z");
  } else {
    ComplementIntoW(sink, a);
    sink.Line("  MOV " + Lsb(x) + ",W");
    sink.Line("  CLR " + Msb(x));
  }
}

// x := a bit as 0 or 1 ("~": 1 when it is clear; "-": 0 or -1). When the bit is Z, or a bit of
// x itself, clearing x first would change it: the value is then made in W (MOV W,#k leaves the
// flags alone) and stored.
void CopyBit(CodeSink& sink, const std::string& x, const std::string& bit, const std::string& prefix,
             bool readFirst) {
  if (readFirst) {
    sink.Line("  MOV W,#0");
    sink.Line((prefix == "~" ? "  SB " : "  SNB ") + bit);
    sink.Line(prefix == "-" ? std::string("  MOV W,#$FF") : std::string("  MOV W,#1"));
    sink.Line("  MOV " + Lsb(x) + ",W");
    sink.Line(prefix == "-" ? "  MOV " + Msb(x) + ",W" : "  CLR " + Msb(x));
    return;
  }
  sink.Line("  CLR " + Lsb(x));
  sink.Line("  CLR " + Msb(x));
  if (prefix == "-") {
    sink.Line("  SUBB " + Lsb(x) + "," + bit);
    sink.Line("  SUBB " + Msb(x) + ",/Z");
  } else if (prefix == "~") {
    sink.Line("  ADDB " + Lsb(x) + ",/" + bit);
  } else {
    sink.Line("  ADDB " + Lsb(x) + "," + bit);
  }
}

void CopyConstant(const CompilerState& st, CodeSink& sink, const std::string& x, const Operand& a,
                  const std::string& prefix) {
  const std::string& t = a.OperandText();
  if (st.ParamCount == 6 && WordText(st, 5) == "-" && OperandKind(a) == kConstant &&
      KindOf(st, 6) == kConstant) {
    // Both operands are constants: the assembler computes the difference, unless its high byte
    // would be no byte literal; the compiler then writes the difference's two bytes.
    const Operand& b = WordOperand(st, 6);
    const std::int64_t diff = static_cast<std::int64_t>(a.OperandValue()) - b.OperandValue();
    const bool known = !IsAssemblerExpression(a) && !IsAssemblerExpression(b);
    if (known && ((diff >> 8) < -256 || (diff >> 8) > 255)) {
      const std::int64_t v = diff & 0xFFFF;
      sink.Line("  MOV " + Lsb(x) + ",#" + IntText(v & 0xFF));
      sink.Line("  MOV " + Msb(x) + ",#" + IntText(v >> 8));
      return;
    }
    const std::string d = "((" + t + " - " + b.OperandText() + ")";
    sink.Line("  MOV " + Lsb(x) + ",#" + d + " & 255)");
    sink.Line("  MOV " + Msb(x) + ",#" + d + (known ? " >> 8)" : " >> 8) & 255"));
  } else if (prefix != "~" && a.OperandValue() == 0) {
    sink.Line("  CLR " + Lsb(x));
    sink.Line("  CLR " + Msb(x));
  } else if (prefix.empty()) {
    sink.Line("  MOV " + Lsb(x) + ",#" + t + " & 255");
    sink.Line("  MOV " + Msb(x) + ",#" + t + " >> 8");
  } else if (prefix == "-") {
    sink.Line("  MOV " + Lsb(x) + ",#(-" + t + " & 255)");
    sink.Line("  MOV " + Msb(x) + ",#(-" + t + " >> 8)");
  } else {
    sink.Line("  MOV " + Lsb(x) + ",#(" + t + " & 255) ^ 255");
    sink.Line("  MOV " + Msb(x) + ",#(" + t + " >> 8) ^ 255");
  }
}

// Reads a register of the MODE family into W: the read mode is selected (error 8 at the word
// for a register that cannot be read), then the read. CMP_B and WKPND_B are read by the write
// that exchanges W with them, so `exchangeFrom` (a byte of x) goes into the register.
void ReadModeRegister(CompilerState& st, CodeSink& sink, const Operand& a, int word, const std::string& exchangeFrom) {
  const std::string& t = a.OperandText();
  const std::string readMode = a.PartText2();
  const bool isM = t == "M" || t == "MODE";
  if (!readMode.empty()) {
    SelectMode(st, sink, readMode);
  } else if (!a.PartText3().empty() || !isM) {
    // A register with no read mode cannot be read; OPTION, which has neither mode, would even
    // be overwritten by the "MOV !OPTION,W" that was to read it.
    sink.Report(Err::kInvalidParameter, word);
  }
  if (t == "CMP_B" || t == "WKPND_B") {
    sink.Line("  MOV " + a.PartText1() + "," + exchangeFrom);
  } else if (isM) {
    sink.Line("  MOV W,M");
  } else {
    sink.Line("  MOV " + a.PartText1() + ",W");
  }
}

// --- The byte pair ----------------------------------------------------------------------------

// A byte literal as the source wrote it, whose value is `value`; a value no literal holds, or
// one only the assembler knows, keeps its low byte.
std::string HalfLiteral(const std::string& text, const Operand& c, std::int64_t value) {
  return (IsAssemblerExpression(c) || value < -256 || value > 255) ? text + " & 255" : text;
}

// kept: when not empty, the register that already holds the half's byte source (a byte variable
// or W), which is read in its place.
bool CompileHalf(CompilerState& st, CodeSink& sink, int word, const std::string& s, const std::string& kept = "") {
  const std::string xs = Dest(st) + s;
  const Operand& v = WordOperand(st, word);
  const std::string& t = kept.empty() ? v.OperandText() : kept;
  const std::string& prefix = WordPrefix(st, word);
  const std::uint8_t kind = OperandKind(v);
  if ((kind == kByteVar || kind == kArray) && !KnownPrefix(prefix)) {
    ReportErrorText(st, Err::kInvalidUnaryOperator, prefix);
    return false;
  }
  switch (kind) {
    case kByteVar:
    case kArray: {
      std::string source = t;
      if (kind == kArray) {
        EmitElementByteLoad(st, sink, v, "", 1, false, true);
        source = "__PARAM1";
      }
      if (prefix.empty()) {
        sink.Line("  MOV " + xs + "," + source);
      } else {
        ComplementIntoW(sink, source);
        sink.Line("  MOV " + xs + ",W");
        if (prefix == "-") sink.Line("  INC " + xs);
      }
      break;
    }
    case kConstant:
      if (prefix != "~" && v.OperandValue() == 0) {
        sink.Line("  CLR " + xs);
      } else if (prefix.empty()) {
        sink.Line("  MOV " + xs + ",#" + HalfLiteral(t, v, v.OperandValue()));
      } else if (prefix == "-") {
        sink.Line("  MOV " + xs + ",#" + HalfLiteral("-" + t, v, -static_cast<std::int64_t>(v.OperandValue())));
      } else {
        sink.Line("  MOV " + xs + ",#" + HalfLiteral(t + " ^ 255", v, v.OperandValue() ^ 255));
      }
      break;
    case kModeRegister:
      ReadModeRegister(st, sink, v, word, xs);
      sink.Line("  MOV " + xs + ",W");
      break;
    default:
      sink.Report(Err::kInvalidParameter, word);
      return false;
  }
  return true;
}

// --- ABS and SGN ------------------------------------------------------------------------------

// The operand of a unary form (word 5), with its prefix settled: a prefixed constant takes it
// into its value, a prefixed variable is refused (error 6). Returns false after such a report.
bool SettleUnaryOperand(CompilerState& st) {
  if (KindOf(st, 5) == kArray) return true;  // the element loader applies the prefix
  return SettleUnappliedPrefix(st, 5);
}

// W is no register that a bit test or a MOV W,fr could read: its value waits in __PARAM1.
// W is no register that a bit test or a MOV W,fr could read, and a byte of x is cleared before
// SGN reads it: their value waits in __PARAM1.
std::string UnaryByteSource(CompilerState& st, CodeSink& sink) {
  const std::string& a = WordOperand(st, 5).OperandText();
  if (IsWText(a)) {
    sink.Line("  MOV __PARAM1,W");
  } else if (OverlapsDest(st, 5)) {
    sink.Line("  MOV __PARAM1," + a);
  } else {
    return a;
  }
  return "__PARAM1";
}

// x := |a| of the 16-bit signed value lo/hi. The sign goes into C first, so that it is still
// known after x is written (x may be a itself); a negative value whose low byte is 0 borrows
// from the high byte.
void AbsOfWord(CodeSink& sink, const std::string& x, const std::string& lo, const std::string& hi) {
  sink.Line("  MOV W,<<" + hi);
  sink.Line("  MOV W," + lo);
  sink.Line("  SNB " + hi + ".7");
  sink.Line("  MOV W,--" + lo);
  sink.Line("  SNB " + hi + ".7");
  sink.Line("  NOT W");
  sink.Line("  MOV " + Lsb(x) + ",W");
  sink.Line("  MOV W," + hi);
  sink.Line("  SNB " + hi + ".7");
  sink.Line("  NOT W");
  sink.Line("  MOV " + Msb(x) + ",W");
  sink.Line("  TEST " + Lsb(x));
  sink.Line("  SC");
  sink.Line("  CLZ");
  sink.Line("  ADDB " + Msb(x) + ",Z");
}

// x := SGN of the 16-bit value lo/hi (lo, hi registers other than x's bytes).
void SgnOfWord(CodeSink& sink, const std::string& x, const std::string& lo, const std::string& hi) {
  sink.Line("  CLR " + Lsb(x));
  sink.Line("  CLR " + Msb(x));
  sink.Line("  SUBB " + Lsb(x) + "," + hi + ".7");
  sink.Line("  SUBB " + Msb(x) + "," + hi + ".7");
  sink.Line("  MOV W," + lo);
  sink.Line("  OR W," + hi);
  sink.Line("  SZ");
  sink.Line("  SETB " + Lsb(x) + ".0");
}

// x := SGN x: the value is read into W before x is written.
void SgnInPlace(CodeSink& sink, const std::string& x) {
  sink.Line("  MOV W," + Lsb(x));
  sink.Line("  OR W," + Msb(x));
  sink.Line("  SZ");
  sink.Line("  MOV W,#1");
  sink.Line("  SNB " + Msb(x) + ".7");
  sink.Line("  MOV W,#$FF");
  sink.Line("  MOV " + Lsb(x) + ",W");
  sink.Line("  CLR " + Msb(x));
  sink.Line("  SNB " + Lsb(x) + ".7");
  sink.Line("  DEC " + Msb(x));
}

// Which prefixes the handler of the line's operator applies itself; the others are settled
// before it runs (a prefixed constant takes the prefix into its value, a prefixed variable is
// refused with error 6).
bool WordPrefixApplied(const CompilerState& st, int word) {
  const LetOperator op = LineOperator(st);
  const std::uint8_t kind = KindOf(st, word);
  if (op == LetOperator::kBytePair) return true;  // each half applies its prefix
  const bool multiply =
      op == LetOperator::kMultiply || op == LetOperator::kMultiplyMiddle || op == LetOperator::kMultiplyHigh;
  const bool divide = op == LetOperator::kDivide || op == LetOperator::kModulo;
  if (multiply || divide) {
    // Elements are loaded by the loaders, which apply the prefix; a multiplier b is only
    // pointed at, so its prefix would be lost.
    return kind == kArray && !(multiply && word == 6);
  }
  if (word == 4) return kind != kConstant;  // the copy x := a applies it; constants fold
  // b: elements through their loaders; a bit's "~" is applied by the bit rows.
  return kind == kArray || kind == kBitVar || kind == kArrayBit;
}

constexpr LetOperatorRow kWordOperators[] = {
    {LetOperator::kBytePair, CompileWordFromBytes},
    {LetOperator::kAdd, CompileWordAdd},
    {LetOperator::kSubtract, CompileWordSubtract},
    {LetOperator::kAnd, CompileWordAnd},
    {LetOperator::kAndNot, CompileWordAndNot},
    {LetOperator::kOr, CompileWordOr},
    {LetOperator::kXor, CompileWordXor},
    {LetOperator::kShiftLeft, CompileWordShiftLeft},
    {LetOperator::kShiftRight, CompileWordShiftRight},
    {LetOperator::kMin, CompileWordMin},
    {LetOperator::kMax, CompileWordMax},
    {LetOperator::kMultiply, CompileWordMultiply},
    {LetOperator::kMultiplyMiddle, CompileWordMultiplyMiddle},
    {LetOperator::kMultiplyHigh, CompileWordMultiplyHigh},
    {LetOperator::kDivide, CompileWordDivide},
    {LetOperator::kModulo, CompileWordModulo},
};

constexpr LetGroup kWordGroup{
    .call = CompileWordFuncCall,
    .copy = CompileWordCopy,
    .hasUnaryForm = true,
    .absForm = CompileWordAbs,
    .sgnForm = CompileWordSgn,
    .copyNeedsEquals = false,
    .operators = kWordOperators,
    .commutative = OperatorSet(LetOperator::kAdd, LetOperator::kAnd, LetOperator::kOr, LetOperator::kXor,
                               LetOperator::kMultiply, LetOperator::kMultiplyHigh, LetOperator::kMultiplyMiddle),
    .exchange = LetExchange::kConstantSecond,
    .refusePrefixOnFirst = false,
    .copyFirst = true,
    .finalError = LetFinalError::kAfterOperatorForm,
    .prefixApplied = WordPrefixApplied,
    .tail = nullptr,
    .tailAfterEveryForm = false,
};

}  // namespace

namespace word_group {

bool DestInWorkRegisters(const CompilerState& st, int count) {
  const Operand* first = FindSymbol(st, "__PARAM1");
  if (first == nullptr) return false;
  const std::int32_t p = first->OperandAddress();
  const Operand& x = WordOperand(st, 2);
  const std::int32_t at = x.OperandAddress();
  return x.OperandIsLocal() == 0 && at + 1 >= p && at < p + count;
}

}  // namespace word_group

bool CompileLetWord(CompilerState& st) {
  ReduceWideWordConstants(st);
  return CompileLetGroup(st, kWordGroup);
}

bool CompileWordFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  const std::string& x = Dest(st);
  const bool intoParams = EqualsUpper(x, "__WPARAM12");
  const int result = SubAt(st, subIndex).ResultBytes;
  // x_LSB at __PARAM2 (__WPARAM23): the high byte is taken from __PARAM2 before the low byte
  // overwrites it.
  const Operand* second = FindSymbol(st, "__PARAM2");
  if (result != 1 && second != nullptr && WordOperand(st, 2).OperandIsLocal() == 0 &&
      WordOperand(st, 2).OperandAddress() == second->OperandAddress()) {
    sink.Line("  MOV " + Msb(x) + ",__PARAM2");
    sink.Line("  MOV " + Lsb(x) + ",__PARAM1");
    return true;
  }
  if (!intoParams) sink.Line("  MOV " + Lsb(x) + ",__PARAM1");
  if (result == 1) {
    sink.Line("  CLR " + Msb(x));
  } else if (!intoParams) {
    sink.Line("  MOV " + Msb(x) + ",__PARAM2");
  }
  return true;
}

bool CompileWordCopy(CompilerState& st, CodeSink& sink) {
  const std::string& x = Dest(st);
  const bool wSaved = FirstSavedFromW(st);
  if (wSaved) {
    const std::string& a = WordOperand(st, 4).OperandText();
    sink.Line(std::string("  MOV ") + kSavedFirstW + "," + (IsWText(a) ? std::string("W") : a));
  }
  if (SecondSavedFromDest(st)) {
    sink.Line("  MOV __PARAM3," + Lsb(x));
    sink.Line("  MOV __PARAM4," + Msb(x));
  } else if (SecondSavedFromW(st)) {
    const std::string& b = WordOperand(st, 6).OperandText();
    sink.Line(std::string("  MOV ") + kSavedW + "," + (IsWText(b) ? std::string("W") : b));
  } else if (SecondSavedFromFlag(st)) {
    // MOV W,#k changes no flag.
    sink.Line("  MOV W,#0");
    sink.Line((WordPrefix(st, 6) == "~" ? "  SB " : "  SNB ") + WordOperand(st, 6).OperandText());
    sink.Line("  MOV W,#1");
    sink.Line(std::string("  MOV ") + kSavedW + ",W");
  }
  const Operand& a = WordOperand(st, 4);
  const std::string t = wSaved ? std::string(kSavedFirstW) : a.OperandText();
  const std::string& prefix = WordPrefix(st, 4);
  const std::uint8_t kind = OperandKind(a);
  if ((kind == kWordVar || kind == kByteVar) && !KnownPrefix(prefix)) {
    ReportErrorText(st, Err::kInvalidUnaryOperator, prefix);
    return false;
  }
  switch (kind) {
    case kWordVar:
      // x = x needs no code; the empty line keeps the source line in the listing.
      if (st.ParamCount == 4 && t == x && prefix.empty()) sink.Line("");
      CopyWord(sink, x, t, prefix);
      break;
    case kByteVar:
      CopyByte(sink, x, t, prefix);
      break;
    case kArray:
      LoadElementWord(st, sink, 4, 1, false, true);
      sink.Line("  MOV " + Lsb(x) + ",__PARAM1");
      sink.Line("  MOV " + Msb(x) + ",__PARAM2");
      break;
    case kBitVar: {
      if (!KnownPrefix(prefix)) return false;
      const Operand& xo = WordOperand(st, 2);
      const std::int32_t at = a.OperandAddress();
      const bool inX = at == xo.OperandAddress() || at == xo.OperandAddress() + 1;
      CopyBit(sink, x, t, prefix, IsZeroFlag(a) || inX);
      break;
    }
    case kArrayBit:
      if (!KnownPrefix(prefix)) return false;
      EmitElementByteLoad(st, sink, a, "", 1, false, true);
      CopyBit(sink, x, "__PARAM1." + a.OperandBitText(), prefix, false);
      break;
    case kConstant:
      CopyConstant(st, sink, x, a, prefix);
      break;
    case kModeRegister:
      ReadModeRegister(st, sink, a, 4, Lsb(x));
      sink.Line("  MOV " + Lsb(x) + ",W");
      sink.Line("  CLR " + Msb(x));
      break;
    default: {
      // Not a variable or a constant: the word as written is an assembler symbol.
      const std::string& w = WordText(st, 4);
      sink.Line("  MOV " + Lsb(x) + ",#" + w + " & 255");
      sink.Line("  MOV " + Msb(x) + ",#" + w + " >> 8");
      break;
    }
  }
  return true;
}

// A work register apart from both bytes of x (which may itself be a pair of work registers).
std::string HolderApartFrom(const CompilerState& st, std::int32_t xAt) {
  for (const char* name : {"__PARAM1", "__PARAM3"}) {
    const Operand* r = FindSymbol(st, name);
    if (r != nullptr && r->OperandAddress() != xAt && r->OperandAddress() != xAt + 1) return name;
  }
  return "__PARAM1";
}

bool CompileWordFromBytes(CompilerState& st, CodeSink& sink) {
  // Every other half goes through W, so a half that is W itself is compiled first; so is a half
  // read from the byte of x that the other half writes.
  const std::int32_t xAt = WordOperand(st, 2).OperandAddress();
  auto reads = [&](int word, std::int32_t at) {
    return KindOf(st, word) == kByteVar && !IsWText(WordText(st, word)) && WordOperand(st, word).OperandAddress() == at;
  };
  const bool highReadsLow = reads(6, xAt);
  const bool lowReadsHigh = reads(4, xAt + 1);
  const bool lowW = IsWorkRegisterWord(st, 4);
  const bool highW = IsWorkRegisterWord(st, 6);
  bool highFirst = (highW || highReadsLow) && !lowW;
  // When both halves must go first (x = x_MSB , x_LSB; W beside the byte of x that W's half
  // writes; a prefix on the first of two W halves, which changes W), one source is kept in a
  // work register before either half is written.
  std::string keptLow, keptHigh;
  if ((lowW || lowReadsHigh) && (highW || highReadsLow)) {
    if (!lowW || !highW || !WordPrefix(st, 4).empty()) {
      const std::string holder = HolderApartFrom(st, xAt);
      const int keptWord = lowW && !highW ? 4 : 6;
      sink.Line("  MOV " + holder + "," + WordOperand(st, keptWord).OperandText());
      (keptWord == 4 ? keptLow : keptHigh) = holder;
      highFirst = keptWord == 4;
    }
  }
  // Both halves are compiled; the line is taken when either half took it.
  const bool first = highFirst ? CompileHalf(st, sink, 6, "_MSB", keptHigh) : CompileHalf(st, sink, 4, "_LSB", keptLow);
  const bool second = highFirst ? CompileHalf(st, sink, 4, "_LSB", keptLow) : CompileHalf(st, sink, 6, "_MSB", keptHigh);
  return first || second;
}

bool CompileWordAbs(CompilerState& st, CodeSink& sink) {
  if (!SettleUnaryOperand(st)) return false;
  const std::string& x = Dest(st);
  const Operand& a = WordOperand(st, 5);
  const std::string& t = a.OperandText();
  switch (OperandKind(a)) {
    case kWordVar:
      AbsOfWord(sink, x, Lsb(t), Msb(t));
      break;
    case kByteVar: {
      EmitSignedByteAbsIntoW(sink, UnaryByteSource(st, sink));
      sink.Line("  MOV " + Lsb(x) + ",W");
      sink.Line("  CLR " + Msb(x));
      break;
    }
    case kArray:
      LoadElementWord(st, sink, 5, 1, false, true);
      AbsOfWord(sink, x, "__PARAM1", "__PARAM2");
      break;
    case kConstant:
      sink.Line("  MOV " + Lsb(x) + ",#(||" + t + ") & $FF");
      sink.Line("  MOV " + Msb(x) + ",#(||" + t + ") >> 8");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 5);
      return false;
  }
  return true;
}

bool CompileWordSgn(CompilerState& st, CodeSink& sink) {
  if (!SettleUnaryOperand(st)) return false;
  const std::string& x = Dest(st);
  const Operand& a = WordOperand(st, 5);
  const std::string& t = a.OperandText();
  switch (OperandKind(a)) {
    case kWordVar:
      if (IsDest(st, 5)) {
        SgnInPlace(sink, x);
      } else {
        SgnOfWord(sink, x, Lsb(t), Msb(t));
      }
      break;
    case kByteVar: {
      const std::string b = UnaryByteSource(st, sink);
      sink.Line("  CLR " + Lsb(x));
      sink.Line("  CLR " + Msb(x));
      sink.Line("  SUBB " + Lsb(x) + "," + b + ".7");
      sink.Line("  SUBB " + Msb(x) + "," + b + ".7");
      sink.Line("  TEST " + b);
      sink.Line("  SZ");
      sink.Line("  SETB " + Lsb(x) + ".0");
      break;
    }
    case kArray:
      LoadElementWord(st, sink, 5, 1, false, true);
      SgnOfWord(sink, x, "__PARAM1", "__PARAM2");
      break;
    case kConstant: {
      const ConstantValue v = ValueOf(a);
      if (!v.known) {
        // Only the assembler knows the value: its sign is found at run time.
        sink.Line("  MOV __PARAM1,#" + t + " & 255");
        sink.Line("  MOV __PARAM2,#" + t + " >> 8");
        SgnOfWord(sink, x, "__PARAM1", "__PARAM2");
      } else if (v.c == 0) {
        sink.Line("  CLR " + Lsb(x));
        sink.Line("  CLR " + Msb(x));
      } else if (v.c < 0) {
        sink.Line("  MOV W,#$FF");
        sink.Line("  MOV " + Lsb(x) + ",W");
        sink.Line("  MOV " + Msb(x) + ",W");
      } else {
        sink.Line("  MOV " + Lsb(x) + ",#$01");
        sink.Line("  CLR " + Msb(x));
      }
      break;
    }
    default:
      sink.Report(Err::kInvalidParameter, 5);
      return false;
  }
  return true;
}

}  // namespace vortel
