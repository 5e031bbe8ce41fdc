#include "flow/conditions.hpp"

#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

const std::string kP1 = "__PARAM1";
const std::string kP2 = "__PARAM2";
const std::string kP3 = "__PARAM3";
const std::string kP4 = "__PARAM4";

// --- The compare patterns ------------------------------------------------------------------
// Each jumps to t when x op y holds. The fixed distances skip to the first word after the
// pattern: a compare-and-jump with "@" is five words, JZ or JNZ with "@" three, TEST one.

const char* ByteJumpMnemonic(std::string_view op) {
  if (op == "=") return "CJE";
  if (op == "<>") return "CJNE";
  if (op == "<") return "CJB";
  if (op == ">") return "CJA";
  if (op == "<=") return "CJBE";
  if (op == ">=") return "CJAE";
  return nullptr;
}

std::string Compare(const char* mnemonic, const std::string& x, const std::string& y, const std::string& t) {
  return std::string("  ") + mnemonic + " " + x + "," + y + "," + t;
}

void ByteCompare(CodeSink& s, std::string_view op, const std::string& x, const std::string& y, const std::string& t) {
  if (const char* m = ByteJumpMnemonic(op)) s.Line(Compare(m, x, y, t));
}

void WordCompare(CodeSink& s, std::string_view op, const std::string& xl, const std::string& xh,
                 const std::string& yl, const std::string& yh, const std::string& t) {
  if (op == "=") {
    s.Line(Compare("CJNE", xl, yl, "@$+10"));
    s.Line(Compare("CJE", xh, yh, t));
  } else if (op == "<>") {
    s.Line(Compare("CJNE", xl, yl, t));
    s.Line(Compare("CJNE", xh, yh, t));
  } else if (op == "<" || op == "<=") {
    // A lower high byte decides; an equal one leaves it to the low bytes.
    s.Line(Compare("CJB", xh, yh, t));
    s.Line("  JNZ @$+8");
    s.Line(Compare(op == "<" ? "CJB" : "CJBE", xl, yl, t));
  } else if (op == ">" || op == ">=") {
    s.Line(Compare("CJB", xh, yh, "@$+13"));
    s.Line("  JNZ " + t);
    s.Line(Compare(op == ">" ? "CJA" : "CJAE", xl, yl, t));
  }
}

// A 16-bit x against a one-byte y: the high byte of x is tested, never one of y.
void WordByteCompare(CodeSink& s, std::string_view op, const std::string& xl, const std::string& xh,
                     const std::string& y, const std::string& t) {
  if (op == "=") {
    s.Line(Compare("CJNE", xl, y, "@$+9"));
    s.Line("  TEST " + xh);
    s.Line("  JZ " + t);
  } else if (op == "<>") {
    s.Line(Compare("CJNE", xl, y, t));
    s.Line("  TEST " + xh);
    s.Line("  JNZ " + t);
  } else if (op == "<" || op == "<=") {
    s.Line("  TEST " + xh);
    s.Line("  JNZ @$+8");
    s.Line(Compare(op == "<" ? "CJB" : "CJBE", xl, y, t));
  } else if (op == ">" || op == ">=") {
    s.Line("  TEST " + xh);
    s.Line("  JNZ " + t);
    s.Line(Compare(op == ">" ? "CJA" : "CJAE", xl, y, t));
  }
}

// A 16-bit x against zero: "=" jumps on zero, "<>" and ">" on any other value.
void WordZeroTest(CodeSink& s, std::string_view op, const std::string& xl, const std::string& xh,
                  const std::string& t) {
  s.Line("  MOV W," + xl);
  s.Line("  OR W," + xh);
  s.Line((op == "=" ? "  JZ " : "  JNZ ") + t);
}

// A byte x against zero.
void ByteZeroTest(CodeSink& s, std::string_view op, const std::string& x, const std::string& t) {
  s.Line("  TEST " + x);
  s.Line((op == "=" || op == "<=" ? "  JZ " : "  JNZ ") + t);
}

// A bit as 0 or 1 in r, built in W: MOV W,#k and MOV r,W leave the flags alone, so the bit may
// be Z itself (a CLR of r would set it first).
void BitIntoRegister(CodeSink& s, const std::string& r, const std::string& bit) {
  s.Line("  MOV W,#0");
  s.Line("  SNB " + bit);
  s.Line("  MOV W,#1");
  s.Line("  MOV " + r + ",W");
}

