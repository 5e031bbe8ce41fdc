// A 16-bit value held in an array's first two bytes (a whole array, or its name with empty
// parentheses), low byte first: the dispatcher's traits, the function call, the copy x = a, the
// byte pair x = lo , hi, and ABS and SGN. The code reaches x through FSR and IND and ends with
// the bank restore.
#include <string>

#include "assign/assign_common.hpp"
#include "assign/let.hpp"
#include "assign/let_array_word_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/name_tables.hpp"
#include "core/operand_building.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace array_word {

namespace {
// The address a step to the next byte of a bank-spread array reaches: INC, then bit 4 set.
std::int32_t NextAddress(const Operand& x, std::int32_t at) { return IsBankSpread(x) ? ((at + 1) | 0x10) : at + 1; }
}  // namespace

bool NamesDestArray(const Operand& x, const Operand& v) {
  // Another name for the array (an alias) has its address; an element without an index the
  // address of its byte.
  if (v.OperandIsLocal() == x.OperandIsLocal()) {
    const std::int32_t at = v.OperandAddress();
    if (at == x.OperandAddress()) return true;
    if (ArrayIndexOperand(v) == nullptr && at == NextAddress(x, x.OperandAddress())) return true;
  }
  // An element's address text is the array's name, or an expression that begins with it
  // ("tbl+1", "(tbl+(1 & $F0) + 1) | $10").
  const std::string& name = x.OperandByteText();
  std::string_view t = v.OperandByteText();
  while (t.starts_with('(')) t.remove_prefix(1);
  if (!t.starts_with(name)) return false;
  if (t.size() == name.size()) return true;
  const char next = t[name.size()];
  return next == '+' || next == ')' || next == ' ';
}

namespace {

constexpr std::int32_t kStatusAddress = 0x03;

// The copy x := a runs before the operator (every operator but those beginning with "*", "/"
// or ",").
bool CopiesFirst(const CompilerState& st) {
  const std::string& op = WordText(st, 5);
  return !(op.starts_with('*') || op.starts_with('/') || op.starts_with(','));
}

// Word `word` is an element or a bit of x's own array, which the copy x := a may overwrite
// before the operator reads it.
bool InDestArray(const CompilerState& st, int word) {
  const Operand& v = WordOperand(st, word);
  if (OperandKind(v) != kArray && OperandKind(v) != kArrayBit) return false;
  return NamesDestArray(Dest(st), v);
}

}  // namespace

const Operand& Dest(const CompilerState& st) { return WordOperand(st, 2); }

LetOperator LineOperator(const CompilerState& st) { return OperatorOfWord(WordText(st, 5)); }

bool Straddles(const Operand& x) {
  return IsBankSpread(x) && x.OperandIsLocal() == 0 && ArrayIndexOperand(x) == nullptr &&
         (x.OperandAddress() & 0x0F) == 0x0F;
}

int FsrToX(CompilerState& st, CodeSink& sink) { return LoadElementByte(st, sink, 2, 0, false, false); }

int StoreLow(CompilerState& st, CodeSink& sink) { return StoreElement(st, sink, 2, 1, false, false); }

int StepUp(CompilerState& st, CodeSink& sink, int k) {
  const Operand& x = Dest(st);
  int words = sink.Line("  INC FSR");
  if (!IsBankSpread(x) || x.OperandIsLocal() != 0 || ArrayIndexOperand(x) != nullptr) return words;
  std::int32_t at = x.OperandAddress();
  for (int i = 0; i < k; ++i) at = NextAddress(x, at);
  if ((at & 0x0F) == 0x0F) words += sink.Line("  SETB FSR.4");
  return words;
}

int StepDown(CompilerState& st, CodeSink& sink) {
  // From the first byte of a window a DEC reaches the window's lower half (the globals' mirror):
  // the low byte's bank is selected again and bit 4 set, which leaves W and C alone.
  int words = sink.Line("  DEC FSR");
  if (Straddles(Dest(st))) {
    words += sink.Line("  BANK " + Dest(st).OperandByteText());
    words += sink.Line("  SETB FSR.4");
  }
  return words;
}

