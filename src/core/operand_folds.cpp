/*
 * Joins several words of the current line into one new operand. A fold builds the replacement with
 * NewLineOperand, puts it in the slot of the group's first word and removes the words behind it,
 * so later words move down while the loop is still running. FoldElements has to come before
 * FoldBits, since "buf(2).3" needs the element as one word in front of the ".". FoldAddresses
 * likewise sees an element as one word only after FoldElements has joined it.
 */
#include "core/operand_folds.hpp"

#include "core/words.hpp"

#include "core/operand_building.hpp"
#include "core/output.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

const std::string& Text(const CompilerState& st, int i) { return WordText(st, i); }

const Operand& Op(const CompilerState& st, int i) { return WordOperand(st, i); }

// MarkWordUsed runs while the slot still holds the old operand. The owned flag is set because op
// comes from NewLineOperand and belongs to the line.
void Replace(CompilerState& st, int i, Operand* op) {
  MarkWordUsed(st, i);
  st.Operands[static_cast<std::size_t>(i)] = op;
  st.OperandOwned[static_cast<std::size_t>(i)] = 1;
}

}  // namespace

void FoldAddresses(CompilerState& st) {
  // Lines with VAR as their second word keep "@" as a separate word.
  if (EqualsUpper(Text(st, 2), "VAR")) return;
  // Stopping before the last word guarantees that word i + 1 exists.
  for (int i = 2; i < st.ParamCount; ++i) {
    if (Text(st, i) != "@") continue;
    const Operand& x = Op(st, i + 1);
    Operand* made = NewLineOperand(st);
    switch (x.kind) {
      case kWordVar:
      case kByteVar:
        InitConstant(*made, x.OperandText(), x.OperandAddress(), 0);
        break;
      case kArray:
        // The address of an element with a run-time index is not a constant. The fold still goes
        // on after the error and yields the base address.
        if (ArrayIndexOperand(x) != nullptr) ReportError(st, Err::kConstantExpected, i + 1);
        InitConstant(*made, x.OperandText(), x.OperandAddress(), 0);
        // Has to follow InitConstant, which clears the mark. It tells a local's address from a
        // fixed one.
        if (x.OperandIsLocal() != 0) made->stackRelative = 1;
        break;
      case kConstant:
        InitConstant(*made, x.OperandText(), x.OperandAddress(), 0);
        break;
      default:
        // Any other kind is taken by its text as a code label with value -1; an unknown name is
        // not reported here.
        InitCodeLabel(*made, Text(st, i + 1));
        break;
    }
    Replace(st, i, made);
    st.ParamText[static_cast<std::size_t>(i)] = made->OperandText();
    RemoveWord(st, i + 1);
    // The word right after the folded one is not examined.
    ++i;
  }
}

namespace {

// Address arithmetic on 32 bits that wraps instead of overflowing: an index may be any constant.
std::int32_t Wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The sums are made in 64 bits and then wrapped, so a huge index cannot overflow a signed 32-bit
// value.
Operand* ConstantIndexElement(CompilerState& st, const Operand& a, const Operand& x) {
  Operand* e = NewLineOperand(st);
  bool small = st.IsSmallDevice();
  std::int64_t base = a.OperandAddress();
  std::int64_t index = x.OperandValue();
  if (a.OperandIsLocal() != 0) {
    // Elements of a local array run downward: base 10 and index 3 give address 7.
    InitArray(*e, small, a.OperandText() + "+" + x.OperandText(), Wrap(base - index), 1, nullptr, "", "", "", 1);
  } else if (IsBankSpread(a)) {
    // Elements use only the upper 16 bytes of each 32-byte bank. Adding index & $F0 skips the
    // lower halves already passed, and | $10 lifts an address that lands in one: base $18 with
    // index 9 gives $21, then $31. The text built below spells out the same formula for the
    // assembler.
    std::int32_t address = Wrap(base + (index & 0xF0) + index) | 0x10;
    InitArray(*e, small,
              "(" + a.OperandText() + "+(" + x.OperandText() + " & $F0) + " + x.OperandText() + ") | $10",
              address, 1, nullptr, "", "", "", 0);
  } else {
    InitArray(*e, small, a.OperandText() + "+" + x.OperandText(), Wrap(base + index), 1, nullptr, "", "", "", 0);
  }
  e->fromArrayWord = 1;
  // InitArray was given size 1, which never crosses a window, so the array's own flag must be
  // copied or the element would lose it.
  e->bankSpread = a.bankSpread;
  return e;
}

// The address stays the array's base and the index is kept as a pointer, so the index operand must
// live as long as the element.
Operand* RunTimeIndexElement(CompilerState& st, const Operand& a, const Operand* x) {
  Operand* e = NewLineOperand(st);
  InitArray(*e, st.IsSmallDevice(), a.OperandText(), a.OperandAddress(), 1, x, "", "", "", a.OperandIsLocal());
  e->fromArrayWord = 1;
  e->bankSpread = a.bankSpread;
  return e;
}

}  // namespace

