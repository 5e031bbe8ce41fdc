#include "core/loaders.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/bank.hpp"
#include "core/constant_bytes.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

enum class Prefix { kNone, kComplement, kNegate, kInvalid };

Prefix PrefixOf(std::string_view p) {
  if (p.empty()) return Prefix::kNone;
  if (p == "~") return Prefix::kComplement;
  if (p == "-") return Prefix::kNegate;
  return Prefix::kInvalid;
}

std::string Param(int n) { return "__PARAM" + IntText(n); }

constexpr std::int32_t kStatusAddress = 0x03;
constexpr std::int32_t kZeroBit = 2;

// The operand of word i, or nullptr for a word that has none: a loader loads nothing for it.
const Operand* OperandOrNull(const CompilerState& st, int i) {
  if (i < 0 || i > kCommentSlot) return nullptr;
  return st.Operands[static_cast<std::size_t>(i)];
}


// Points FSR at the operand's byte.
void ElementAddress(CompilerState& st, CodeSink& sink, const Operand& op, bool restoreBefore) {
  const std::string& t = op.OperandByteText();
  const Operand* index = ArrayIndexOperand(op);
  bool local = op.OperandIsLocal() != 0;
  if (index != nullptr) {
    const std::string& x = index->OperandText();
    const bool indexIsW = OperandKind(*index) == kByteVar && EqualsUpper(x, "W");
    // The index is read directly, so the bank that holds it must be selected first; W is in no
    // bank, and the restore could change it.
    if (restoreBefore && !indexIsW) RestoreBank(st, sink);
    if (indexIsW) {
      // The index is W itself: it goes into FSR first, since every further step goes through
      // W (the chip has no add of a literal to W).
      sink.Line("  MOV FSR,W");
      if (local) {
        sink.Line("  MOV W,#" + t);
        sink.Line("  ADD W,__STACKPTR");
        sink.Line("  ADD FSR,W");
      } else if (IsBankSpread(op)) {
        sink.Line("  AND W,#$F0");
        sink.Line("  ADD FSR,W");
        sink.Line("  ADD FSR,#" + t);
        sink.Line("  SETB FSR.4");
      } else {
        sink.Line("  ADD FSR,#" + t);
      }
    } else if (local) {
      sink.Line("  MOV W,#" + t);
      sink.Line("  ADD W," + x);
      sink.Line("  ADD W,__STACKPTR");
      sink.Line("  MOV FSR,W");
    } else if (IsBankSpread(op)) {
      // base + index + (index & $F0), then bit 4 set: the array uses only the upper half of
      // each bank window, so every 16 bytes of index skip the lower half of the next window.
      sink.Line("  MOV W," + x);
      sink.Line("  MOV FSR,W");
      sink.Line("  AND W,#$F0");
      sink.Line("  ADD FSR,W");
      sink.Line("  ADD FSR,#" + t);
      sink.Line("  SETB FSR.4");
    } else {
      sink.Line("  MOV W,#" + t);
      sink.Line("  ADD W," + x);
      sink.Line("  MOV FSR,W");
    }
  } else if (local) {
    sink.Line("  MOV W,#" + t);
    sink.Line("  ADD W,__STACKPTR");
    sink.Line("  MOV FSR,W");
  } else {
    sink.Line("  MOV FSR,#" + t);
  }
}

// Steps FSR to the operand's next byte. A bank-spread array goes on in the upper half of the
// next bank window, which bit 4 selects (without it FSR would land on the global registers).
void NextByte(CodeSink& sink, const Operand& op) {
  sink.Line("  INC FSR");
  if (IsBankSpread(op) && op.OperandIsLocal() == 0) sink.Line("  SETB FSR.4");
}