// Bit 0 of r, the sum of two bits, is 1 exactly when they differ.
void BitSumJump(CodeSink& s, std::string_view op, const std::string& r, const std::string& t) {
  s.Line((op == "=" ? "  JNB " : "  JB ") + r + ".0," + t);
}

// --- Right operands ------------------------------------------------------------------------

bool IsOneByte(const Operand& op) { return op.OperandElementCount() == 1; }

// A constant's prefix: none or "-" (written before the value, so "-1" is 255 or 65535); any other
// is error 6 and no compare follows.
bool ConstantPrefixAccepted(const CompilerState& st, CodeSink& s, int word) {
  const std::string& p = WordPrefix(st, word);
  if (p.empty() || p == "-") return true;
  s.Report(Err::kInvalidUnaryOperator, word);
  return false;
}

std::string ConstantText(const CompilerState& st, int word) {
  return "#" + WordPrefix(st, word) + WordOperand(st, word).OperandText();
}

bool IsZeroConstant(const Operand& op) { return op.OperandAddress() == 0; }

// The zero forms of a 16-bit left side: "=", "<>" and ">" with 0.
bool WordZeroFormApplies(const ConditionPolicy& p, std::string_view op, const Operand& b) {
  return p.zeroForms && IsZeroConstant(b) && (op == "=" || op == "<>" || op == ">");
}

// The right operand b (word bw) against a 16-bit left side xl:xh. The registers from `free` on
// are free for a loaded b; W's saved value (wSaved) stands for a right operand W.
bool WordRight(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j,
               const std::string& xl, const std::string& xh, int free, const std::string& wSaved) {
  const int bw = p.leftWord + 2;
  const Operand& b = WordOperand(st, bw);
  const std::string r = "__PARAM" + IntText(free);
  const std::string r2 = "__PARAM" + IntText(free + 1);
  switch (OperandKind(b)) {
    case kWordVar:
      WordCompare(s, j.op, xl, xh, b.OperandText() + "_LSB", b.OperandText() + "_MSB", j.target);
      return true;
    case kByteVar:
      WordByteCompare(s, j.op, xl, xh, wSaved.empty() ? b.OperandText() : wSaved, j.target);
      return true;
    case kArray:
      if (IsOneByte(b)) {
        LoadElementByte(st, s, bw, free, false, true);
        WordByteCompare(s, j.op, xl, xh, r, j.target);
      } else {
        LoadElementWord(st, s, bw, free, false, true);
        WordCompare(s, j.op, xl, xh, r, r2, j.target);
      }
      return true;
    case kConstant:
      if (!ConstantPrefixAccepted(st, s, bw)) return false;
      if (WordZeroFormApplies(p, j.op, b)) {
        WordZeroTest(s, j.op, xl, xh, j.target);
      } else {
        const std::string y = ConstantText(st, bw);
        WordCompare(s, j.op, xl, xh, y + " & 255", y + " >> 8", j.target);
      }
      return true;
    default:
      if (!p.wordLeftTakesWrittenText) {
        s.Report(Err::kByteParameterExpected, bw);
        return false;
      }
      WordCompare(s, j.op, xl, xh, "#" + WordText(st, bw) + " & 255", "#" + WordText(st, bw) + " >> 8", j.target);
      return true;
  }
}

// The right operand against a one-byte left side x.
bool ByteRight(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j,
               const std::string& x, int free, const std::string& wSaved, bool zeroForms) {
  const int bw = p.leftWord + 2;
  const Operand& b = WordOperand(st, bw);
  switch (OperandKind(b)) {
    case kByteVar:
      ByteCompare(s, j.op, x, wSaved.empty() ? b.OperandText() : wSaved, j.target);
      return true;
    case kArray: {
      if (!IsOneByte(b) && !p.byteLeftLoadsAnyElement) {
        s.Report(Err::kByteParameterExpected, bw);
        return false;
      }
      LoadElementByte(st, s, bw, free, false, true);
      ByteCompare(s, j.op, x, "__PARAM" + IntText(free), j.target);
      return true;
    }
    case kConstant:
      if (!ConstantPrefixAccepted(st, s, bw)) return false;
      if (zeroForms && IsZeroConstant(b) && j.op != "<" && j.op != ">=" && IsCompareOperator(j.op)) {
        ByteZeroTest(s, j.op, x, j.target);
      } else {
        ByteCompare(s, j.op, x, ConstantText(st, bw), j.target);
      }
      return true;
    default:
      s.Report(Err::kByteParameterExpected, bw);
      return false;
  }
}

