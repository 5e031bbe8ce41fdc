// The byte group's logical, limit and shift operators: AND, OR, XOR, ANDN, MIN, MAX, SHL, SHR.
#include <string>

#include "assign/let_byte_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel::byte_group {

namespace {

bool IsByteOperand(std::uint8_t kind) { return kind == kByteVar || kind == kArray || kind == kConstant; }

// A first operand that no stage takes: error 5 at word 4, once per line.
bool RefuseFirst(ByteLine& l) {
  if (l.st.ErrorLine != l.st.LineNo) ReportError(l.st, Err::kByteParameterExpected, 4);
  return l.taken;
}

bool RefuseSecond(ByteLine& l) {
  ReportError(l.st, Err::kByteParameterExpected, 6);
  return l.taken;
}

// AND, OR and XOR: the mnemonic and the work register of an element b.
bool CompileLogic(CompilerState& st, CodeSink& sink, const std::string& op, int r) {
  ByteLine l = ReadByteLine(st, sink);
  const bool inPlace = WrittenSame(st);
  const std::string reg = "__PARAM" + std::to_string(r);
  if (l.ka == kConstant) {
    // b is a constant too (the exchange puts a constant second) or of kind 7 to 9.
    ApplyWRule(l, true);
    const std::int32_t ca = l.ao.OperandValue();
    const std::int32_t cb = l.bo.OperandValue();
    if (op == "AND") {
      l.Line("  MOV " + l.x + ",#(" + l.a + " & " + l.b + ")");
    } else {
      const std::string sym = op == "OR" ? " | " : " ^ ";
      l.Line("  MOV " + l.x + ",#" + ByteLiteral(l.a + sym + l.b, op == "OR" ? (ca | cb) : (ca ^ cb), ""));
    }
    FinishByteLine(l);
    return l.taken;
  }
  if (l.ka != kByteVar && l.ka != kArray && !inPlace) return RefuseFirst(l);
  if (!IsByteOperand(l.kb)) {
    if (inPlace) ReportError(st, Err::kByteParameterExpected, 6);
    if (l.ka != kByteVar && l.ka != kArray) return RefuseFirst(l);
    return RefuseSecond(l);
  }
  // W as a or b is read after a load or named where the chip takes a register; an element's
  // load would lose W as x in place. "OP W,#k" and "OP W,fr" are the chip's own.
  bool native = !l.aIsW && !l.bIsW;
  if (inPlace) native = l.kb == kConstant || (l.kb == kByteVar && !(l.xIsW && l.bIsW)) || !l.xIsW;
  if (inPlace && l.xIsW && l.kb == kArray) native = false;
  ApplyWRule(l, native);
  if (inPlace) {
    switch (l.kb) {
      case kConstant:
        l.Line("  " + op + " " + l.x + ",#" + ByteConstant(l.bo));
        break;
      case kArray:
        LoadElementByte(st, sink, 6, r, false, true);
        l.Line("  " + op + " " + l.x + "," + reg);
        break;
      default:
        l.Line("  " + op + " " + l.x + "," + l.b);
        break;
    }
  } else if (l.ka == kArray) {
    if (l.kb == kConstant) {
      LoadElementByte(st, sink, 4, 1, false, true);
      l.Line("  MOV W,__PARAM1");
      l.Line("  " + op + " W,#" + ByteConstant(l.bo));
      StoreW(l);
    } else if (l.kb == kArray) {
      LoadElementByte(st, sink, 4, 1, false, false);
      LoadElementByte(st, sink, 6, 0, true, false);
      l.Line("  " + op + " __PARAM1,IND");
      RestoreBank(st, sink);
      l.Line("  MOV " + l.x + ",__PARAM1");
    } else {
      return RefuseSecond(l);
    }
  } else {
    switch (l.kb) {
      case kConstant:
        l.Line("  MOV W," + l.a);
        l.Line("  " + op + " W,#" + ByteConstant(l.bo));
        break;
      case kArray:
        LoadElementByte(st, sink, 6, r, false, true);
        l.Line("  MOV W," + l.a);
        l.Line("  " + op + " W," + reg);
        break;
      default:
        l.Line("  MOV W," + l.a);
        l.Line("  " + op + " W," + l.b);
        break;
    }
    StoreW(l);
  }
  FinishByteLine(l);
  return l.taken;
}

}  // namespace