// The bytes of the operand into n onward, FSR already at the first; the caller checked the
// prefix.
void LoadBytesThroughFsr(CodeSink& sink, const Operand& op, Prefix prefix, int n, int bytes) {
  for (int b = 0; b < bytes; ++b) {
    if (b > 0) NextByte(sink, op);
    if (prefix == Prefix::kNone) {
      sink.Line("  MOV " + Param(n + b) + ",IND");
    } else {
      sink.Line("  MOV W,/IND");
      sink.Line("  MOV " + Param(n + b) + ",W");
    }
  }
  if (prefix == Prefix::kNegate) {
    // The complement plus one; INC sets Z when a byte wraps to 0, which carries into the next.
    sink.Line("  INC " + Param(n));
    for (int b = 1; b < bytes; ++b) sink.Line("  ADDB " + Param(n + b) + ",Z");
  }
}

}  // namespace

// --- Element emitters -------------------------------------------------------------------------

int EmitElementBytesLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                         int n, int bytes, bool restoreBefore, bool restoreAfter) {
  int start = sink.Words();
  ElementAddress(st, sink, op, restoreBefore);
  if (n > 0 && bytes > 0) {
    Prefix p = PrefixOf(prefix);
    if (p == Prefix::kInvalid) {
      sink.Report(Err::kInvalidUnaryOperator, 0);
    } else {
      LoadBytesThroughFsr(sink, op, p, n, bytes);
    }
  }
  if (restoreAfter) RestoreBank(st, sink);
  return sink.Words() - start;
}

int EmitElementByteLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                        int n, bool restoreBefore, bool restoreAfter) {
  return EmitElementBytesLoad(st, sink, op, prefix, n, 1, restoreBefore, restoreAfter);
}

int EmitElementWordLoad(CompilerState& st, CodeSink& sink, const Operand& op, std::string_view prefix,
                        int n, bool restoreBefore, bool restoreAfter) {
  if (op.OperandElementCount() > 1) {
    return EmitElementBytesLoad(st, sink, op, prefix, n, 2, restoreBefore, restoreAfter);
  }
  // One byte, widened to 16 bits.
  int start = sink.Words();
  ElementAddress(st, sink, op, restoreBefore);
  if (n > 0) {
    std::string r = Param(n);
    std::string high = Param(n + 1);
    switch (PrefixOf(prefix)) {
      case Prefix::kNone:
        sink.Line("  MOV " + r + ",IND");
        sink.Line("  CLR " + high);
        break;
      case Prefix::kComplement:
        sink.Line("  MOV W,/IND");
        sink.Line("  MOV " + r + ",W");
        sink.Line("  MOV " + high + ",#$FF");
        break;
      case Prefix::kNegate:
        // -v is $FFxx unless v is 0. CLR sets Z, so the high byte is cleared before the
        // increment whose Z tells whether the low byte wrapped to 0.
        sink.Line("  MOV W,/IND");
        sink.Line("  MOV " + r + ",W");
        sink.Line("  CLR " + high);
        sink.Line("  INC " + r);
        sink.Line("  SZ");
        sink.Line("  NOT " + high);
        break;
      case Prefix::kInvalid:
        sink.Report(Err::kInvalidUnaryOperator, 0);
        break;
    }
  }
  if (restoreAfter) RestoreBank(st, sink);
  return sink.Words() - start;
}

int EmitElementStore(CompilerState& st, CodeSink& sink, const Operand& op, int n, bool restoreBefore,
                     bool restoreAfter) {
  int start = sink.Words();
  ElementAddress(st, sink, op, restoreBefore);
  if (n > 0) sink.Line("  MOV IND," + Param(n));
  if (restoreAfter) RestoreBank(st, sink);
  return sink.Words() - start;
}

// --- Element emitters by word index -----------------------------------------------------------

int LoadElementByte(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  return EmitElementByteLoad(st, sink, *op, WordPrefix(st, i), n, restoreBefore, restoreAfter);
}

int LoadElementWord(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  return EmitElementWordLoad(st, sink, *op, WordPrefix(st, i), n, restoreBefore, restoreAfter);
}