bool IsDest(const CompilerState& st, int word) {
  const Operand& x = Dest(st);
  const Operand& v = WordOperand(st, word);
  return OperandKind(v) == kArray && ArrayIndexOperand(v) == nullptr && v.OperandText() == x.OperandText() &&
         v.OperandElementCount() == x.OperandElementCount();
}

namespace {

// b must be read before the copy x := a writes x: W (which the copy goes through), x itself or
// an element or bit of its array, a flag of STATUS (which the copy changes).
bool SecondReadFirst(const CompilerState& st) {
  if (st.ParamCount != 6 || !CopiesFirst(st) || LineOperator(st) == LetOperator::kNone) return false;
  // The copy's bank restore goes through W also where it writes nothing else (the SX48 and
  // SX52 point FSR with MOV W,#).
  if (IsWorkRegisterWord(st, 6)) return true;
  if (IsDest(st, 4)) return false;  // the copy writes nothing
  const Operand& b = WordOperand(st, 6);
  if (OperandKind(b) == kBitVar) return b.OperandAddress() == kStatusAddress;
  return IsDest(st, 6) || InDestArray(st, 6);
}

}  // namespace

Second ReadSecond(const CompilerState& st) {
  Second s;
  s.op = &WordOperand(st, 6);
  const Operand& b = *s.op;
  const std::string& prefix = WordPrefix(st, 6);
  const std::uint8_t kind = OperandKind(b);
  if (SecondReadFirst(st)) {
    if (kind == kBitVar || kind == kArrayBit) {
      s.form = Second::Form::kBitReg;
      s.reg = "__PARAM3";
      s.bit = b.OperandBitText();
      s.invert = prefix == "~";
    } else if (kind == kArray && (b.OperandElementCount() != 1 || prefix == "-")) {
      s.form = Second::Form::kWordRegs;
      s.lo = "__PARAM3";
      s.hi = "__PARAM4";
    } else {
      s.form = Second::Form::kByteReg;
      s.lo = "__PARAM3";
    }
    return s;
  }
  switch (kind) {
    case kWordVar:
      s.form = Second::Form::kWordVar;
      break;
    case kByteVar:
      s.form = Second::Form::kByteVar;
      s.reg = b.OperandText();
      break;
    case kArray:
      s.form = b.OperandElementCount() == 1 ? Second::Form::kArrayByte : Second::Form::kArrayWord;
      break;
    case kBitVar:
      s.form = Second::Form::kBitVar;
      s.reg = b.PartText1();
      s.bit = b.OperandBitText();
      s.invert = prefix == "~";
      break;
    case kArrayBit:
      s.form = Second::Form::kArrayBit;
      s.bit = b.OperandBitText();
      s.invert = prefix == "~";
      break;
    case kConstant:
      s.form = Second::Form::kConstant;
      break;
    default:
      s.form = Second::Form::kOther;
      break;
  }
  return s;
}

}  // namespace array_word

using namespace array_word;