bool CompileByteAnd(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, "AND", 1); }
bool CompileByteOr(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, "OR", 2); }
bool CompileByteXor(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, "XOR", 2); }

// --- ANDN -------------------------------------------------------------------------------------

bool CompileByteAndNot(CompilerState& st, CodeSink& sink) {
  ByteLine l = ReadByteLine(st, sink);
  const bool inPlace = WrittenSame(st);
  // "AND W,#~k" is the chip's own; every other row reads W after "MOV W,/b" or names it where a
  // register stands.
  ApplyWRule(l, !l.aIsW && !l.bIsW && (!l.xIsW || (inPlace && l.kb == kConstant)));
  if (inPlace) {
    switch (l.kb) {
      case kConstant:
        l.Line("  AND " + l.x + ",#~" + l.b);
        FinishByteLine(l);
        return l.taken;
      case kArray:
        LoadElementByte(st, sink, 6, 1, false, true);
        l.Line("  MOV W,/__PARAM1");
        l.Line("  AND " + l.x + ",W");
        FinishByteLine(l);
        return l.taken;
      case kByteVar:
        l.Line("  MOV W,/" + l.b);
        l.Line("  AND " + l.x + ",W");
        FinishByteLine(l);
        return l.taken;
      default:
        ReportError(st, Err::kByteParameterExpected, 6);
        break;
    }
  }
  switch (l.kb) {
    case kByteVar:
      l.Line("  MOV W,/" + l.b);
      l.Line("  MOV __PARAM1,W");
      break;
    case kArray:
      LoadElementByte(st, sink, 6, 0, false, false);
      l.Line("  MOV W,/IND");
      l.Line("  MOV __PARAM1,W");
      RestoreBank(st, sink);
      break;
    case kConstant:
      l.Line("  MOV __PARAM1,#~" + l.b);
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 6);
      break;
  }
  switch (l.ka) {
    case kByteVar:
      l.Line("  AND __PARAM1," + l.a);
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 0, false, false);
      l.Line("  AND __PARAM1,IND");
      RestoreBank(st, sink);
      break;
    case kConstant:
      l.Line("  AND __PARAM1,#" + ByteConstant(l.ao));
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 4);
      break;
  }
  l.Line("  MOV " + l.x + ",__PARAM1");
  FinishByteLine(l);
  return l.taken;
}

// --- MIN and MAX ------------------------------------------------------------------------------