int StoreElement(CompilerState& st, CodeSink& sink, int i, int n, bool restoreBefore, bool restoreAfter) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  std::uint8_t kind = OperandKind(*op);
  if (kind == kArray || kind == kArrayBit) return EmitElementStore(st, sink, *op, n, restoreBefore, restoreAfter);
  if (kind != kConstant || op->OperandElementCount() < 1) return 0;
  // A word constant used as the address of the byte.
  int start = sink.Words();
  const std::string& t = op->OperandText();
  if (op->OperandIsLocal() != 0) {
    sink.Line("  MOV W,#" + t);
    sink.Line("  ADD W,__STACKPTR");
    sink.Line("  MOV FSR,W");
  } else {
    sink.Line("  MOV FSR,#" + t);
  }
  if (n > 0) sink.Line("  MOV IND," + Param(n));
  if (restoreAfter) RestoreBank(st, sink);
  return sink.Words() - start;
}

// --- Plain operands -------------------------------------------------------------------------

int LoadByteVarToParam(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  int start = sink.Words();
  const std::string& t = op->OperandText();
  std::string r = Param(n);
  Prefix p = PrefixOf(WordPrefix(st, i));
  if (p == Prefix::kInvalid) {
    sink.Report(Err::kInvalidUnaryOperator, i);
    return 0;
  }
  if (p == Prefix::kNone) {
    if (t != r) sink.Line("  MOV " + r + "," + t);
    return sink.Words() - start;
  }
  // W is no register that "MOV W,/fr" could read; it is complemented in place.
  sink.Line(EqualsUpper(t, "W") ? std::string("  NOT W") : "  MOV W,/" + t);
  sink.Line("  MOV " + r + ",W");
  if (p == Prefix::kNegate) sink.Line("  INC " + r);
  return sink.Words() - start;
}

bool IsWorkRegisterWord(const CompilerState& st, int i) {
  const Operand* op = OperandOrNull(st, i);
  return op != nullptr && OperandKind(*op) == kByteVar && EqualsUpper(op->OperandText(), "W");
}

bool IsZeroFlag(const Operand& op) {
  return OperandKind(op) == kBitVar && op.OperandAddress() == kStatusAddress && op.BitNumber() == kZeroBit;
}

int LoadWordVarToParams(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  int start = sink.Words();
  const std::string& t = op->OperandText();
  std::string r = Param(n);
  std::string high = Param(n + 1);
  Prefix p = PrefixOf(WordPrefix(st, i));
  if (p == Prefix::kInvalid) {
    sink.Report(Err::kInvalidUnaryOperator, i);
    return 0;
  }
  if (p == Prefix::kNone && t == "__WPARAM" + IntText(n) + IntText(n + 1)) return 0;
  // The word one register below the destination: its high byte is register n, which the low
  // byte's copy would overwrite before it is read, so the high byte goes first.
  bool highFirst = t == "__WPARAM" + IntText(n - 1) + IntText(n);
  auto half = [&](const std::string& reg, const char* suffix) {
    if (p == Prefix::kNone) {
      sink.Line("  MOV " + reg + "," + t + suffix);
    } else {
      sink.Line("  MOV W,/" + t + suffix);
      sink.Line("  MOV " + reg + ",W");
    }
  };
  if (highFirst) {
    half(high, "_MSB");
    half(r, "_LSB");
  } else {
    half(r, "_LSB");
    half(high, "_MSB");
  }
  if (p == Prefix::kNegate) {
    sink.Line("  INC " + r);
    sink.Line("  ADDB " + high + ",Z");
  }
  return sink.Words() - start;
}

