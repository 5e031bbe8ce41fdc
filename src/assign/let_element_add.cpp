// The one-byte element group's "+" and "-". A bit operand counts as 0 or 1 ("~": the inverted
// bit) and is added with ADDB or subtracted with SUBB; the byte of a bit reached through FSR is
// loaded unchanged, so that "~" inverts the bit once.
#include <string>

#include "assign/let_element_parts.hpp"
#include "core/loaders.hpp"
#include "core/operands.hpp"

namespace vortel::element_group {

namespace {

// Emits code that adds or subtracts two one-byte operands and stores the result in an array
// element, reached as IND once FSR holds its address. FSR serves one element at a time and also
// selects the bank for direct registers, so values wait in __PARAM registers while it moves.
// Addition picks a helper by the kind of a and a row by the kind of b; subtraction checks both
// kinds with Takes, then runs one common sequence. Flags tell the address code when an earlier
// load left the bank to be restored. A completed row sets `taken`; a refused operand reports an
// error and leaves it false.
bool Takes(std::uint8_t k) {
  return k == kConstant || k == kByteVar || k == kArray || k == kBitVar || k == kArrayBit;
}

void Handled(ElementLine& l) { l.taken = true; }

// A stack-relative constant is only an offset, so its literal needs the stack pointer added at run
// time. For a subtrahend both parts are subtracted, hence the "SUB" form.
void AddStackPointer(ElementLine& l, const Operand& c, const std::string& r, const char* op = "ADD") {
  if (c.stackRelative != 0) l.Line(std::string("  ") + op + " " + r + ",__STACKPTR");
}

// x = x + b.
void AddInPlace(ElementLine& l) {
  const std::string nb = l.bo.OperandBitText();
  switch (l.kb) {
    case kConstant:
      FsrToX(l);
      l.Line("  ADD IND,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "IND");
      break;
    case kByteVar:
      // b is read before FSR moves to x, while its own bank is still selected.
      l.Line("  MOV __PARAM1," + l.b);
      FsrToX(l);
      l.Line("  ADD IND,__PARAM1");
      break;
    case kArray:
      LoadElementByte(l.st, l.sink, 6, 1, false, false);
      FsrToX(l, true);
      l.Line("  ADD IND,__PARAM1");
      break;
    case kBitVar:
      // The whole byte is copied and its bit tested later, because the bit may be out of reach
      // once FSR points at x.
      l.Line("  MOV __PARAM1," + l.bBitByte);
      FsrToX(l);
      l.Line("  ADDB IND," + Inv(l.pb) + "__PARAM1." + nb);
      break;
    case kArrayBit:
      // The bank is restored before x's address, whose run-time index is read in its own bank.
      LoadElementPlain(l, 6, 1, false, false);
      FsrToX(l, true);
      l.Line("  ADDB IND," + Inv(l.pb) + "__PARAM1." + nb);
      break;
    // `taken` stays false, so the caller goes on to AddToElement, which refuses the same kinds.
    default:
      ReportError(l.st, Err::kByteParameterExpected, 6);
      return;
  }
  Handled(l);
}

// a a bit variable.
void AddToBit(ElementLine& l) {
  const std::string addA = "  ADDB __PARAM1," + Inv(l.pa) + l.a;
  switch (l.kb) {
    case kConstant:
      l.Line("  MOV __PARAM1,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "__PARAM1");
      l.Line(addA);
      StoreToX(l, 1);
      break;
    case kByteVar:
      l.Line("  MOV __PARAM1," + l.b);
      l.Line(addA);
      StoreToX(l, 1);
      break;
    case kArray:
      // The bank is restored after this load because the next line reads a's bit directly.
      LoadElementByte(l.st, l.sink, 6, 1, false, true);
      l.Line(addA);
      StoreToX(l, 1);
      break;
    case kBitVar:
      l.Line("  CLR __PARAM1");
      l.Line(addA);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + l.b);
      StoreToX(l, 1);
      break;
    case kArrayBit:
      l.Line("  CLR __PARAM1");
      // a's bit is added before FSR moves to b's byte; only b's bit is then read through IND.
      l.Line(addA);
      ElementValue(l, 6, 3, false);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + "IND." + l.bo.OperandBitText());
      StoreToX(l, 1, true);
      break;
    default:
      ReportError(l.st, Err::kByteParameterExpected, 6);
      return;
  }
  Handled(l);
}

// a a bit reached through FSR: its bit is read as IND.n once FSR points at its byte.
void AddToArrayBit(ElementLine& l) {
  // This line is valid only while FSR points at a's byte, so each accepted row ends by placing it
  // there.
  const std::string addA = "  ADDB __PARAM1," + Inv(l.pa) + "IND." + l.ao.OperandBitText();
  switch (l.kb) {
    case kConstant:
      l.Line("  MOV __PARAM1,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "__PARAM1");
      ElementValue(l, 4, 3, false);
      break;
    case kByteVar:
      l.Line("  MOV __PARAM1," + l.b);
      ElementValue(l, 4, 3, false);
      break;
    case kBitVar:
      l.Line("  CLR __PARAM1");
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + l.b);
      ElementValue(l, 4, 3, false);
      break;
    case kArray:
      LoadElementByte(l.st, l.sink, 6, 1, false, false);
      ElementValue(l, 4, 3, true);
      break;
    case kArrayBit:
      // The sum starts at 0, so two set bits give 2.
      l.Line("  CLR __PARAM1");
      ElementValue(l, 6, 3, false);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + "IND." + l.bo.OperandBitText());
      ElementValue(l, 4, 3, true);
      break;
    default:
      ReportError(l.st, Err::kByteParameterExpected, 6);
      return;
  }
  l.Line(addA);
  StoreToX(l, 1, true);
  Handled(l);
}

// a a byte variable.
void AddToByte(ElementLine& l) {
  switch (l.kb) {
    case kConstant:
      l.Line("  MOV __PARAM1," + l.a);
      l.Line("  ADD __PARAM1,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "__PARAM1");
      StoreToX(l, 1);
      break;
    case kByteVar:
      l.Line("  MOV __PARAM1," + l.a);
      l.Line("  ADD __PARAM1," + l.b);
      StoreToX(l, 1);
      break;
    case kBitVar:
      l.Line("  MOV __PARAM1," + l.a);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + l.b);
      StoreToX(l, 1);
      break;
    case kArray: {
      l.Line("  MOV __PARAM1," + l.a);
      // The value is IND for a plain element, or __PARAM3 when a prefix had to be applied to a
      // copy, so the element itself stays unchanged.
      const std::string v = ElementValue(l, 6, 3, false);
      l.Line("  ADD __PARAM1," + v);
      StoreToX(l, 1, true);
      break;
    }
    case kArrayBit:
      l.Line("  MOV __PARAM1," + l.a);
      ElementValue(l, 6, 3, false);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + "IND." + l.bo.OperandBitText());
      StoreToX(l, 1, true);
      break;
    default:
      ReportError(l.st, Err::kByteParameterExpected, 6);
      return;
  }
  Handled(l);
}