namespace {

// MIN keeps a when it is at least b, MAX when it is below b (unsigned).
bool CompileLimit(CompilerState& st, CodeSink& sink, bool min) {
  const std::string cc = min ? "  CJAE " : "  CJB ";
  ByteLine l = ReadByteLine(st, sink);
  const bool inPlace = WrittenSame(st);
  if (!IsByteOperand(l.kb)) {
    if (!IsByteOperand(l.ka)) return RefuseFirst(l);
    return RefuseSecond(l);
  }
  if (!IsByteOperand(l.ka)) return RefuseFirst(l);
  // The jump distances count two words for every move into x, and W is no register to compare:
  // every row with W takes the W rule.
  ApplyWRule(l, !l.xIsW && !l.aIsW && !l.bIsW);
  const std::string& x = l.x;
  if (l.ka == kConstant && l.kb == kConstant && !IsAssemblerExpression(l.ao) && !IsAssemblerExpression(l.bo)) {
    // The fold compares the bytes that are stored.
    const int ca = l.ao.OperandValue() & 0xFF;
    const int cb = l.bo.OperandValue() & 0xFF;
    const bool keepB = min ? ca <= cb : ca >= cb;
    l.Line("  MOV " + x + ",#" + (keepB ? ByteConstant(l.bo) : ByteConstant(l.ao)));
    FinishByteLine(l);
    return l.taken;
  }
  if (inPlace && l.ka == kByteVar) {
    switch (l.kb) {
      case kConstant:
        l.Line(cc + l.a + ",#" + ByteConstant(l.bo) + ",@$+7");
        l.Line("  MOV " + x + ",#" + ByteConstant(l.bo));
        break;
      case kArray:
        LoadElementByte(st, sink, 6, 1, false, true);
        l.Line(cc + l.a + ",__PARAM1,@$+7");
        l.Line("  MOV " + x + ",__PARAM1");
        break;
      default:
        l.Line(cc + l.a + "," + l.b + ",@$+7");
        l.Line("  MOV " + x + "," + l.b);
        break;
    }
    FinishByteLine(l);
    return l.taken;
  }
  std::string first;   // the register that holds a
  std::string second;  // b as the compare reads it
  std::string bMove;   // b as "MOV x," reads it
  if (l.ka == kConstant) {
    // A value that only the assembler knows: compared at run time.
    l.Line("  MOV __PARAM1,#" + ByteConstant(l.ao));
    first = "__PARAM1";
  } else if (l.ka == kArray) {
    LoadElementByte(st, sink, 4, 1, false, l.kb != kArray);
    first = "__PARAM1";
  } else {
    first = l.a;
  }
  if (l.kb == kConstant) {
    second = "#" + ByteConstant(l.bo);
    bMove = second;
  } else if (l.kb == kArray) {
    if (l.ka == kByteVar) {
      LoadElementByte(st, sink, 6, 1, false, true);
      second = bMove = "__PARAM1";
    } else {
      LoadElementByte(st, sink, 6, 2, l.ka == kArray, true);
      second = bMove = "__PARAM2";
    }
  } else {
    second = bMove = l.b;
  }
  if (l.kb == kArray && l.ka != kByteVar) {
    // Both in work registers: b is compared against a.
    l.Line(cc + second + "," + first + ",@$+9");
    l.Line("  MOV " + x + "," + first);
    l.Line("  JMP @$+4");
    l.Line("  MOV " + x + "," + second);
  } else {
    l.Line(cc + first + "," + second + ",@$+9");
    l.Line("  MOV " + x + "," + bMove);
    l.Line("  JMP @$+4");
    l.Line("  MOV " + x + "," + first);
  }
  FinishByteLine(l);
  return l.taken;
}

}  // namespace

bool CompileByteMin(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, true); }
bool CompileByteMax(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, false); }

// --- SHL and SHR ------------------------------------------------------------------------------