int LoadBitVarToParam(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  int start = sink.Words();
  const std::string& t = op->OperandText();
  std::string r = Param(n);
  Prefix p = PrefixOf(WordPrefix(st, i));
  if (p == Prefix::kInvalid) {
    sink.Report(Err::kInvalidUnaryOperator, i);
    return 0;
  }
  const Operand* reg = FindSymbol(st, r);
  bool bitOfTarget = op->PartText1() == r ||
                     (reg != nullptr && OperandKind(*reg) == kByteVar && reg->OperandAddress() == op->OperandAddress());
  if (bitOfTarget || IsZeroFlag(*op)) {
    // The bit lives in the register being loaded, or is Z: clearing that register first would
    // lose it, so the value is built in W (MOV W,#k leaves the flags alone).
    sink.Line("  MOV W,#0");
    sink.Line(p == Prefix::kComplement ? "  SB " + t : "  SNB " + t);
    sink.Line(p == Prefix::kNegate ? std::string("  MOV W,#$FF") : std::string("  MOV W,#1"));
    sink.Line("  MOV " + r + ",W");
    return sink.Words() - start;
  }
  sink.Line("  CLR " + r);
  switch (p) {
    case Prefix::kNone: sink.Line("  ADDB " + r + "," + t); break;
    case Prefix::kComplement: sink.Line("  ADDB " + r + ",/" + t); break;
    default: sink.Line("  SUBB " + r + "," + t); break;
  }
  return sink.Words() - start;
}

// The bit of an element or a local: FSR points at its byte, the register becomes 0 or 1 (with
// "~" the inverted bit, with "-" 0 or $FF), then the bank is selected again.
int LoadArrayBitToParam(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  Prefix p = PrefixOf(WordPrefix(st, i));
  if (p == Prefix::kInvalid) {
    sink.Report(Err::kInvalidUnaryOperator, i);
    return 0;
  }
  int start = sink.Words();
  EmitElementByteLoad(st, sink, *op, "", 0, false, false);
  const std::string bit = "IND." + IntText(op->BitNumber());
  sink.Line("  CLR " + Param(n));
  sink.Line((p == Prefix::kComplement ? "  SB " : "  SNB ") + bit);
  sink.Line((p == Prefix::kNegate ? "  DEC " : "  INC ") + Param(n));
  RestoreBank(st, sink);
  return sink.Words() - start;
}

int LoadConstantParam(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  const std::string& t = op->OperandText();
  std::string r = Param(n);
  const std::int64_t v = op->OperandValue();
  if (IsValueKnown(*op) && (v > 0xFFFF || v < -0xFFFF)) {
    // A value beyond 16 bits whose low 16 bits are one byte: the literal is that byte.
    switch (PrefixOf(WordPrefix(st, i))) {
      case Prefix::kNone: return sink.Line("  MOV " + r + ",#" + t + " & 255");
      case Prefix::kComplement: return sink.Line("  MOV " + r + ",#(" + t + " ^ 255) & 255");
      case Prefix::kNegate: return sink.Line("  MOV " + r + ",#(-" + t + ") & 255");
      case Prefix::kInvalid: break;
    }
    sink.Report(Err::kInvalidUnaryOperator, i);
    return 0;
  }
  switch (PrefixOf(WordPrefix(st, i))) {
    case Prefix::kNone: return sink.Line("  MOV " + r + ",#" + t);
    case Prefix::kComplement: return sink.Line("  MOV " + r + ",#" + t + " ^ 255");
    case Prefix::kNegate: return sink.Line("  MOV " + r + ",#-" + t);
    case Prefix::kInvalid: break;
  }
  sink.Report(Err::kInvalidUnaryOperator, i);
  return 0;
}

namespace {

// The literal lines of a constant as 16 bits, low byte into n and high byte into n + 1, with
// its prefix applied to both; nothing after error 6 for an invalid prefix.
std::optional<std::pair<std::string, std::string>> WordConstantLines(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return std::nullopt;
  const std::string& t = op->OperandText();
  std::string low = "  MOV " + Param(n) + ",#";
  std::string high = "  MOV " + Param(n + 1) + ",#";
  const bool wide = HighByteNeedsMask(IsValueKnown(*op), op->OperandValue());
  switch (PrefixOf(WordPrefix(st, i))) {
    case Prefix::kNone:
      low += t + " & 255";
      high += wide ? "(" + t + " >> 8) & 255" : t + " >> 8";
      break;
    case Prefix::kComplement:
      low += "(" + t + " & 255) ^ 255";
      high += wide ? "((" + t + " >> 8) ^ 255) & 255" : "(" + t + " >> 8) ^ 255";
      break;
    case Prefix::kNegate:
      low += "(-" + t + ") & 255";
      high += wide ? "((-" + t + ") >> 8) & 255" : "(-" + t + ") >> 8";
      break;
    case Prefix::kInvalid:
      sink.Report(Err::kInvalidUnaryOperator, i);
      return std::nullopt;
  }
  return std::make_pair(low, high);
}

}  // namespace