// a an array operand (not x itself, or block 1 refused b).
void AddToElement(ElementLine& l) {
  switch (l.kb) {
    case kConstant:
      LoadElementByte(l.st, l.sink, 4, 1, false, false);
      l.Line("  ADD __PARAM1,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "__PARAM1");
      break;
    case kByteVar: {
      l.Line("  MOV __PARAM1," + l.b);
      const std::string v = ElementValue(l, 4, 3, false);
      l.Line("  ADD __PARAM1," + v);
      break;
    }
    case kBitVar: {
      l.Line("  CLR __PARAM1");
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + l.b);
      const std::string v = ElementValue(l, 4, 3, false);
      l.Line("  ADD __PARAM1," + v);
      break;
    }
    case kArray: {
      LoadElementByte(l.st, l.sink, 6, 1, false, false);
      const std::string v = ElementValue(l, 4, 3, true);
      l.Line("  ADD __PARAM1," + v);
      break;
    }
    case kArrayBit:
      // a is copied to __PARAM1 first, as FSR must then leave it for the byte that holds b's bit.
      LoadElementByte(l.st, l.sink, 4, 1, false, false);
      ElementValue(l, 6, 3, true);
      l.Line("  ADDB __PARAM1," + Inv(l.pb) + "IND." + l.bo.OperandBitText());
      break;
    default:
      ReportError(l.st, Err::kByteParameterExpected, 6);
      return;
  }
  // Each accepted row leaves FSR on an element, so the bank is restored before x's address is
  // computed.
  StoreToX(l, 1, true);
  Handled(l);
}

}  // namespace