void FoldElements(CompilerState& st) {
  for (int i = 2; i < st.ParamCount;) {
    const Operand& a = Op(st, i - 1);
    if (Text(st, i) == "(" && Text(st, i + 1) == ")") {
      if (a.kind == kArray) {
        Operand* whole = NewLineOperand(st);
        // "name()" stands for the whole array, so the copy keeps the full element count and the
        // part texts.
        InitArray(*whole, st.IsSmallDevice(), a.OperandText(), a.OperandAddress(), a.OperandElementCount(),
                  nullptr, a.partText1, a.partText2, a.partText3, a.OperandIsLocal());
        whole->fromArrayWord = 1;
        whole->bankSpread = a.bankSpread;
        Replace(st, i - 1, whole);
        RemoveWord(st, i);
        RemoveWord(st, i);
      } else {
        ReportError(st, Err::kSyntaxError, 0);
      }
      // Word i is now the one that followed ")", and the earliest new "(" can only come after it.
      i += 1;
      continue;
    }
    if (Text(st, i) == "(" && i + 2 <= st.ParamCount && Text(st, i + 2) == ")") {
      const Operand* xp = st.Operands[static_cast<std::size_t>(i + 1)];
      const Operand& x = Op(st, i + 1);
      Operand* element = nullptr;
      // A "-" or "~" on a constant index would be dropped by the fold (buf(-1) would read buf+1):
      // an index that its prefix changes is refused.
      const bool prefixedIndex = x.kind == kConstant && IntegerConstantValue(st, i + 1) != x.OperandValue();
      if (a.kind == kConstant && x.kind == kConstant) {
        // A constant can be indexed only if its element count is 2: indexes 0 and 1 pass and 2 is
        // refused. With any other count the limit is 0, so even index 0 is an error.
        std::int32_t count = a.OperandElementCount() == 2 ? 2 : 0;
        if (prefixedIndex || !(x.OperandValue() < count)) ReportError(st, Err::kInvalidParameter, i + 1);
        element = ConstantIndexElement(st, a, x);
      } else if (a.kind == kConstant && x.kind == kWordVar) {
        // No element is made here, so the words stay as they are after the error.
        ReportError(st, Err::kInvalidParameter, i + 1);
      } else if ((a.kind == kConstant || a.kind == kArray) && x.kind == kByteVar) {
        element = RunTimeIndexElement(st, a, xp);
      } else if (a.kind == kArray && x.kind == kConstant) {
        if (prefixedIndex) ReportError(st, Err::kInvalidParameter, i + 1);
        element = ConstantIndexElement(st, a, x);
      }
      if (element != nullptr) {
        Replace(st, i - 1, element);
        // The word's text must follow the operand, because FoldBits builds the bit's name from it.
        st.ParamText[static_cast<std::size_t>(i - 1)] = element->OperandText();
        RemoveWord(st, i);
        RemoveWord(st, i);
        RemoveWord(st, i);
        // In "a(1) = b(2)" word i is now "=", so the next "(" is at i + 2.
        i += 2;
        continue;
      }
    }
    i += 1;
  }
}

void FoldBits(CompilerState& st) {
  // Starts at 3 so that the name before the "." is at least word 2.
  for (int i = 3; i < st.ParamCount;) {
    if (Text(st, i) != ".") {
      ++i;
      continue;
    }
    const Operand& a = Op(st, i - 1);
    const Operand& x = Op(st, i + 1);
    bool xConst = x.kind == kConstant;
    // The bit number with its prefix, so that y.-1 is out of range rather than bit 1.
    std::int32_t bit = x.OperandValue();
    if (xConst && IntegerConstantValue(st, i + 1) != bit) bit = -1;
    Operand* made = nullptr;
    if (a.kind == kByteVar && EqualsUpper(a.OperandText(), "W")) {
      // The chip has no bit operations on W.
      ReportError(st, Err::kInvalidRegisterOperation, i - 1);
    } else if (a.kind == kByteVar) {
      if (xConst && bit >= 0 && bit <= 7) {
        made = NewLineOperand(st);
        InitBitVar(*made, Text(st, i - 1) + "." + Text(st, i + 1), a.OperandText(), a.OperandAddress(), bit);
      } else {
        ReportError(st, Err::kValueNotZeroToSeven, i + 1);
      }
    } else if (a.kind == kArray) {
      if (xConst && bit >= 0 && bit <= 7) {
        made = NewLineOperand(st);
        // The element's index operand is passed on, so a bit of buf(i) is still reached through
        // the run-time index.
        InitArrayBit(*made, st.IsSmallDevice(), Text(st, i - 1), a.OperandAddress(), ArrayIndexOperand(a), bit);
        // InitArrayBit sets local to 0, so the element's flag is restored afterwards.
        made->local = a.local;
        // The bit is reached through the element's byte, so it steps across bank windows the
        // same way the element does.
        made->bankSpread = a.bankSpread;
      }
    } else if (a.kind == kWordVar) {
      if (xConst && bit >= 0 && bit <= 15) {
        made = NewLineOperand(st);
        if (bit <= 7) {
          InitBitVar(*made, Text(st, i - 1) + "." + Text(st, i + 1), a.OperandText(), a.OperandAddress(), bit);
        } else {
          // Bits 8 to 15 lie in the high byte, one address up: bit 11 of a word at 20 becomes bit
          // 3 at address 21.
          InitBitVar(*made, Text(st, i - 1) + "_MSB.(" + Text(st, i + 1) + "-8)", a.OperandText() + "_MSB",
                     a.OperandAddress() + 1, bit - 8);
        }
      } else {
        ReportError(st, Err::kValueNotZeroToSeven, i + 1);
      }
    }
    // Without a replacement the three words stay in the line and the scan moves on by one.
    if (made == nullptr) {
      ++i;
      continue;
    }
    Replace(st, i - 1, made);
    RemoveWord(st, i);
    RemoveWord(st, i);
    i += 2;
  }
}

}  // namespace vortel