namespace {

enum class Shifted { kInPlace, kPortOrByte, kElement };

void NibbleStep(ByteLine& l, const std::string& r, bool left, Shifted what, bool port) {
  if (left) {
    if (what == Shifted::kElement) {
      l.Line("  SWAP " + r);
      l.Line("  AND " + r + ",#$F0");
    } else {
      l.Line("  AND " + r + ",#$0F");
      l.Line("  SWAP " + r);
    }
  } else if (what == Shifted::kInPlace || port) {
    l.Line("  SWAP " + r);
    l.Line("  AND " + r + ",#$0F");
  } else {
    l.Line("  AND " + r + ",#$F0");
    l.Line("  SWAP " + r);
  }
}

// A constant count unrolled; a count of 8 or more empties the byte as 8 does.
void Unrolled(ByteLine& l, const std::string& r, bool left, Shifted what, bool port, int k) {
  if (k > 8) k = 8;
  if (k > 3) {
    NibbleStep(l, r, left, what, port);
    k -= 4;
  }
  for (int i = 0; i < k; ++i) {
    l.Line("  CLC");
    l.Line(std::string(left ? "  RL " : "  RR ") + r);
  }
}

void Loop(ByteLine& l, bool left) {
  l.Line("  CLC");
  l.Line(std::string(left ? "  RL" : "  RR") + " __PARAM1");
  l.Line("  DJNZ __PARAM2,@$-2");
}

bool CompileShift(CompilerState& st, CodeSink& sink, bool left) {
  ByteLine l = ReadByteLine(st, sink);
  const bool inPlace = WrittenSame(st) && l.ka == kByteVar;
  if (!IsByteOperand(l.ka)) return RefuseFirst(l);
  if (!IsByteOperand(l.kb)) return RefuseSecond(l);
  // RL, RR and SWAP have no W form, and a W count or first operand would be read after a load.
  // W = W << count moves W into __PARAM1 before the count's load and keeps its lines.
  const bool wInPlaceByByte = inPlace && l.xIsW && l.kb == kByteVar && !l.bIsW;
  ApplyWRule(l, wInPlaceByByte || (!l.aIsW && !l.bIsW && !(l.xIsW && inPlace)));
  const std::string& x = l.x;
  // A count that only the assembler knows is counted at run time.
  const bool constantCount = l.kb == kConstant && !IsAssemblerExpression(l.bo);
  const int k = constantCount ? (l.bo.OperandValue() & 0xFFFF) : 0;
  const std::string count = l.kb == kConstant ? "#" + l.b : l.b;
  if (l.ka == kConstant && l.kb == kConstant) {
    const std::int64_t ca = l.ao.OperandValue();
    const std::int64_t v = IsAssemblerExpression(l.ao) || !constantCount ? kAssemblerExpression
                           : k >= 16                                  ? 0
                           : left                                     ? (ca << k)
                                                                      : ((ca & 0xFFFF) >> k);
    l.Line("  MOV " + x + ",#" + ByteLiteral(l.a + (left ? " << " : " >> ") + l.b, static_cast<std::int32_t>(v), ""));
    FinishByteLine(l);
    return l.taken;
  }
  if (inPlace && constantCount) {
    const bool port = IsPortAddress(st, l.xo.OperandAddress()) && !l.xIsW;
    if (port && k != 1) {
      l.Line("  MOV __PARAM1," + x);
      Unrolled(l, "__PARAM1", left, Shifted::kPortOrByte, true, k);
      l.Line("  MOV " + x + ",__PARAM1");
    } else {
      Unrolled(l, x, left, Shifted::kInPlace, false, k);
    }
    FinishByteLine(l);
    return l.taken;
  }
  // a into __PARAM1 (an element after its count's load when both are elements).
  if (l.ka == kArray) {
    LoadElementByte(st, sink, 4, 1, false, l.kb != kArray);
  } else if (l.ka == kConstant) {
    if (l.kb == kArray) LoadElementByte(st, sink, 6, 2, false, true);
    l.Line("  MOV __PARAM1,#" + ByteConstant(l.ao));
  } else {
    if (l.kb == kArray) LoadElementByte(st, sink, 6, 2, false, true);
    l.Line("  MOV __PARAM1," + l.a);
  }
  if (constantCount) {
    Unrolled(l, "__PARAM1", left, l.ka == kArray ? Shifted::kElement : Shifted::kPortOrByte, false, k);
  } else {
    if (l.ka == kArray && l.kb == kArray) LoadElementByte(st, sink, 6, 2, true, true);
    if (l.kb == kByteVar) {
      l.Line("  MOV __PARAM2," + l.b);  // MOV W,b sets Z
    } else {
      if (l.kb == kConstant) l.Line("  MOV __PARAM2," + count);
      l.Line("  TEST __PARAM2");
    }
    // In place, a count of 0 skips the store too: x keeps its value.
    l.Line(inPlace && l.kb == kArray ? "  JZ @$+10" : "  JZ @$+8");
    Loop(l, left);
  }
  l.Line("  MOV " + x + ",__PARAM1");
  FinishByteLine(l);
  return l.taken;
}

}  // namespace

bool CompileByteShiftLeft(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, true); }
bool CompileByteShiftRight(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, false); }

}  // namespace vortel::byte_group