bool CompileArrayElementAdd(CompilerState& st, CodeSink& sink) {
  ElementLine l = ReadElementLine(st, sink);
  if (ElementInPlace(st)) AddInPlace(l);
  if (!l.taken && l.ka == kConstant) {
    if (l.kb == kConstant) {
      // The sum is folded in 64 bits: 200 + 100 reaches the literal as 300, not as an already
      // wrapped byte.
      const bool known = IsValueKnown(l.ao) && IsValueKnown(l.bo);
      FsrToX(l);
      l.Line("  MOV IND,#" + FoldedLiteral(l.a + " + " + l.b, known,
                                           static_cast<std::int64_t>(l.ao.OperandValue()) + l.bo.OperandValue()));
      if (l.ao.stackRelative != 0 || l.bo.stackRelative != 0) l.Line("  ADD IND,__STACKPTR");
      Handled(l);
    } else {
      ReportError(st, Err::kByteParameterExpected, 6);
    }
  }
  if (!l.taken && l.ka == kBitVar) AddToBit(l);
  if (!l.taken && l.ka == kArrayBit) AddToArrayBit(l);
  if (!l.taken && l.ka == kByteVar) AddToByte(l);
  if (!l.taken && l.ka == kArray) AddToElement(l);
  // Reports a first operand that no block accepted, unless this line already has an error.
  RefuseUnhandledFirst(l);
  return l.taken;
}

// Both operands are fetched before x is written, so x = a - x still subtracts the old x, which
// waits in __PARAM2.
bool CompileArrayElementSubtract(CompilerState& st, CodeSink& sink) {
  ElementLine l = ReadElementLine(st, sink);
  if (l.ka == kConstant && l.kb == kConstant) {
    const bool known = IsValueKnown(l.ao) && IsValueKnown(l.bo);
    FsrToX(l);
    l.Line("  MOV IND,#" + FoldedLiteral(l.a + " - " + l.b, known,
                                         static_cast<std::int64_t>(l.ao.OperandValue()) - l.bo.OperandValue()));
    AddStackPointer(l, l.ao, "IND");
    // With two stack offsets the added and subtracted pointers cancel, leaving the difference of
    // the offsets.
    AddStackPointer(l, l.bo, "IND", "SUB");
    Handled(l);
    return l.taken;
  }
  if (!Takes(l.kb)) {
    ReportError(st, Err::kByteParameterExpected, 6);
    return l.taken;
  }
  if (!Takes(l.ka)) {
    RefuseUnhandledFirst(l);
    return l.taken;
  }
  // In place, a is already the byte at IND, so it is neither loaded nor stored again.
  const bool inPlace = l.ka == kArray && ElementInPlace(st);
  // The direct loads, while FSR still holds the current bank.
  if (l.ka == kByteVar) l.Line("  MOV __PARAM1," + l.a);
  if (l.ka == kBitVar) l.Line("  MOV __PARAM1," + l.aBitByte);
  if (l.kb == kByteVar) l.Line("  MOV __PARAM2," + l.b);
  if (l.kb == kBitVar) l.Line("  MOV __PARAM2," + l.bBitByte);
  // The element loads.
  const bool aLoaded = (l.ka == kArray || l.ka == kArrayBit) && !inPlace;
  if (aLoaded) LoadElementPlain(l, 4, 1, false, false);
  const bool bLoaded = l.kb == kArray || l.kb == kArrayBit;
  // The bank needs restoring first only if a's load has moved FSR.
  if (bLoaded) LoadElementPlain(l, 6, 2, aLoaded, false);
  FsrToX(l, aLoaded || bLoaded);
  switch (l.ka) {
    case kConstant:
      l.Line("  MOV IND,#" + ElementConstant(l.ao));
      AddStackPointer(l, l.ao, "IND");
      break;
    case kByteVar:
      l.Line("  MOV IND,__PARAM1");
      break;
    case kArray:
      if (!inPlace) l.Line("  MOV IND,__PARAM1");
      break;
    default:  // a bit
      l.Line("  CLR IND");
      // On a cleared x this gives a's bit as 0 or 1, inverted for "~".
      l.Line("  ADDB IND," + Inv(l.pa) + "__PARAM1." + l.ao.OperandBitText());
      break;
  }
  switch (l.kb) {
    case kConstant:
      l.Line("  SUB IND,#" + ElementConstant(l.bo));
      AddStackPointer(l, l.bo, "IND", "SUB");
      break;
    case kByteVar:
    case kArray:
      l.Line("  SUB IND,__PARAM2");
      break;
    default:  // a bit
      // The result wraps as a byte: bit 0 minus bit 1 gives $FF.
      l.Line("  SUBB IND," + Inv(l.pb) + "__PARAM2." + l.bo.OperandBitText());
      break;
  }
  Handled(l);
  return l.taken;
}

}  // namespace vortel::element_group