// W is saved in register `reg` when it stands on the right; the saved name, else empty.
std::string SaveRightW(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j, int reg) {
  if (j.bare || !IsWorkRegisterWord(st, p.leftWord + 2)) return {};
  std::string r = "__PARAM" + IntText(reg);
  s.Line("  MOV " + r + ",W");
  return r;
}

// --- The five condition compilers ------------------------------------------------------------

bool WordCondition(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  const std::string& a = WordOperand(st, p.leftWord).OperandText();
  if (j.bare) {
    WordZeroTest(s, j.op, a + "_LSB", a + "_MSB", j.bareWordTarget);
    return true;
  }
  std::string w = SaveRightW(st, s, p, j, 1);
  return WordRight(st, s, p, j, a + "_LSB", a + "_MSB", 1, w);
}

bool ByteCondition(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  std::string a = WordOperand(st, p.leftWord).OperandText();
  // Every compare goes through W, which the chip cannot compare with itself: its value moves
  // into __PARAM1 first, and W on either side reads it there.
  const bool wLeft = IsWorkRegisterWord(st, p.leftWord);
  std::string w = SaveRightW(st, s, p, j, 1);
  if (wLeft) {
    if (w.empty()) s.Line("  MOV " + kP1 + ",W");
    a = kP1;
  }
  if (j.bare) {
    ByteZeroTest(s, j.op == "=" ? "=" : "<>", a, j.target);
    return true;
  }
  return ByteRight(st, s, p, j, a, wLeft || !w.empty() ? 2 : 1, w, p.zeroForms);
}

bool ElementCondition(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  const Operand& a = WordOperand(st, p.leftWord);
  if (IsOneByte(a)) {
    std::string w = SaveRightW(st, s, p, j, 2);
    LoadElementByte(st, s, p.leftWord, 1, false, true);
    if (j.bare) {
      ByteZeroTest(s, j.op == "=" ? "=" : "<>", kP1, j.target);
      return true;
    }
    return ByteRight(st, s, p, j, kP1, 2, w, false);
  }
  std::string w = SaveRightW(st, s, p, j, 3);
  LoadElementWord(st, s, p.leftWord, 1, false, true);
  if (j.bare) {
    WordZeroTest(s, j.op, kP1, kP2, j.target);
    return true;
  }
  return WordRight(st, s, p, j, kP1, kP2, 3, w);
}

// A bit against a constant: 0 with "=" and 1 with "<>" jump when the bit is clear.
bool BitConstant(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j,
                 const std::string& bit) {
  const int bw = p.leftWord + 2;
  std::int32_t v = WordOperand(st, bw).OperandAddress();
  if (p.bitConstantChecked) {
    // The sign belongs to the value, as for every other constant: -1 is no 1, and -0 is 0.
    if (!ConstantPrefixAccepted(st, s, bw)) return false;
    if (WordPrefix(st, bw) == "-") v = -v;
  }
  if (p.bitConstantChecked && v != 0 && v != 1) {
    s.Report(Err::kInvalidParameter, bw);
    return false;
  }
  bool onClear = (v == 0 && j.op == "=") || (v == 1 && j.op == "<>");
  s.Line((onClear ? "  JNB " : "  JB ") + bit + "," + j.target);
  return true;
}

bool BitOperatorAccepted(CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  if (j.op == "=" || j.op == "<>") return true;
  s.Report(Err::kInvalidParameter, p.leftWord + 1);
  return false;
}