int LoadWordConstantParams(CompilerState& st, CodeSink& sink, int i, int n) {
  std::optional<std::pair<std::string, std::string>> lines = WordConstantLines(st, sink, i, n);
  if (!lines) return 0;
  int start = sink.Words();
  sink.Line(lines->first);
  sink.Line(lines->second);
  return sink.Words() - start;
}

int LoadConstantLowByteParam(CompilerState& st, CodeSink& sink, int i, int n) {
  std::optional<std::pair<std::string, std::string>> lines = WordConstantLines(st, sink, i, n);
  return lines ? sink.Line(lines->first) : 0;
}

int LoadFractionParams(CompilerState& st, CodeSink& sink, int i, int n) {
  const Operand* op = OperandOrNull(st, i);
  if (op == nullptr) return 0;
  auto bits = static_cast<std::uint32_t>(op->OperandValue());
  switch (PrefixOf(WordPrefix(st, i))) {
    case Prefix::kNone: break;
    case Prefix::kComplement: bits = ~bits; break;
    case Prefix::kNegate: bits ^= 0x80000000u; break;  // the sign bit
    case Prefix::kInvalid: sink.Report(Err::kInvalidUnaryOperator, i); return 0;
  }
  int start = sink.Words();
  for (int b = 0; b < 4; ++b) {
    auto byte = static_cast<std::int64_t>((bits >> (24 - 8 * b)) & 0xFFu);
    sink.Line("  MOV " + Param(n + b) + ",#" + HexText(byte));
  }
  return sink.Words() - start;
}

bool IsTextWord(const CompilerState& st, int i) {
  if (i < 0 || i > kCommentSlot) return false;
  const std::string& word = st.ParamText[static_cast<std::size_t>(i)];
  return word.size() > 3 && word[0] == '"';
}

int LoadTextAddressParams(CompilerState& st, CodeSink& sink, int i, int n) {
  if (i < 0 || i > kCommentSlot) return 0;
  const std::string& text = st.ParamText[static_cast<std::size_t>(i)];
  // The DW holds one word per character and the 0; "$" is the first word of its own line.
  auto length = static_cast<std::int64_t>(text.size());
  int start = sink.Words();
  sink.Line("  JMP @$+" + IntText(length + 1));
  sink.Line("  DW " + text + ",0");
  sink.Line("  MOV " + Param(n) + ",#($-" + IntText(length - 1) + ") & $FF");
  sink.Line("  MOV " + Param(n + 1) + ",#($-" + IntText(length + 1) + ") >> 8");
  return sink.Words() - start;
}

int LoadSymbolValueParams(CompilerState& st, CodeSink& sink, int i, int n) {
  if (i < 0 || i > kCommentSlot) return 0;
  const std::string& word = st.ParamText[static_cast<std::size_t>(i)];
  // A mode register's name is the compiler's own, no symbol the assembler could take as a value.
  const Operand* op = OperandOrNull(st, i);
  if (op != nullptr && OperandKind(*op) == kModeRegister) {
    sink.Report(Err::kInvalidParameter, i);
    return 0;
  }
  int start = sink.Words();
  sink.Line("  MOV " + Param(n) + ",#" + word + " & $FF");
  sink.Line("  MOV " + Param(n + 1) + ",#" + word + " >> 8");
  return sink.Words() - start;
}

}  // namespace vortel