namespace {

// --- The copy ---------------------------------------------------------------------------------

// x's low byte from __PARAM1 and its high byte from `high` ("" for 0), then nothing more.
void StorePair(CompilerState& st, CodeSink& sink, const std::string& high) {
  StoreLow(st, sink);
  StepUp(st, sink);
  if (high.empty()) {
    sink.Line("  CLR IND");
  } else {
    sink.Line("  MOV W," + high);
    sink.Line("  MOV IND,W");
  }
}

// Saves b where the handler reads it when the copy would overwrite it (see SecondReadFirst).
void SaveSecond(CompilerState& st, CodeSink& sink) {
  const Second s = ReadSecond(st);
  const Operand& b = WordOperand(st, 6);
  switch (s.form) {
    case Second::Form::kBitReg:
      if (OperandKind(b) == kBitVar) {
        sink.Line("  MOV __PARAM3," + b.PartText1());
      } else {
        EmitElementByteLoad(st, sink, b, "", 3, false, true);
      }
      break;
    case Second::Form::kWordRegs:
      LoadElementWord(st, sink, 6, 3, false, true);
      break;
    case Second::Form::kByteReg:
      if (IsWorkRegisterWord(st, 6)) {
        sink.Line("  MOV __PARAM3,W");
      } else {
        LoadElementByte(st, sink, 6, 3, false, true);
      }
      break;
    default:
      break;
  }
}

void ReadModeIntoW(CompilerState& st, CodeSink& sink, const Operand& a, int word) {
  const std::string readMode = a.PartText2();
  if (!readMode.empty()) {
    SelectMode(st, sink, readMode);
  } else if (!a.PartText3().empty()) {
    sink.Report(Err::kInvalidParameter, word);
  }
}

void CopyConstant(CompilerState& st, CodeSink& sink, const Operand& a, const std::string& prefix) {
  const std::string& t = a.OperandText();
  const bool known = !IsAssemblerExpression(a);
  FsrToX(st, sink);
  if (prefix != "~" && known && a.OperandValue() == 0) {
    sink.Line("  CLR IND");
    StepUp(st, sink);
    sink.Line("  CLR IND");
  } else if (prefix.empty() && known && a.OperandValue() >= 0 && a.OperandValue() < 256) {
    // Only a value of 0 to 255 has a high byte of 0; a negative one is $FF there.
    sink.Line("  MOV IND,#" + t);
    StepUp(st, sink);
    sink.Line("  CLR IND");
  } else if (prefix.empty()) {
    sink.Line("  MOV IND,#" + t + " & 255");
    StepUp(st, sink);
    sink.Line("  MOV IND,#" + t + " >> 8");
  } else if (prefix == "-") {
    sink.Line("  MOV IND,#(-" + t + " & 255)");
    StepUp(st, sink);
    sink.Line("  MOV IND,#(-" + t + " >> 8)");
  } else {
    sink.Line("  MOV IND,#(" + t + " & 255) ^ 255");
    StepUp(st, sink);
    sink.Line("  MOV IND,#(" + t + " >> 8) ^ 255");
  }
}

bool CompileArrayWordCopy(CompilerState& st, CodeSink& sink) {
  const Operand& x = Dest(st);
  const Operand& a = WordOperand(st, 4);
  const std::string& prefix = WordPrefix(st, 4);
  const std::uint8_t kind = OperandKind(a);
  std::string t = a.OperandText();
  if (SecondReadFirst(st)) {
    // W holding a is saved before the save of b goes through W.
    if (IsWorkRegisterWord(st, 4) && !IsWorkRegisterWord(st, 6)) {
      sink.Line("  MOV __PARAM5,W");
      t = "__PARAM5";
    }
    SaveSecond(st, sink);
  }
  if (!prefix.empty() && prefix != "~" && prefix != "-" && kind != kConstant) {
    sink.Report(Err::kInvalidUnaryOperator, 4);
    return false;
  }
  switch (kind) {
    case kWordVar:
      if (prefix.empty() && a.OperandAddress() <= 14) {
        StoreElement(st, sink, 2, 0, false, false);
        sink.Line("  MOV W," + t + "_LSB");
        sink.Line("  MOV IND,W");
        StepUp(st, sink);
        sink.Line("  MOV W," + t + "_MSB");
        sink.Line("  MOV IND,W");
      } else {
        LoadWordVarToParams(st, sink, 4, 1);
        StoreLow(st, sink);
        StepUp(st, sink);
        sink.Line("  MOV W,__PARAM2");
        sink.Line("  MOV IND,W");
      }
      break;
    case kByteVar: {
      // "~" complements the byte (its high byte stays 0); "-" negates it to 16 bits.
      const bool w = IsWText(t);
      if (prefix.empty()) {
        if (t != "__PARAM1") sink.Line("  MOV __PARAM1," + t);
        StorePair(st, sink, "");
        break;
      }
      sink.Line(w ? std::string("  NOT W") : "  MOV W,/" + t);
      sink.Line("  MOV __PARAM1,W");
      if (prefix == "~") {
        StorePair(st, sink, "");
        break;
      }
      // The complement plus one: the high byte is $FF unless the increment wraps to 0.
      sink.Line("  MOV __PARAM2,#$FF");
      sink.Line("  INC __PARAM1");
      sink.Line("  SNZ");
      sink.Line("  CLR __PARAM2");
      StorePair(st, sink, "__PARAM2");
      break;
    }
    case kArray:
      if (IsDest(st, 4) && prefix.empty()) break;
      LoadElementWord(st, sink, 4, 1, false, true);
      StorePair(st, sink, "__PARAM2");
      break;
    case kBitVar:
    case kArrayBit: {
      // The bit as 0 or 1 ("~": the other value; "-": 0 or $FFFF), read from its byte.
      if (kind == kBitVar) {
        sink.Line("  MOV __PARAM1," + a.PartText1());
      } else {
        EmitElementByteLoad(st, sink, a, "", 1, false, true);
      }
      const std::string bit = "__PARAM1." + a.OperandBitText();
      FsrToX(st, sink);
      sink.Line("  CLR IND");
      if (prefix == "-") {
        sink.Line("  SUBB IND," + bit);
        sink.Line("  MOV W,IND");
        StepUp(st, sink);
        sink.Line("  MOV IND,W");
      } else {
        sink.Line(std::string("  ADDB IND,") + (prefix == "~" ? "/" : "") + bit);
        StepUp(st, sink);
        sink.Line("  CLR IND");
      }
      break;
    }
    case kConstant:
      CopyConstant(st, sink, a, prefix);
      break;
    case kModeRegister: {
      const bool exchanges = t == "CMP_B" || t == "WKPND_B";
      if (exchanges) {
        // Read by the write that exchanges W with it: x's low byte goes in, the register comes out.
        FsrToX(st, sink);
        ReadModeIntoW(st, sink, a, 4);
        sink.Line("  MOV W,IND");
        sink.Line("  MOV " + a.PartText1() + ",W");
        sink.Line("  MOV IND,W");
        StepUp(st, sink);
        sink.Line("  CLR IND");
        break;
      }
      ReadModeIntoW(st, sink, a, 4);
      if (t == "M" || t == "MODE") {
        sink.Line("  MOV W,M");
      } else {
        sink.Line("  MOV " + a.PartText1() + ",W");
      }
      sink.Line("  MOV __PARAM1,W");
      StorePair(st, sink, "");
      break;
    }
    case kFloatConstant: {
      // Most significant byte first into x and the bytes after it, never past the array's end.
      std::string digits = a.OperandValueText();
      if (digits.starts_with("#$")) digits = digits.substr(2);
      while (digits.size() < 8) digits = "0" + digits;
      const int bytes = x.OperandElementCount() < 4 ? x.OperandElementCount() : 4;
      StoreElement(st, sink, 2, 0, false, false);
      for (int k = 0; k < bytes; ++k) {
        if (k > 0) StepUp(st, sink, k - 1);
        const std::string d = digits.substr(static_cast<std::size_t>(2 * k), 2);
        if (k == 0 && prefix == "-") {
          sink.Line("  MOV IND,#($" + d + " ^ $80)");
        } else {
          sink.Line("  MOV IND,#$" + d);
        }
      }
      break;
    }
    default: {
      const std::string& w = WordText(st, 4);
      FsrToX(st, sink);
      sink.Line("  MOV IND,#" + w + " & 255");
      StepUp(st, sink);
      sink.Line("  MOV IND,#" + w + " >> 8");
      break;
    }
  }
  RestoreBank(st, sink);
  return true;
}

// --- The byte pair ----------------------------------------------------------------------------

std::string HalfLiteral(const std::string& text, const Operand& c, std::int64_t value) {
  return (IsAssemblerExpression(c) || value < -256 || value > 255) ? text + " & 255" : text;
}

// Returns whether the half was usable.
bool LoadHalf(CompilerState& st, CodeSink& sink, int word, int n) {
  const Operand& v = WordOperand(st, word);
  const std::string& t = v.OperandText();
  const std::string& prefix = WordPrefix(st, word);
  const std::string r = "__PARAM" + IntText(n);
  switch (OperandKind(v)) {
    case kByteVar:
      LoadByteVarToParam(st, sink, word, n);
      break;
    case kArray:
      LoadElementByte(st, sink, word, n, false, true);
      break;
    case kConstant:
      if (prefix != "~" && !IsAssemblerExpression(v) && v.OperandValue() == 0) {
        sink.Line("  CLR " + r);
      } else if (prefix.empty()) {
        sink.Line("  MOV " + r + ",#" + HalfLiteral(t, v, v.OperandValue()));
      } else if (prefix == "-") {
        sink.Line("  MOV " + r + ",#" + HalfLiteral("-" + t, v, -static_cast<std::int64_t>(v.OperandValue())));
      } else {
        sink.Line("  MOV " + r + ",#" + HalfLiteral(t + " ^ 255", v, v.OperandValue() ^ 255));
      }
      break;
    case kModeRegister:
      if (t == "CMP_B" || t == "WKPND_B") {
        // Read by the write that exchanges W with it: the byte of x that the half replaces goes in.
        FsrToX(st, sink);
        if (n == 2) StepUp(st, sink);
        ReadModeIntoW(st, sink, v, word);
        sink.Line("  MOV W,IND");
        sink.Line("  MOV " + v.PartText1() + ",W");
        sink.Line("  MOV " + r + ",W");
        RestoreBank(st, sink);
        break;
      }
      ReadModeIntoW(st, sink, v, word);
      sink.Line(t == "M" || t == "MODE" ? std::string("  MOV W,M") : "  MOV " + v.PartText1() + ",W");
      sink.Line("  MOV " + r + ",W");
      break;
    default:
      sink.Report(Err::kInvalidParameter, word);
      return false;
  }
  return true;
}

bool CompileArrayWordFromBytes(CompilerState& st, CodeSink& sink) {
  // Every other half goes through W, so a high half that is W itself is loaded first.
  bool taken = false;
  if (IsWorkRegisterWord(st, 6) && !IsWorkRegisterWord(st, 4)) {
    taken = LoadHalf(st, sink, 6, 2);
    taken = LoadHalf(st, sink, 4, 1) || taken;
  } else {
    taken = LoadHalf(st, sink, 4, 1);
    taken = LoadHalf(st, sink, 6, 2) || taken;
  }
  // Both registers are stored, also after a half was refused; the line is taken when either
  // half was usable.
  StoreLow(st, sink);
  StepUp(st, sink);
  sink.Line("  MOV IND,__PARAM2");
  return taken;
}

// --- The function call ------------------------------------------------------------------------

bool CompileArrayWordFuncCall(CompilerState& st, CodeSink& sink, int subIndex) {
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  const int result = SubAt(st, subIndex).ResultBytes;
  const int count = Dest(st).OperandElementCount();
  StoreLow(st, sink);
  StepUp(st, sink, 0);
  sink.Line(result == 1 ? std::string("  CLR IND") : std::string("  MOV IND,__PARAM2"));
  // Never more bytes than the array holds.
  for (int k = 3; k <= 4 && k <= result && k <= count; ++k) {
    StepUp(st, sink, k - 2);
    sink.Line("  MOV IND,__PARAM" + IntText(k));
  }
  RestoreBank(st, sink);
  return true;
}

// --- ABS and SGN ------------------------------------------------------------------------------

bool SettleUnaryOperand(CompilerState& st) {
  if (WordOperand(st, 5).kind == kArray) return true;  // the element loader applies the prefix
  return SettleUnappliedPrefix(st, 5);
}

// The source of a unary form into __PARAM1 (and __PARAM2 for 16 bits); false for a kind that
// has none (error 8 at word 5).
enum class UnarySource { kNone, kByte, kWord, kConstant };

UnarySource LoadUnary(CompilerState& st, CodeSink& sink) {
  const Operand& a = WordOperand(st, 5);
  switch (OperandKind(a)) {
    case kWordVar:
      LoadWordVarToParams(st, sink, 5, 1);
      return UnarySource::kWord;
    case kByteVar:
      LoadByteVarToParam(st, sink, 5, 1);
      return UnarySource::kByte;
    case kArray:
      if (a.OperandElementCount() == 1) {
        LoadElementByte(st, sink, 5, 1, false, true);
        return UnarySource::kByte;
      }
      LoadElementWord(st, sink, 5, 1, false, true);
      return UnarySource::kWord;
    case kConstant:
      return UnarySource::kConstant;
    default:
      sink.Report(Err::kInvalidParameter, 5);
      return UnarySource::kNone;
  }
}

bool CompileArrayWordAbs(CompilerState& st, CodeSink& sink) {
  if (!SettleUnaryOperand(st)) return false;
  const std::string& t = WordOperand(st, 5).OperandText();
  switch (LoadUnary(st, sink)) {
    case UnarySource::kNone:
      return false;
    case UnarySource::kWord:
      // The sign goes into C first; a negative value whose low byte is 0 then borrows from
      // the high byte, which the complement alone would leave one too small.
      FsrToX(st, sink);
      sink.Line("  MOV W,<<__PARAM2");
      sink.Line("  MOV W,__PARAM1");
      sink.Line("  SNB __PARAM2.7");
      sink.Line("  MOV W,--__PARAM1");
      sink.Line("  SNB __PARAM2.7");
      sink.Line("  NOT W");
      sink.Line("  MOV IND,W");
      StepUp(st, sink);
      sink.Line("  MOV W,__PARAM2");
      sink.Line("  SNB __PARAM2.7");
      sink.Line("  NOT W");
      sink.Line("  MOV IND,W");
      sink.Line("  TEST __PARAM1");
      sink.Line("  SC");
      sink.Line("  CLZ");
      sink.Line("  ADDB IND,Z");
      break;
    case UnarySource::kByte:
      FsrToX(st, sink);
      EmitSignedByteAbsIntoW(sink, "__PARAM1");
      sink.Line("  MOV IND,W");
      StepUp(st, sink);
      sink.Line("  CLR IND");
      break;
    case UnarySource::kConstant:
      FsrToX(st, sink);
      sink.Line("  MOV IND,#(||" + t + ") & $FF");
      StepUp(st, sink);
      sink.Line("  MOV IND,#(||" + t + ") >> 8");
      break;
  }
  RestoreBank(st, sink);
  return true;
}

void SgnLines(CompilerState& st, CodeSink& sink, const std::string& sign, bool word) {
  FsrToX(st, sink);
  sink.Line("  CLR IND");
  StepUp(st, sink);
  sink.Line("  CLR IND");
  sink.Line("  SUBB IND," + sign);
  StepDown(st, sink);
  sink.Line("  SUBB IND," + sign);
  if (word) {
    sink.Line("  MOV W,__PARAM1");
    sink.Line("  OR W,__PARAM2");
  } else {
    sink.Line("  TEST __PARAM1");
  }
  sink.Line("  SZ");
  sink.Line("  SETB IND.0");
}

bool CompileArrayWordSgn(CompilerState& st, CodeSink& sink) {
  if (!SettleUnaryOperand(st)) return false;
  const Operand& a = WordOperand(st, 5);
  const std::string& t = a.OperandText();
  switch (LoadUnary(st, sink)) {
    case UnarySource::kNone:
      return false;
    case UnarySource::kWord:
      SgnLines(st, sink, "__PARAM2.7", true);
      break;
    case UnarySource::kByte:
      SgnLines(st, sink, "__PARAM1.7", false);
      break;
    case UnarySource::kConstant:
      if (IsAssemblerExpression(a)) {
        // Only the assembler knows the value: its sign is found at run time.
        sink.Line("  MOV __PARAM1,#" + t + " & 255");
        sink.Line("  MOV __PARAM2,#" + t + " >> 8");
        SgnLines(st, sink, "__PARAM2.7", true);
      } else if (a.OperandAddress() == 0) {
        FsrToX(st, sink);
        sink.Line("  CLR IND");
        StepUp(st, sink);
        sink.Line("  CLR IND");
      } else if (a.OperandAddress() < 0) {
        FsrToX(st, sink);
        sink.Line("  MOV W,#$FF");
        sink.Line("  MOV IND,W");
        StepUp(st, sink);
        sink.Line("  MOV IND,W");
      } else {
        FsrToX(st, sink);
        sink.Line("  MOV IND,#$01");
        StepUp(st, sink);
        sink.Line("  CLR IND");
      }
      break;
  }
  RestoreBank(st, sink);
  return true;
}

// --- The dispatcher ---------------------------------------------------------------------------

// Which prefixes the handler of the line's operator applies itself; the others are settled
// before it runs (a prefixed constant takes the prefix into its value, a prefixed variable is
// refused with error 6).
bool ArrayWordPrefixApplied(const CompilerState& st, int word) {
  const LetOperator op = LineOperator(st);
  const std::uint8_t kind = OperandKind(WordOperand(st, word));
  if (op == LetOperator::kBytePair) return true;  // each half applies its prefix
  const bool multiply =
      op == LetOperator::kMultiply || op == LetOperator::kMultiplyMiddle || op == LetOperator::kMultiplyHigh;
  const bool divide = op == LetOperator::kDivide || op == LetOperator::kModulo;
  if (multiply || divide) return kind == kArray && !(multiply && word == 6);
  if (word == 4) return kind != kConstant;  // the copy x := a applies it; constants fold
  // b: elements through their loaders; a bit's "~" is taken by the bit rows.
  if (kind == kBitVar || kind == kArrayBit) return WordPrefix(st, word) == "~";
  return kind == kArray;
}

bool RestoreTail(CompilerState& st, CodeSink& sink) {
  RestoreBank(st, sink);
  return true;
}

constexpr LetOperatorRow kArrayWordOperators[] = {
    {LetOperator::kBytePair, CompileArrayWordFromBytes},
    {LetOperator::kAdd, CompileArrayWordAdd},
    {LetOperator::kSubtract, CompileArrayWordSubtract},
    {LetOperator::kAnd, CompileArrayWordAnd},
    {LetOperator::kOr, CompileArrayWordOr},
    {LetOperator::kXor, CompileArrayWordXor},
    {LetOperator::kMultiply, CompileArrayWordMultiply},
    {LetOperator::kMultiplyMiddle, CompileArrayWordMultiplyMiddle},
    {LetOperator::kMultiplyHigh, CompileArrayWordMultiplyHigh},
    {LetOperator::kMin, CompileArrayWordMin},
    {LetOperator::kMax, CompileArrayWordMax},
    {LetOperator::kShiftLeft, CompileArrayWordShiftLeft},
    {LetOperator::kShiftRight, CompileArrayWordShiftRight},
    {LetOperator::kDivide, CompileArrayWordDivide},
    {LetOperator::kModulo, CompileArrayWordModulo},
    {LetOperator::kAndNot, CompileArrayWordAndNot},
};

// The exchanges of the commutative operators are made before the group runs (its own compare
// x and b by their text, which an element shares with its array).
constexpr LetGroup kArrayWordGroup{
    .call = CompileArrayWordFuncCall,
    .copy = CompileArrayWordCopy,
    .hasUnaryForm = true,
    .absForm = CompileArrayWordAbs,
    .sgnForm = CompileArrayWordSgn,
    .copyNeedsEquals = false,
    .operators = kArrayWordOperators,
    .commutative = 0,
    .exchange = LetExchange::kConstantSecond,
    .refusePrefixOnFirst = false,
    .copyFirst = true,
    .finalError = LetFinalError::kAfterOperatorForm,
    .prefixApplied = ArrayWordPrefixApplied,
    .tail = RestoreTail,
    .tailAfterEveryForm = false,
};

// The first exchange (a constant a goes second) and the second (x = b op x becomes x = x op b)
// of the commutative operators; an operand is x only when it is the same whole array.
void OrderOperands(CompilerState& st) {
  if (st.ParamCount != 6 || FindSub(st, WordText(st, 4)) > 0) return;
  switch (LineOperator(st)) {
    case LetOperator::kAdd:
    case LetOperator::kAnd:
    case LetOperator::kOr:
    case LetOperator::kXor:
    case LetOperator::kMultiply:
    case LetOperator::kMultiplyMiddle:
    case LetOperator::kMultiplyHigh:
      break;
    default:
      return;
  }
  if (OperandKind(WordOperand(st, 4)) == kConstant && OperandKind(WordOperand(st, 6)) != kConstant) {
    ExchangeWords(st, 4, 6);
  }
  if (IsDest(st, 6)) ExchangeWords(st, 4, 6);
}

}  // namespace

bool CompileLetArrayWord(CompilerState& st) {
  ReduceWideWordConstants(st);
  OrderOperands(st);
  return CompileLetGroup(st, kArrayWordGroup);
}

}  // namespace vortel
