// The one-byte element group's AND, OR, XOR, ANDN, MIN, MAX and the shifts. Their operands are
// constants, byte variables (W included) and array operands; bits and words are refused.
#include <string>

#include "assign/let_element_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"

namespace vortel::element_group {

namespace {

// Emits the assembly for the logic, limit and shift operators whose destination x is reached
// through FSR. Each handler reads the line into an ElementLine, tries the short form where a is x
// itself, and otherwise picks a row by the kinds of a and b. Variables and elements are read
// before FSR moves to x, because a byte variable can be named only in its own bank; once another
// element has moved FSR, the bank is restored before the next index is read. Accepted rows set the
// taken mark, which the handlers return.
void Handled(ElementLine& l) { l.taken = true; }

// Word 6 is where b stands. The taken mark stays false, so the refusal reaches the caller as a
// false result.
void RefuseSecond(ElementLine& l) { ReportError(l.st, Err::kByteParameterExpected, 6); }

// The constant's value as the byte that a "#" literal of it gives.
std::int32_t ByteValue(const Operand& c) { return c.OperandValue() & 0xFF; }

// --- AND, OR, XOR ---------------------------------------------------------------------------------

struct Logic {
  const char* mnemonic;  // "AND", "OR", "XOR"
  const char* symbol;    // " & ", " | ", " ^ "
  // AND keeps its in-place operand in __PARAM1, OR and XOR in __PARAM2; the other rows form the
  // result in __PARAM1 for all three.
  int inPlaceRegister;   // the work register of the in-place rows
  // Works on the full constants: $1F0 OR $00F gives $1FF, which FoldedLiteral then cuts to $FF.
  std::int64_t (*fold)(std::int64_t, std::int64_t);
};

// The in-place rows change IND directly, so x is never copied to a work register. They come first,
// and once one has taken the line the later blocks are passed over.
bool CompileLogic(CompilerState& st, CodeSink& sink, const Logic& op) {
  ElementLine l = ReadElementLine(st, sink);
  const std::string mn = std::string("  ") + op.mnemonic + " ";
  if (ElementInPlace(st)) {
    const std::string r = "__PARAM" + std::to_string(op.inPlaceRegister);
    switch (l.kb) {
      case kConstant:
        FsrToX(l);
        l.Line(mn + "IND,#" + ElementConstant(l.bo));
        Handled(l);
        break;
      case kByteVar:
        l.Line("  MOV " + r + "," + l.b);
        // b is copied while its own bank is still selected; after FsrToX it could no longer be
        // named.
        FsrToX(l);
        l.Line(mn + "IND," + r);
        Handled(l);
        break;
      case kArray:
        LoadElementByte(st, sink, 6, op.inPlaceRegister, false, false);
        // The load left FSR on b's element, so the bank is restored before x's index is read.
        FsrToX(l, true);
        l.Line(mn + "IND," + r);
        Handled(l);
        break;
      default:
        RefuseSecond(l);
        break;
    }
  }
  if (!l.taken && l.ka == kConstant) {
    if (l.kb == kConstant) {
      const bool known = IsValueKnown(l.ao) && IsValueKnown(l.bo);
      FsrToX(l);
      l.Line("  MOV IND,#" + FoldedLiteral(l.a + op.symbol + l.b, known, op.fold(l.ao.OperandValue(), l.bo.OperandValue())));
      Handled(l);
    } else {
      RefuseSecond(l);
    }
  }
  if (!l.taken && l.ka == kByteVar) {
    switch (l.kb) {
      case kConstant:
        l.Line("  MOV __PARAM1," + l.a);
        l.Line(mn + "__PARAM1,#" + ElementConstant(l.bo));
        StoreToX(l, 1);
        Handled(l);
        break;
      case kByteVar:
        l.Line("  MOV __PARAM1," + l.a);
        l.Line(mn + "__PARAM1," + l.b);
        StoreToX(l, 1);
        Handled(l);
        break;
      case kArray: {
        // a must be copied before ElementValue points FSR at b's element.
        l.Line("  MOV __PARAM1," + l.a);
        const std::string v = ElementValue(l, 6, 3, false);
        l.Line(mn + "__PARAM1," + v);
        StoreToX(l, 1, true);
        Handled(l);
        break;
      }
      default:
        RefuseSecond(l);
        break;
    }
  }
  if (!l.taken && l.ka == kArray) {
    switch (l.kb) {
      case kConstant:
        LoadElementByte(st, sink, 4, 1, false, false);
        l.Line(mn + "__PARAM1,#" + ElementConstant(l.bo));
        StoreToX(l, 1, true);
        Handled(l);
        break;
      case kByteVar: {
        // The three operators are commutative, so b is read first, while its bank is selected, and
        // the element a is combined into it.
        l.Line("  MOV __PARAM1," + l.b);
        const std::string v = ElementValue(l, 4, 3, false);
        l.Line(mn + "__PARAM1," + v);
        StoreToX(l, 1, true);
        Handled(l);
        break;
      }
      case kArray: {
        LoadElementByte(st, sink, 4, 1, false, false);
        // Loading a has moved FSR, so the bank is restored before b's index is read.
        const std::string v = ElementValue(l, 6, 3, true);
        l.Line(mn + "__PARAM1," + v);
        StoreToX(l, 1, true);
        Handled(l);
        break;
      }
      default:
        RefuseSecond(l);
        break;
    }
  }
  // Reports a first operand whose kind no block above accepts; an error already set by
  // RefuseSecond is left alone.
  RefuseUnhandledFirst(l);
  return l.taken;
}

constexpr Logic kAndRows{"AND", " & ", 1, [](std::int64_t a, std::int64_t b) { return a & b; }};
constexpr Logic kOrRows{"OR", " | ", 2, [](std::int64_t a, std::int64_t b) { return a | b; }};
constexpr Logic kXorRows{"XOR", " ^ ", 2, [](std::int64_t a, std::int64_t b) { return a ^ b; }};

// The literal of ~c, kept to one byte.
std::string ComplementLiteral(const Operand& c) {
  // For c = $0F the complement is -16, whose low byte gives $F0. An unknown value leaves the "~"
  // expression to the assembler.
  return ByteLiteral("~" + c.OperandText(), IsValueKnown(c) ? ~c.OperandValue() : kAssemblerExpression, "");
}

// --- MIN and MAX ------------------------------------------------------------------------------

// MIN makes x at least b: the jump passes over the store of b when the value is not below b
// (CJAE); MAX makes x at most b (CJB). The store after the jump is two words.
bool CompileLimit(CompilerState& st, CodeSink& sink, bool min) {
  // With b = 10, MIN turns a = 5 into 10, since CJAE does not jump, and leaves 20 alone. MAX turns
  // 20 into 10, since CJB does not jump, and leaves 5 alone. Both tests are unsigned, so $FF
  // counts as 255 and not as -1.
  ElementLine l = ReadElementLine(st, sink);
  const std::string cj = min ? "  CJAE " : "  CJB ";
  // Empty unless b is a constant; only the rows with a constant b use it.
  const std::string bLit = l.kb == kConstant ? "#" + ElementConstant(l.bo) : std::string();
  // The value in __PARAM1 into x, then b when the test does not jump.
  auto finish = [&](const std::string& second) {
    // FSR must already be on x, and the second text must be a literal or a work register, since a
    // banked variable cannot be named here.
    l.Line("  MOV IND,__PARAM1");
    l.Line(cj + "__PARAM1," + second + ",@$+7");
    l.Line("  MOV IND," + second);
    Handled(l);
  };
  if (ElementInPlace(st)) {
    switch (l.kb) {
      case kConstant:
        FsrToX(l);
        // x is compared where it lies and written only when the test does not jump.
        l.Line(cj + "IND," + bLit + ",@$+7");
        l.Line("  MOV IND," + bLit);
        Handled(l);
        break;
      case kByteVar:
        l.Line("  MOV __PARAM1," + l.b);
        FsrToX(l);
        l.Line(cj + "IND,__PARAM1,@$+7");
        l.Line("  MOV IND,__PARAM1");
        Handled(l);
        break;
      case kArray:
        LoadElementByte(st, sink, 6, 1, false, false);
        FsrToX(l, true);
        l.Line(cj + "IND,__PARAM1,@$+7");
        l.Line("  MOV IND,__PARAM1");
        Handled(l);
        break;
      default:
        RefuseSecond(l);
        break;
    }
  }
  if (!l.taken && l.ka == kConstant) {
    if (l.kb != kConstant) {
      RefuseSecond(l);
    } else if (IsValueKnown(l.ao) && IsValueKnown(l.bo)) {
      // Folded by the bytes that would be stored; b when they are equal.
      const bool below = ByteValue(l.ao) < ByteValue(l.bo);
      // MIN of $105 and $10 compares $05 with $10, finds it below and takes b, so $10 is stored.
      const bool takeB = min ? below || ByteValue(l.ao) == ByteValue(l.bo) : !below;
      FsrToX(l);
      l.Line("  MOV IND,#" + ElementConstant(takeB ? l.bo : l.ao));
      Handled(l);
    } else {
      // A value only the assembler knows is compared at run time.
      FsrToX(l);
      // a goes into x first, so that the test can work on IND and a simply stays there when it
      // jumps.
      l.Line("  MOV IND,#" + ElementConstant(l.ao));
      l.Line(cj + "IND," + bLit + ",@$+7");
      l.Line("  MOV IND," + bLit);
      Handled(l);
    }
  }
  if (!l.taken && l.ka == kByteVar) {
    switch (l.kb) {
      case kConstant:
        l.Line("  MOV __PARAM1," + l.a);
        FsrToX(l);
        finish(bLit);
        break;
      case kByteVar:
        l.Line("  MOV __PARAM1," + l.a);
        // Both variables go to work registers before FsrToX, because neither can be named directly
        // afterwards.
        l.Line("  MOV __PARAM2," + l.b);
        FsrToX(l);
        finish("__PARAM2");
        break;
      case kArray:
        l.Line("  MOV __PARAM1," + l.a);
        LoadElementByte(st, sink, 6, 2, false, false);
        FsrToX(l, true);
        finish("__PARAM2");
        break;
      default:
        RefuseSecond(l);
        break;
    }
  }
  if (!l.taken && l.ka == kArray) {
    switch (l.kb) {
      case kConstant:
        LoadElementByte(st, sink, 4, 1, false, false);
        FsrToX(l, true);
        finish(bLit);
        break;
      case kByteVar:
        // b is read before the loader moves FSR, and it goes to __PARAM2 because finish expects a
        // in __PARAM1.
        l.Line("  MOV __PARAM2," + l.b);
        LoadElementByte(st, sink, 4, 1, false, false);
        FsrToX(l, true);
        finish("__PARAM2");
        break;
      case kArray:
        LoadElementByte(st, sink, 4, 1, false, false);
        LoadElementByte(st, sink, 6, 2, true, false);
        FsrToX(l, true);
        finish("__PARAM2");
        break;
      default:
        RefuseSecond(l);
        break;
    }
  }
  RefuseUnhandledFirst(l);
  return l.taken;
}

// --- Shifts -------------------------------------------------------------------------------------

// A constant count unrolled on IND: a count of 8 or more empties the byte, as 8 does.
void ConstantRun(ElementLine& l, const std::string& rotate, std::int32_t k) {
  // k is never negative here. A count of 0 emits nothing and x keeps its value.
  if (k > 8) k = 8;
  for (std::int32_t i = 0; i < k; ++i) {
    // The rotates go through carry, so it is cleared before each step: RL turns $81 into $02 with
    // carry set, and without a second CLC the next step would give $05 instead of $04.
    l.Line("  CLC");
    l.Line(rotate);
  }
}

// The count in __PARAM2; a zero count skips the loop.
void CountedLoop(ElementLine& l, const std::string& rotate) {
  // Without this test a count of 0 would be decremented to 255 and the loop would run 256 times.
  l.Line("  TEST __PARAM2");
  l.Line("  JZ @$+8");
  l.Line("  CLC");
  l.Line(rotate);
  // Goes back to the CLC two words up until __PARAM2 reaches 0. The jump offsets count words, so a
  // line added to the loop changes them.
  l.Line("  DJNZ __PARAM2,@$-2");
}

bool CompileShift(CompilerState& st, CodeSink& sink, bool left) {
  ElementLine l = ReadElementLine(st, sink);
  const std::string rotate = left ? "  RL IND" : "  RR IND";
  // A count that only the assembler knows is counted at run time, like a variable.
  const bool constantCount = l.kb == kConstant && IsValueKnown(l.bo);
  // The count is read as 16 bits: -1 becomes 65535, which ConstantRun cuts to 8 steps.
  const std::int32_t k = constantCount ? (l.bo.OperandValue() & 0xFFFF) : 0;
  // True when one MOV can load the count. An array count needs LoadElementByte, and a known
  // constant needs no register.
  const bool countByLine = l.kb == kByteVar || (l.kb == kConstant && !constantCount);
  const std::string countText = l.kb == kConstant ? "#" + ElementConstant(l.bo) : l.b;
  auto loadCount = [&] { l.Line("  MOV __PARAM2," + countText); };
  auto shift = [&] {
    // Both branches need FSR on x and the unshifted value in IND; the loop also needs its count in
    // __PARAM2.
    if (constantCount) {
      ConstantRun(l, rotate, k);
    } else {
      CountedLoop(l, rotate);
    }
    Handled(l);
  };
  const bool takesB = l.kb == kConstant || l.kb == kByteVar || l.kb == kArray;
  if (ElementInPlace(st)) {
    if (!takesB) {
      RefuseSecond(l);
    } else {
      if (countByLine) {
        loadCount();
        FsrToX(l);
      } else if (l.kb == kArray) {
        LoadElementByte(st, sink, 6, 2, false, false);
        FsrToX(l, true);
      } else {
        FsrToX(l);
      }
      shift();
    }
  }
  if (!l.taken && l.ka == kConstant) {
    if (!takesB) {
      RefuseSecond(l);
    } else if (constantCount) {
      const std::int64_t ca = l.ao.OperandValue();
      // A right shift works on the low 16 bits: $1234 >> 4 gives $123, kept as $23. A left shift
      // of 32 or more is held at 31, which stays within 64 bits and still leaves a low byte of 0.
      const std::int64_t v = !left ? (k >= 16 ? 0 : (ca & 0xFFFF) >> k) : k >= 32 ? (ca == 0 ? 0 : ca << 31) : ca << k;
      FsrToX(l);
      l.Line("  MOV IND,#" + FoldedLiteral(l.a + (left ? " << " : " >> ") + l.b, IsValueKnown(l.ao), v));
      Handled(l);
    } else {
      if (countByLine) {
        loadCount();
        FsrToX(l);
      } else {
        LoadElementByte(st, sink, 6, 2, false, false);
        FsrToX(l, true);
      }
      // x is written only after the count has been read, because b may be x itself.
      l.Line("  MOV IND,#" + ElementConstant(l.ao));
      shift();
    }
  }
  if (!l.taken && l.ka == kByteVar) {
    if (!takesB) {
      RefuseSecond(l);
    } else {
      // a waits in __PARAM1 while the count is loaded, since an array count moves FSR away from
      // a's bank.
      l.Line("  MOV __PARAM1," + l.a);
      if (countByLine) {
        loadCount();
        StoreToX(l, 1);
      } else if (l.kb == kArray) {
        LoadElementByte(st, sink, 6, 2, false, false);
        StoreToX(l, 1, true);
      } else {
        StoreToX(l, 1);
      }
      shift();
    }
  }
  if (!l.taken && l.ka == kArray) {
    if (!takesB) {
      RefuseSecond(l);
    } else {
      if (countByLine) {
        // A variable count is read first, because loading the element a moves FSR.
        loadCount();
        LoadElementByte(st, sink, 4, 1, false, false);
      } else if (l.kb == kArray) {
        // The count's element is read first, so the load of a is the one that needs the bank
        // restore before it.
        LoadElementByte(st, sink, 6, 2, false, false);
        LoadElementByte(st, sink, 4, 1, true, false);
      } else {
        LoadElementByte(st, sink, 4, 1, false, false);
      }
      // The rotates work on IND, so the unshifted value is stored into x before the shift begins.
      StoreToX(l, 1, true);
      shift();
    }
  }
  RefuseUnhandledFirst(l);
  return l.taken;
}

}  // namespace

bool CompileArrayElementAnd(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, kAndRows); }
bool CompileArrayElementOr(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, kOrRows); }
bool CompileArrayElementXor(CompilerState& st, CodeSink& sink) { return CompileLogic(st, sink, kXorRows); }