bool BitCondition(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  const std::string& a = WordOperand(st, p.leftWord).OperandText();
  if (j.bare) {
    s.Line((j.op == "=" ? "  JNB " : "  JB ") + a + "," + j.target);
    return true;
  }
  if (!BitOperatorAccepted(s, p, j)) return false;
  const int bw = p.leftWord + 2;
  const Operand& b = WordOperand(st, bw);
  const bool leftIsZ = IsZeroFlag(WordOperand(st, p.leftWord));
  switch (OperandKind(b)) {
    case kBitVar:
      if (leftIsZ || IsZeroFlag(b)) {
        // Z goes first, before an ADDB's INC can change it.
        BitIntoRegister(s, kP1, leftIsZ ? a : b.OperandText());
        s.Line("  ADDB " + kP1 + "," + (leftIsZ ? b.OperandText() : a));
      } else {
        s.Line("  CLR " + kP1);
        s.Line("  ADDB " + kP1 + "," + a);
        s.Line("  ADDB " + kP1 + "," + b.OperandText());
      }
      BitSumJump(s, j.op, kP1, j.target);
      return true;
    case kArrayBit:
      if (leftIsZ) {
        BitIntoRegister(s, kP1, a);
      } else {
        s.Line("  CLR " + kP1);
        s.Line("  ADDB " + kP1 + "," + a);
      }
      LoadElementByte(st, s, bw, 0, false, false);
      s.Line("  ADDB " + kP1 + ",IND." + b.OperandBitText());
      RestoreBank(st, s);
      BitSumJump(s, j.op, kP1, j.target);
      return true;
    case kConstant:
      return BitConstant(st, s, p, j, a);
    default:
      s.Report(Err::kInvalidParameter, bw);
      return false;
  }
}

bool ElementBitCondition(CompilerState& st, CodeSink& s, const ConditionPolicy& p, const ConditionJump& j) {
  if (!BitOperatorAccepted(s, p, j)) return false;
  const std::string m = WordOperand(st, p.leftWord).OperandBitText();
  const std::string bit = kP1 + "." + m;
  const int bw = p.leftWord + 2;
  const Operand& b = WordOperand(st, bw);
  // The element's load changes Z: a Z on the right is read before it.
  const bool rightIsZ = !j.bare && IsZeroFlag(b);
  if (rightIsZ) BitIntoRegister(s, kP2, b.OperandText());
  LoadElementByte(st, s, p.leftWord, 1, false, true);
  if (j.bare) {
    s.Line((j.op == "=" ? "  JNB " : "  JB ") + bit + "," + j.target);
    return true;
  }
  switch (OperandKind(b)) {
    case kBitVar:
      if (rightIsZ) {
        s.Line("  ADDB " + kP2 + "," + bit);
      } else {
        s.Line("  CLR " + kP2);
        s.Line("  ADDB " + kP2 + "," + bit);
        s.Line("  ADDB " + kP2 + "," + b.OperandText());
      }
      BitSumJump(s, j.op, kP2, j.target);
      return true;
    case kArrayBit:
      LoadElementByte(st, s, bw, 2, false, true);
      s.Line("  CLR " + kP3);
      s.Line("  ADDB " + kP3 + "," + bit);
      s.Line("  ADDB " + kP3 + "," + kP2 + "." + b.OperandBitText());
      BitSumJump(s, j.op, kP3, j.target);
      return true;
    case kConstant:
      return BitConstant(st, s, p, j, bit);
    default:
      s.Report(Err::kInvalidParameter, bw);
      return false;
  }
}

}  // namespace

bool IsCompareOperator(std::string_view op) { return ByteJumpMnemonic(op) != nullptr; }

std::string InvertedOperator(std::string_view op) {
  if (op == "=") return "<>";
  if (op == "<>") return "=";
  if (op == "<") return ">=";
  if (op == ">=") return "<";
  if (op == ">") return "<=";
  if (op == "<=") return ">";
  return {};
}

bool HasConditionCompiler(const Operand& left) {
  switch (OperandKind(left)) {
    case kWordVar:
    case kByteVar:
    case kArray:
    case kBitVar:
    case kArrayBit: return true;
    default: return false;
  }
}

bool CompileCondition(CompilerState& st, CodeSink& sink, const ConditionPolicy& policy,
                      const ConditionJump& jump) {
  const Operand& left = WordOperand(st, policy.leftWord);
  const bool bitLeft = OperandKind(left) == kBitVar || OperandKind(left) == kArrayBit;
  if (!jump.bare && !bitLeft && policy.unknownOperatorIsError && !IsCompareOperator(jump.op)) {
    sink.Report(Err::kInvalidParameter, policy.leftWord + 1);
    return false;
  }
  switch (OperandKind(left)) {
    case kWordVar: return WordCondition(st, sink, policy, jump);
    case kByteVar: return ByteCondition(st, sink, policy, jump);
    case kArray: return ElementCondition(st, sink, policy, jump);
    case kBitVar: return BitCondition(st, sink, policy, jump);
    case kArrayBit: return ElementBitCondition(st, sink, policy, jump);
    default: return false;
  }
}

}  // namespace vortel
