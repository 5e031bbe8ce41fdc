// The byte group's "+" and "-", and the line reading and the W rule that all its operator
// handlers share.
#include <string>

#include "assign/let_byte_parts.hpp"
#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"
#include "core/text.hpp"

namespace vortel::byte_group {

namespace {

// The kind is tested as well as the text, so an operand of another kind never counts as W, however
// it is spelled.
bool IsW(const Operand& op) { return OperandKind(op) == kByteVar && IsWText(op.OperandText()); }

}  // namespace

// Word 2 is x, word 4 is a and word 6 is b. The names x, a and b are kept apart from the operands
// xo, ao and bo, because ApplyWRule may later point a name at the holder while the rows still need
// the operand's kind, address, value and bit number.
ByteLine ReadByteLine(CompilerState& st, CodeSink& sink) {
  ByteLine l{st, sink, LetWord(st, 2), LetWord(st, 4), LetWord(st, 6), {}, {}, {}};
  l.x = l.xo.OperandText();
  l.a = l.ao.OperandText();
  l.b = l.bo.OperandText();
  l.ka = OperandKind(l.ao);
  l.kb = OperandKind(l.bo);
  l.pb = LetWordPrefix(st, 6);
  // The text alone decides for x, since the destination of this group is always a byte variable or
  // W; a and b can be of any kind and go through IsW.
  l.xIsW = IsWText(l.x);
  l.aIsW = IsW(l.ao);
  l.bIsW = IsW(l.bo);
  return l;
}

// Call this once per line, after the operand kinds are accepted and before the first load or row:
// those overwrite W, so a W operand must be in the holder by then. Rows must take the names from l
// afterwards. Example: W = W + an element gives "MOV holder,W", the load into __PARAM1, "ADD
// holder,__PARAM1" and, from FinishByteLine, "MOV W,holder".
void ApplyWRule(ByteLine& l, bool native) {
  if (native) {
    // The row can work with W itself. When x is W the result is simply left there, and StoreW
    // emits nothing.
    l.inW = l.xIsW;
    return;
  }
  // One move serves both operands: in W + W both names become the holder.
  if (l.aIsW || l.bIsW) {
    l.Line(std::string("  MOV ") + kWHolder + ",W");
    if (l.aIsW) l.a = kWHolder;
    if (l.bIsW) l.b = kWHolder;
  }
  // The result is built in the holder too, which is possible even when a or b waits there, as long
  // as the row reads them before it writes x.
  if (l.xIsW) {
    l.x = kWHolder;
    l.finishW = true;
  }
}

// Ends a row that has made its result in W. After a non-native ApplyWRule with x = W, the name is
// the holder's, so the result passes through it and FinishByteLine brings it back.
void StoreW(ByteLine& l) {
  if (!l.inW) l.Line("  MOV " + l.x + ",W");
}

// Every successful path of a handler must end here: it delivers a result made in the holder and
// sets the flag the handler returns. Paths that report an error return before it. In "+", the two
// moves exclude each other, because finalX is set only when x is not W and finishW only when it
// is.
void FinishByteLine(ByteLine& l) {
  if (l.finishW) l.Line(std::string("  MOV W,") + kWHolder);
  if (!l.finalX.empty()) l.Line("  MOV " + l.finalX + "," + kWHolder);
  l.taken = true;
}

// The comparison ignores case but goes by spelling, so one register under two names is not
// recognised here; such a line takes the general rows.
bool WrittenSame(const CompilerState& st) {
  // A bit of x (x.3) is written with x's name but is no byte: not x itself.
  return UpperCaseText(LetWordText(st, 2)) == UpperCaseText(LetWordText(st, 4)) &&
         LetWordKind(st, 2) == LetWordKind(st, 4);
}

std::string ByteConstant(const Operand& c) {
  if (c.stackRelative != 0) return c.OperandText();
  return ByteLiteral(c.OperandText(), c.OperandValue(), "");
}

// Tells whether the loaders or the rows of this group deal with the prefix of the given word
// themselves.
bool BytePrefixApplied(const CompilerState& st, int word) {
  const std::uint8_t kind = LetWordKind(st, word);
  if (kind == kArray) return true;  // the loaders apply it
  const LetOperator op = OperatorOfWord(LetWordText(st, 5));
  const bool bitRows = op == LetOperator::kAdd || op == LetOperator::kSubtract;
  // The bit rows of "+" and "-" read "~" as the inverted bit; a "+" with a constant first may
  // have brought a "~" bit into word 4 by the exchange.
  const bool bit = (kind == kBitVar || kind == kArrayBit) && LetWordPrefix(st, word) == "~";
  // For "-", only word 6 qualifies: its rows read a bit in word 4 without looking at a prefix. So
  // "5 + ~p.1", exchanged to "~p.1 + 5", is accepted for word 4, while "~p.1 - 5" is not.
  return bitRows && bit && (word == 6 || op == LetOperator::kAdd);
}

// --- "+" --------------------------------------------------------------------------------------

namespace {

// The bit b of word 6 as a row reads it: its own name, or bit n of the work register r into
// which its byte was loaded unchanged.
std::string LoadedBit(const ByteLine& l, int r) {
  return "__PARAM" + std::to_string(r) + "." + l.bo.OperandBitText();
}

// The empty prefix keeps a "~" from being applied to the whole byte; the row applies it to the one
// bit. In this file `after` is false when the bank must stay selected for another load or for a
// read through IND, and `before` is true when the preceding load left it so.
int LoadUnchanged(ByteLine& l, const Operand& op, int r, bool before, bool after) {
  return EmitElementByteLoad(l.st, l.sink, op, "", r, before, after);
}

// Stage 1: x = x + b.
bool AddInPlace(ByteLine& l) {
  const std::uint8_t kb = l.kb;
  // A word variable as b is accepted only in this in-place form; the rows for a different a refuse
  // it.
  const bool ok = kb == kWordVar || kb == kByteVar || kb == kArray || kb == kBitVar || kb == kArrayBit ||
                  kb == kConstant;
  if (!ok) {
    ReportError(l.st, Err::kByteParameterExpected, 6);
    return false;
  }
  // W + a word's low byte, a byte, a bit or a kind-5 bit are added into W by the rows; W + W, an
  // element (its load goes through W) and a constant (no ADD W,#) take the W rule.
  const bool native = !l.xIsW || kb == kWordVar || kb == kBitVar || kb == kArrayBit || (kb == kByteVar && !l.bIsW);
  ApplyWRule(l, native);
  const std::string& x = l.x;
  switch (kb) {
    case kWordVar:
      l.Line("  ADD " + x + "," + l.b + "_LSB");
      break;
    case kByteVar:
      l.Line("  ADD " + x + "," + l.b);
      break;
    case kArray:
      LoadElementByte(l.st, l.sink, 6, 1, false, true);
      l.Line("  ADD " + x + ",__PARAM1");
      break;
    case kBitVar:
      // ADDB is given a register to count in, so the bit becomes 0 or 1 in __PARAM1 while W still
      // holds x, and then the two are added.
      if (l.inW) {
        l.Line("  CLR __PARAM1");
        l.Line("  ADDB __PARAM1," + l.Inv() + l.b);
        l.Line("  ADD W,__PARAM1");
      } else {
        l.Line("  ADDB " + x + "," + l.Inv() + l.b);
      }
      break;
    case kArrayBit:
      // The load goes through W, so x waits in __PARAM2 and the sum is made there; __PARAM1
      // receives the byte with the bit.
      if (l.inW) {
        l.Line("  MOV __PARAM2,W");
        LoadUnchanged(l, l.bo, 1, false, true);
        l.Line("  ADDB __PARAM2," + l.Inv() + LoadedBit(l, 1));
        l.Line("  MOV W,__PARAM2");
      } else {
        LoadUnchanged(l, l.bo, 1, false, true);
        l.Line("  ADDB " + x + "," + l.Inv() + LoadedBit(l, 1));
      }
      break;
    default:  // constant
      // An offset on the RAM stack is known only relative to the stack pointer, so offset plus
      // pointer is summed in W first. That cannot destroy x: a constant is never native for x = W,
      // so x is a register here.
      if (l.bo.stackRelative != 0) {
        l.Line("  MOV W,#" + l.b);
        l.Line("  ADD W,__STACKPTR");
        l.Line("  ADD " + x + ",W");
      } else {
        l.Line("  ADD " + x + ",#" + ByteConstant(l.bo));
      }
      break;
  }
  FinishByteLine(l);
  return true;
}

}  // namespace

// Works in two stages: the in-place form when a is x, otherwise a row chosen by the kind of a. The
// lists of accepted kinds for b rely on the exchange made before: a constant goes second, so "5 +
// p.1" arrives as "p.1 + 5", and a constant a can only meet another constant.
bool CompileByteAdd(CompilerState& st, CodeSink& sink) {
  ByteLine l = ReadByteLine(st, sink);
  const std::uint8_t kb = l.kb;
  // AddInPlace refuses a kind before it renames or emits anything, so after a false result the
  // rows below still see the line as it was read.
  if (WrittenSame(st) && AddInPlace(l)) return l.taken;

  switch (l.ka) {
    case kConstant: {
      if (kb != kConstant) {
        ReportError(st, Err::kInvalidParameter, 6);
        return l.taken;
      }
      ApplyWRule(l, true);
      // The assembler takes byte literals only: a sum beyond them keeps its low byte.
      l.Line("  MOV " + l.x + ",#" + ByteLiteral(l.a + " + " + l.b, l.ao.OperandValue() + l.bo.OperandValue(), ""));
      // The pointer's value exists only at run time, so it is added after the literal: offset 3
      // plus 2 gives 5, then __STACKPTR is added.
      if (l.ao.stackRelative != 0 || l.bo.stackRelative != 0) l.Line("  ADD " + l.x + ",__STACKPTR");
      FinishByteLine(l);
      return l.taken;
    }
    case kArrayBit: {
      if (kb != kConstant && kb != kArrayBit) {
        ReportError(st, Err::kByteParameterExpected, 6);
        return l.taken;
      }
      // The bits are counted in x by ADDB, so an x that is W is replaced by the holder.
      ApplyWRule(l, false);
      const std::string invA = LetWordPrefix(st, 4) == "~" ? "/" : "";
      const std::string bitA = invA + "__PARAM1." + l.ao.OperandBitText();
      // The load stays ahead of the write to x, because x may be the index of the element.
      if (kb == kConstant) {
        LoadUnchanged(l, l.ao, 1, false, true);
        l.Line("  MOV " + l.x + ",#" + ByteConstant(l.bo));
        l.Line("  ADDB " + l.x + "," + bitA);
      } else {
        // Both bytes are fetched before x is cleared, and the bank is restored only after the
        // second. Two bits that count as 1 give 2.
        LoadUnchanged(l, l.ao, 1, false, false);
        LoadUnchanged(l, l.bo, 2, true, true);
        l.Line("  CLR " + l.x);
        l.Line("  ADDB " + l.x + "," + bitA);
        l.Line("  ADDB " + l.x + "," + l.Inv() + LoadedBit(l, 2));
      }
      FinishByteLine(l);
      return l.taken;
    }
    case kBitVar: {
      if (kb != kConstant && kb != kArrayBit && kb != kBitVar) {
        ReportError(st, Err::kByteParameterExpected, 6);
        return l.taken;
      }
      ApplyWRule(l, false);
      // A bit of x itself is read after x is written: the sum is made in __PARAM4.
      const std::int32_t xAddress = l.xo.OperandAddress();
      // Example: x = x.0 + x.1 with x = 3. Clearing x first would lose both bits and give 0; made
      // in the holder the sum is 2, and FinishByteLine then moves it into x.
      if (!l.xIsW && (l.ao.OperandAddress() == xAddress || (kb == kBitVar && l.bo.OperandAddress() == xAddress))) {
        l.finalX = l.x;
        l.x = kWHolder;
      }
      const std::string bitA = (LetWordPrefix(st, 4) == "~" ? "/" : "") + l.a;
      if (kb == kConstant) {
        l.Line("  MOV " + l.x + ",#" + ByteConstant(l.bo));
        l.Line("  ADDB " + l.x + "," + bitA);
      } else if (kb == kArrayBit) {
        LoadUnchanged(l, l.bo, 2, false, true);
        l.Line("  CLR " + l.x);
        l.Line("  ADDB " + l.x + "," + bitA);
        l.Line("  ADDB " + l.x + "," + l.Inv() + LoadedBit(l, 2));
      } else {
        l.Line("  CLR " + l.x);
        l.Line("  ADDB " + l.x + "," + bitA);
        l.Line("  ADDB " + l.x + "," + l.Inv() + l.b);
      }
      FinishByteLine(l);
      return l.taken;
    }
    // The sum is made in __PARAM1 and x is written last, so x may also be b or an index.
    case kArray: {
      if (kb != kConstant && kb != kArrayBit && kb != kBitVar && kb != kArray && kb != kByteVar) {
        ReportError(st, Err::kByteParameterExpected, 6);
        return l.taken;
      }
      // b is never W here: the exchange puts the byte first.
      ApplyWRule(l, !l.bIsW);
      switch (kb) {
        case kConstant:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  ADD __PARAM1,#" + ByteConstant(l.bo));
          break;
        case kArrayBit:
          LoadElementByte(st, sink, 4, 1, false, false);
          // This load leaves FSR on b's byte, so the bit is tested through IND; the bank is
          // restored only after that.
          LoadUnchanged(l, l.bo, 2, true, false);
          l.Line("  ADDB __PARAM1," + l.Inv() + "IND." + l.bo.OperandBitText());
          RestoreBank(st, sink);
          break;
        case kBitVar:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  ADDB __PARAM1," + l.Inv() + l.b);
          break;
        case kArray:
          LoadElementByte(st, sink, 4, 1, false, false);
          LoadElementByte(st, sink, 6, 0, true, false);
          l.Line("  ADD __PARAM1,IND");
          RestoreBank(st, sink);
          break;
        default:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  ADD __PARAM1," + l.b);
          break;
      }
      l.Line("  MOV " + l.x + ",__PARAM1");
      FinishByteLine(l);
      return l.taken;
    }
    case kByteVar: {
      if (kb != kConstant && kb != kArrayBit && kb != kBitVar && kb != kArray && kb != kByteVar) {
        ReportError(st, Err::kByteParameterExpected, 6);
        return l.taken;
      }
      // With W as an operand the row's first "MOV W" would destroy it, so it is parked first.
      ApplyWRule(l, !l.aIsW && !l.bIsW);
      switch (kb) {
        case kConstant:
          l.Line("  MOV W,#" + ByteConstant(l.bo));
          l.Line("  ADD W," + l.a);
          break;
        // W gets a, and then a + 1 unless the skip passes over that line because b counts as 0.
        // "++" changes only W, not a: a = 9 gives 9 or 10, and 255 wraps to 0.
        case kArrayBit:
          LoadUnchanged(l, l.bo, 2, false, true);
          l.Line("  MOV W," + l.a);
          l.Line(l.SkipIfB() + LoadedBit(l, 2));
          l.Line("  MOV W,++" + l.a);
          break;
        case kBitVar:
          l.Line("  MOV W," + l.a);
          l.Line(l.SkipIfB() + l.b);
          l.Line("  MOV W,++" + l.a);
          break;
        case kArray:
          LoadElementByte(st, sink, 6, 2, false, true);
          l.Line("  MOV W," + l.a);
          l.Line("  ADD W,__PARAM2");
          break;
        default:
          l.Line("  MOV W," + l.a);
          l.Line("  ADD W," + l.b);
          break;
      }
      // x is written only now, after both operands have been read, so x may be b or the byte that
      // holds the bit.
      StoreW(l);
      FinishByteLine(l);
      return l.taken;
    }
    default:
      break;
  }
  // Reached when a has a kind with no row, such as a word variable. The test keeps a line that
  // already has an error from getting a second one.
  if (st.ErrorLine != st.LineNo) ReportError(st, Err::kByteParameterExpected, 4);
  return l.taken;
}

// --- "-" --------------------------------------------------------------------------------------

bool CompileByteSubtract(CompilerState& st, CodeSink& sink) {
  // "-" is not commutative, so no exchange helps here and every accepted kind of a needs a row for
  // every accepted kind of b. Most rows put b into W and use "MOV W,fr-W", which gives register
  // minus W.
  ByteLine l = ReadByteLine(st, sink);
  const std::uint8_t kb = l.kb;
  // Both comparisons must come before ApplyWRule, which can rename x, a and b. A spelling that
  // differs in case only misses the shorter in-place rows.
  const bool xIsA = l.x == l.a;
  const bool xIsB = l.x == l.b;
  const bool bOk = kb == kConstant || kb == kBitVar || kb == kArrayBit || kb == kByteVar || kb == kArray;
  const bool aOk = l.ka == kConstant || l.ka == kByteVar || l.ka == kBitVar || l.ka == kArrayBit || l.ka == kArray;
  // a is checked first, so when both operands are unfit the report names word 4.
  if (!aOk) {
    if (st.ErrorLine != st.LineNo) ReportError(st, Err::kByteParameterExpected, 4);
    return l.taken;
  }
  if (!bOk) {
    ReportError(st, Err::kByteParameterExpected, 6);
    return l.taken;
  }
  // W as a: every row would read it after a load, or name it where the chip takes a register.
  // W as b: read after "MOV __PARAM1,#a" or a load, except where a bit is added into __PARAM1
  // first or W is subtracted from x in place.
  const bool native =
      !l.aIsW && (!l.bIsW || l.ka == kBitVar || (l.ka == kByteVar && xIsA)) && !(l.xIsW && xIsA);
  // Example: W = W - y with W = 9 and y = 4 becomes "MOV holder,W", "SUB holder,y", "MOV
  // W,holder", which gives 5. For W = W - W all three names are the holder, and it is cleared.
  ApplyWRule(l, native);
  const std::string& x = l.x;
  const std::string& a = l.a;
  const std::string& b = l.b;
  const std::string inv = l.Inv();
  switch (l.ka) {
    case kConstant:
      switch (kb) {
        case kConstant:
          l.Line("  MOV " + x + ",#" + ByteLiteral(a + " - " + b, l.ao.OperandValue() - l.bo.OperandValue(), ""));
          break;
        case kBitVar:
        case kArrayBit: {
          std::string bit = b;
          if (kb == kArrayBit) {
            EmitElementByteLoad(st, sink, l.bo, "", 2, false, true);
            bit = "__PARAM2." + l.bo.OperandBitText();
          }
          // Both possible results are literals: with a = 10, W gets 10, and then 9 unless b counts
          // as 0.
          l.Line("  MOV W,#" + a);
          l.Line(l.SkipIfB() + bit);
          l.Line("  MOV W,#(" + a + "-1)");
          StoreW(l);
          break;
        }
        case kByteVar:
          // Loading a literal into a register goes through W, so b is fetched after it. With a =
          // 100 and b = 30, W ends as 70.
          l.Line("  MOV __PARAM1,#" + a);
          l.Line("  MOV W," + b);
          l.Line("  MOV W,__PARAM1-W");
          StoreW(l);
          break;
        default:
          LoadElementByte(st, sink, 6, 2, false, true);
          l.Line("  MOV __PARAM1,#" + a);
          l.Line("  MOV W,__PARAM2");
          l.Line("  MOV W,__PARAM1-W");
          StoreW(l);
          break;
      }
      break;
    case kByteVar:
      switch (kb) {
        case kConstant:
          if (xIsA) {
            l.Line("  SUB " + x + ",#" + ByteConstant(l.bo));
          } else {
            l.Line("  MOV W,#" + ByteConstant(l.bo));
            l.Line("  MOV W," + a + "-W");
            StoreW(l);
          }
          break;
        case kBitVar:
          if (xIsA) {
            l.Line("  SUBB " + x + "," + inv + b);
          } else {
            // "--" leaves a unchanged and puts a - 1 into W; a = 0 wraps to 255. x is written
            // last, so it may be the byte that holds the bit.
            l.Line("  MOV W," + a);
            l.Line(l.SkipIfB() + b);
            l.Line("  MOV W,--" + a);
            StoreW(l);
          }
          break;
        case kArrayBit:
          EmitElementByteLoad(st, sink, l.bo, "", 2, false, true);
          if (xIsA) {
            l.Line("  SUBB " + x + "," + inv + "__PARAM2." + l.bo.OperandBitText());
          } else {
            l.Line("  MOV W," + a);
            l.Line(l.SkipIfB() + "__PARAM2." + l.bo.OperandBitText());
            l.Line("  MOV W,--" + a);
            StoreW(l);
          }
          break;
        case kByteVar:
          if (xIsA && xIsB) {
            l.Line("  CLR " + x);
          } else if (xIsA) {
            l.Line("  SUB " + x + "," + b);
          } else {
            // b is read before x is written, so x may be b: x = y - x with y = 10 and x = 4 puts 4
            // and then 6 into W, and 6 into x.
            l.Line("  MOV W," + b);
            l.Line("  MOV W," + a + "-W");
            StoreW(l);
          }
          break;
        default:
          LoadElementByte(st, sink, 6, 2, false, true);
          l.Line("  MOV W,__PARAM2");
          l.Line("  MOV W," + a + "-W");
          StoreW(l);
          break;
      }
      break;
    case kBitVar:
      if (kb == kArrayBit) EmitElementByteLoad(st, sink, l.bo, "", 2, false, true);
      if (kb == kArray) LoadElementByte(st, sink, 6, 2, false, true);
      // The difference is made in __PARAM1, so x may hold either bit. CLR and ADDB on a register
      // leave W alone, which is why a b in W is still intact for the SUB. A clear bit minus 1
      // wraps to 255.
      l.Line("  CLR __PARAM1");
      l.Line("  ADDB __PARAM1," + a);
      switch (kb) {
        case kConstant:
          l.Line("  SUB __PARAM1,#" + ByteConstant(l.bo));
          break;
        case kBitVar:
          l.Line("  SUBB __PARAM1," + inv + b);
          break;
        case kArrayBit:
          l.Line("  SUBB __PARAM1," + inv + "__PARAM2." + l.bo.OperandBitText());
          break;
        case kByteVar:
          l.Line("  SUB __PARAM1," + b);
          break;
        default:
          l.Line("  SUB __PARAM1,__PARAM2");
          break;
      }
      l.Line("  MOV " + x + ",__PARAM1");
      break;
    case kArrayBit: {
      const std::string bitA = "__PARAM1." + l.ao.OperandBitText();
      const bool twoLoads = kb == kArrayBit || kb == kArray;
      EmitElementByteLoad(st, sink, l.ao, "", 1, false, !twoLoads);
      // The difference needs a register that holds no loaded byte: a's byte is in __PARAM1, and
      // __PARAM2 is free only when b needs no load.
      const std::string r = twoLoads ? "__PARAM3" : "__PARAM2";
      if (kb == kArrayBit) EmitElementByteLoad(st, sink, l.bo, "", 2, true, true);
      if (kb == kArray) LoadElementByte(st, sink, 6, 2, true, true);
      l.Line("  CLR " + r);
      l.Line("  ADDB " + r + "," + bitA);
      switch (kb) {
        case kConstant:
          l.Line("  SUB " + r + ",#" + ByteConstant(l.bo));
          break;
        case kBitVar:
          l.Line("  SUBB " + r + "," + inv + b);
          break;
        case kArrayBit:
          l.Line("  SUBB " + r + "," + inv + "__PARAM2." + l.bo.OperandBitText());
          break;
        case kByteVar:
          l.Line("  SUB " + r + "," + b);
          break;
        default:
          l.Line("  SUB " + r + ",__PARAM2");
          break;
      }
      l.Line("  MOV " + x + "," + r);
      break;
    }
    // The last accepted kind: a's byte comes into __PARAM1 with its prefix applied by the loader,
    // and x is written only after b has been read.
    default:  // an array a
      switch (kb) {
        case kConstant:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  MOV W,#" + ByteConstant(l.bo));
          l.Line("  MOV W,__PARAM1-W");
          StoreW(l);
          break;
        case kBitVar:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  MOV W,__PARAM1");
          l.Line(l.SkipIfB() + b);
          l.Line("  MOV W,--__PARAM1");
          StoreW(l);
          break;
        case kArrayBit:
          LoadElementByte(st, sink, 4, 1, false, false);
          EmitElementByteLoad(st, sink, l.bo, "", 2, true, true);
          l.Line("  MOV __PARAM3,__PARAM1");
          l.Line("  SUBB __PARAM3," + inv + "__PARAM2." + l.bo.OperandBitText());
          l.Line("  MOV " + x + ",__PARAM3");
          break;
        case kByteVar:
          LoadElementByte(st, sink, 4, 1, false, true);
          l.Line("  MOV W," + b);
          l.Line("  MOV W,__PARAM1-W");
          StoreW(l);
          break;
        default:
          // The first load leaves the bank as it is and the second restores it, so both bytes are
          // in work registers before the subtraction, and x may be an index of either element.
          LoadElementByte(st, sink, 4, 1, false, false);
          LoadElementByte(st, sink, 6, 2, true, true);
          l.Line("  SUB __PARAM1,__PARAM2");
          l.Line("  MOV " + x + ",__PARAM1");
          break;
      }
      break;
  }
  FinishByteLine(l);
  return l.taken;
}

}  // namespace vortel::byte_group