// Forms a AND NOT b. Outside the in-place rows ~b is built in __PARAM1 and a is combined into it:
// a = $3C and b = $0F give $F0, then $30.
bool CompileArrayElementAndNot(CompilerState& st, CodeSink& sink) {
  ElementLine l = ReadElementLine(st, sink);
  // In place only when word 4 is x itself: another element of the same array is no such word.
  if (ElementInPlace(st)) {
    switch (l.kb) {
      case kConstant:
        FsrToX(l);
        l.Line("  AND IND,#" + ComplementLiteral(l.bo));
        Handled(l);
        break;
      case kArray:
        // This load restores the bank afterwards, so the FsrToX below needs no restore of its own.
        LoadElementByte(st, sink, 6, 1, false, true);
        FsrToX(l);
        l.Line("  MOV W,/__PARAM1");
        l.Line("  AND IND,W");
        Handled(l);
        break;
      case kByteVar:
        l.Line("  MOV W,/" + l.b);
        // The complement leaves W at once, because the address code of FsrToX may use W.
        l.Line("  MOV __PARAM1,W");
        FsrToX(l);
        l.Line("  AND IND,__PARAM1");
        Handled(l);
        break;
      default:
        RefuseSecond(l);
        break;
    }
  }
  if (l.taken) return true;
  switch (l.kb) {
    case kByteVar:
      l.Line("  MOV W,/" + l.b);
      l.Line("  MOV __PARAM1,W");
      break;
    case kArray: {
      const std::string v = ElementValue(l, 6, 3, false);
      l.Line("  MOV W,/" + v);
      l.Line("  MOV __PARAM1,W");
      // a may be a byte variable, which can be named only once its bank is selected again.
      RestoreBank(st, sink);
      break;
    }
    case kConstant:
      l.Line("  MOV __PARAM1,#" + ComplementLiteral(l.bo));
      break;
    default:
      // Here, and for a below, the error is reported but emission goes on and the line counts as
      // taken; in CompileLogic a refused operand leaves it untaken.
      ReportError(st, Err::kInvalidParameter, 6);
      break;
  }
  switch (l.ka) {
    case kByteVar:
      l.Line("  AND __PARAM1," + l.a);
      break;
    case kArray: {
      const std::string v = ElementValue(l, 4, 3, false);
      l.Line("  AND __PARAM1," + v);
      RestoreBank(st, sink);
      break;
    }
    case kConstant:
      l.Line("  AND __PARAM1,#" + ElementConstant(l.ao));
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 4);
      break;
  }
  StoreToX(l, 1);
  Handled(l);
  return l.taken;
}

bool CompileArrayElementMin(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, true); }
bool CompileArrayElementMax(CompilerState& st, CodeSink& sink) { return CompileLimit(st, sink, false); }
bool CompileArrayElementShiftLeft(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, true); }
bool CompileArrayElementShiftRight(CompilerState& st, CodeSink& sink) { return CompileShift(st, sink, false); }

}  // namespace vortel::element_group
