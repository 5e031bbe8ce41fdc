// VAR: bit, byte, word and byte-array variables, in RAM, at a given address, as another name
// for a symbol, or on the stack in RAM inside a SUB, FUNC or TASK body.
#include "program/var.hpp"

#include <string>

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/platform.hpp"
#include "core/reserved_names.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

bool ReportReservedVariableName(CompilerState& st) {
  int matches = ReservedNameLines(st, platform::JoinPath(st.ProgramFolder, "INVALID.TXT"), st.ParamText[1]);
  for (int i = 0; i < matches; ++i) ReportError(st, Err::kInvalidVariableName, 1);
  return matches > 0;
}

namespace {

// The stack in RAM cannot hold more than the whole register file.
constexpr std::int32_t kMaxStackBytes = 256;

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }

const Operand& Op(const CompilerState& st, int i) { return WordOperand(st, i); }

bool IsConstantWord(const CompilerState& st, int i) { return OperandKind(Op(st, i)) == kConstant; }

// The value of word i; a constant written with "-" counts negated (-5 is -5, not 5).
std::int32_t SignedValue(const CompilerState& st, int i) {
  const std::int32_t v = Op(st, i).OperandValue();
  if (!IsConstantWord(st, i) || st.ParamPrefix[static_cast<std::size_t>(i)] != "-") return v;
  return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v));
}

// The address word i gives: a variable's address, or a constant's signed value reduced to 16
// bits with its sign, as OperandAddress does.
std::int32_t PlacedAddress(const CompilerState& st, int i) { return SignedValue(st, i) % 65536; }

// The three shapes of a definition line.
std::string GlobalLine(std::string_view name, std::string_view value) {
  return PadRight(name, 15) + "  EQU  " + std::string(value);
}
std::string BodyAliasLine(std::string_view name, std::string_view value) {
  return PadRight(name, 12) + "  =  " + std::string(value);
}
std::string StackLine(std::string_view name, std::int32_t offset) {
  return PadRight(name, 12) + " = __STACK-" + HexText(offset);
}
std::string AliasLine(const CompilerState& st, std::string_view name, std::string_view value) {
  return st.Body.InSub ? BodyAliasLine(name, value) : GlobalLine(name, value);
}
std::string BitValue(std::int32_t address, std::int32_t bit) { return HexText(address) + "." + IntText(bit); }

// A name that stands for a fixed register cannot be given to something whose place is known
// only at run time: an element indexed by a variable, or a variable on the stack in RAM.
bool RefuseMovingTarget(CompilerState& st, int i) {
  const Operand& x = Op(st, i);
  // Only arrays, elements and the bits in them can lie on the stack or move with an index (a
  // constant or a bit alias declared in a body is marked local too, but has a fixed value).
  if (OperandKind(x) != kArray && OperandKind(x) != kArrayBit) return false;
  if (ArrayIndexOperand(x) != nullptr) {
    ReportError(st, Err::kConstantExpected, i);
    return true;
  }
  if (x.OperandIsLocal() != 0) {
    ReportError(st, Err::kInvalidLocalVariable, i);
    return true;
  }
  return false;
}

// Opens a stack variable of n bytes: it needs STACK (error 39) and room in the register file
// (error 3). Raises LocalBytes, so the variable's offset is the raised value, and writes the
// variable's line. False when refused.
bool OpenStackVariable(CompilerState& st, const std::string& name, std::int32_t n) {
  if (!st.Body.StackDeclared) {
    ReportError(st, Err::kLocalWithoutStack, 0);
    return false;
  }
  if (n > kMaxStackBytes - st.Body.LocalBytes) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return false;
  }
  st.Body.LocalBytes += n;
  EmitLine(st, StackLine(name, st.Body.LocalBytes));
  return true;
}

// The one-byte halves name_LSB and name_MSB of a two-byte array. The spread form puts the MSB
// into the next bank window.
void DeclareArrayHalves(CompilerState& st, const std::string& name, std::int32_t address, bool spread) {
  if (AddArraySymbol(st, name + "_LSB", address, 1) != nullptr) {
    EmitLine(st, GlobalLine(name + "_LSB", HexText(address)));
  }
  std::int32_t msb = spread ? ((address + 1) | 0x10) : address + 1;
  if (AddArraySymbol(st, name + "_MSB", msb, 1) != nullptr) {
    if (spread) {
      EmitLine(st, PadRight(name + "_MSB", 15) + "  EQU  (" + HexText(address) + "+(1 & $F0) + 1) | $10");
    } else {
      EmitLine(st, GlobalLine(name + "_MSB", HexText(address + 1)));
    }
  }
}

// ---------------------------------------------------------------------------------------------
// BIT

bool DeclarePackedGlobalBit(CompilerState& st, const std::string& name) {
  SymbolTable& t = st.Symbols;
  if (t.GlobalBitIndex == 0) {
    std::int32_t address = -1;
    if (!AllocRamByte(st, address)) {
      ReportError(st, Err::kVariableExceedsRam, 0);
      return true;
    }
    t.GlobalBitByte = address;
  }
  AddBitVarSymbol(st, name, HexText(t.GlobalBitByte), t.GlobalBitByte, t.GlobalBitIndex);
  EmitLine(st, GlobalLine(name, BitValue(t.GlobalBitByte, t.GlobalBitIndex)));
  t.GlobalBitIndex = (t.GlobalBitIndex + 1) % 8;
  return true;
}

bool DeclarePackedLocalBit(CompilerState& st, const std::string& name) {
  SymbolTable& t = st.Symbols;
  if (t.LocalBitIndex == 0) {
    // The byte's name carries the offset it is about to get.
    std::string bits = "__LocalBits" + IntText(st.Body.LocalBytes + 1);
    if (!OpenStackVariable(st, bits, 1)) {
      return true;
    }
    EmitLine(st, "  INC __STACKPTR");
    AddLocalSymbol(st, bits, st.Body.LocalBytes, 1);
    t.LocalBitsOffset = st.Body.LocalBytes;
  }
  std::string bits = "__LocalBits" + IntText(t.LocalBitsOffset);
  if (Operand* bit = AddLocalBitSymbol(st, name, bits, t.LocalBitsOffset, t.LocalBitIndex)) {
    bit->local = 1;
    bit->byteText = bits;
  }
  EmitLine(st, PadRight(name, 12) + " = " + bits + "." + IntText(t.LocalBitIndex));
  t.LocalBitIndex = (t.LocalBitIndex + 1) % 8;
  return true;
}

// name VAR BIT @ a . b
bool DeclareBitAtAddress(CompilerState& st, const std::string& name) {
  if (Word(st, 6) != ".") {
    ReportError(st, Err::kSyntaxError, 6);
    return false;
  }
  if (!IsConstantWord(st, 5)) {
    ReportError(st, Err::kConstantExpected, 5);
    return false;
  }
  if (SignedValue(st, 5) >= 256) {
    ReportError(st, Err::kInvalidParameter, 5);
    return false;
  }
  if (!IsConstantWord(st, 7)) {
    ReportError(st, Err::kConstantExpected, 7);
    return false;
  }
  const std::int32_t bit = SignedValue(st, 7);
  if (bit < 0 || bit >= 8) {
    ReportError(st, Err::kValueNotZeroToSeven, 7);
    return false;
  }
  const std::int32_t address = PlacedAddress(st, 5);
  if (AddBitVarSymbol(st, name, Op(st, 5).OperandText(), address, bit) == nullptr) return false;
  EmitLine(st, AliasLine(st, name, BitValue(address, bit)));
  return true;
}

// name VAR BIT @ x, x a bit
bool DeclareBitAtBit(CompilerState& st, const std::string& name) {
  const Operand& x = Op(st, 5);
  const std::string value = BitValue(x.OperandAddress(), x.BitNumber());
  if (OperandKind(x) == kBitVar) {
    // The new bit lives in the same byte: it keeps the text of that byte.
    if (AddBitVarSymbol(st, name, x.PartText1(), x.OperandAddress(), x.BitNumber()) == nullptr) return false;
    EmitLine(st, AliasLine(st, name, value));
    return true;
  } else if (OperandKind(x) == kArrayBit) {
    if (RefuseMovingTarget(st, 5)) return false;
    if (AddBitVarSymbol(st, name, "", x.OperandAddress(), x.BitNumber()) == nullptr) return false;
    EmitLine(st, st.Body.InSub ? PadRight(name, 15) + "  =  " + value : GlobalLine(name, value));
    return true;
  }
  return false;
}

bool DeclareBit(CompilerState& st, const std::string& name) {
  const int n = st.ParamCount;
  if (n == 3) {
    return st.Body.InSub ? DeclarePackedLocalBit(st, name) : DeclarePackedGlobalBit(st, name);
  }
  if (Word(st, 4) != "@") {
    ReportError(st, Err::kSyntaxError, 0);
  } else if (n == 7) {
    return DeclareBitAtAddress(st, name);
  } else if (n == 5) {
    return DeclareBitAtBit(st, name);
  } else {
    ReportError(st, Err::kInvalidParameterCount, 0);
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Plain bytes and words

// A word variable and its halves; false when the word itself was refused.
bool AddWordAndHalves(CompilerState& st, const std::string& name, std::int32_t address) {
  if (AddWordVarSymbol(st, name, address) == nullptr) return false;
  AddByteVarSymbol(st, name + "_LSB", address);
  AddByteVarSymbol(st, name + "_MSB", address + 1);
  return true;
}

// A byte (size 1) or a word (size 2) in RAM that VAR takes, or on the stack in RAM inside a
// body. A word has the halves name_LSB and name_MSB; on the stack the MSB is the byte above.
bool DeclarePlainVariable(CompilerState& st, const std::string& name, std::int32_t size) {
  const bool word = size == 2;
  if (st.Body.InSub) {
    if (!OpenStackVariable(st, name, size)) return false;
    const std::int32_t offset = st.Body.LocalBytes;
    EmitLine(st, word ? "  ADD __STACKPTR,#2" : "  INC __STACKPTR");
    if (word) {
      EmitLine(st, StackLine(name + "_LSB", offset));
      EmitLine(st, StackLine(name + "_MSB", offset - 1));
    }
    AddLocalSymbol(st, name, offset, size);
    if (word) {
      AddLocalSymbol(st, name + "_LSB", offset, 1);
      AddLocalSymbol(st, name + "_MSB", offset - 1, 1);
    }
    return true;
  }
  std::int32_t address = -1;
  if (!(word ? AllocRamWord(st, address) : AllocRamByte(st, address))) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return true;
  }
  if (word) {
    AddWordAndHalves(st, name, address);
  } else {
    AddByteVarSymbol(st, name, address);
  }
  EmitLine(st, GlobalLine(name, HexText(address)));
  if (word) {
    EmitLine(st, GlobalLine(name + "_LSB", name));
    EmitLine(st, GlobalLine(name + "_MSB", name + "+1"));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// BYTE

// The kinds that have an address a byte or word can be placed at.
bool HasPlaceableAddress(const Operand& x) {
  switch (OperandKind(x)) {
    case kWordVar:
    case kByteVar:
    case kArray:
    case kBitVar:
    case kConstant:
      return true;
    default:
      return false;
  }
}

// The place that word i of BYTE @ x or WORD @ x gives; false when it has none (reported).
bool FixedPlaceOf(CompilerState& st, int i, std::int32_t& address) {
  if (!HasPlaceableAddress(Op(st, i))) {
    ReportError(st, Err::kInvalidParameter, i);
    return false;
  }
  if (RefuseMovingTarget(st, i)) return false;
  address = PlacedAddress(st, i);
  return true;
}

// name VAR BYTE @ x
bool DeclareByteAt(CompilerState& st, const std::string& name) {
  const Operand& x = Op(st, 5);
  std::int32_t address = 0;
  if (!FixedPlaceOf(st, 5, address)) return false;
  AddByteVarSymbol(st, name, address);
  EmitLine(st, AliasLine(st, name, OperandKind(x) == kConstant ? HexText(address) : x.OperandText()));
  return true;
}

struct ArrayOptions {
  bool bank = false;
  bool span = false;
  bool align = false;
  bool any = false;
};

// Strips BANK, SPAN and ALIGN from the end of the line. SPAN means nothing on the SX48/52.
ArrayOptions StripArrayOptions(CompilerState& st) {
  ArrayOptions o;
  while (st.ParamCount > 6) {
    const std::string& last = Word(st, st.ParamCount);
    if (EqualsUpper(last, "BANK")) {
      o.bank = true;
    } else if (EqualsUpper(last, "SPAN")) {
      if (st.IsSmallDevice()) o.span = true;
    } else if (EqualsUpper(last, "ALIGN")) {
      o.align = true;
    } else {
      break;
    }
    o.any = true;
    --st.ParamCount;
  }
  if (o.bank && o.span) ReportError(st, Err::kInvalidParameter, 0);
  if (st.Body.InSub && o.any) ReportError(st, Err::kInvalidParameter, 0);
  return o;
}

bool AllocateArray(CompilerState& st, const ArrayOptions& o, std::int32_t n, std::int32_t& address) {
  // More than the whole register file never fits; asking the allocators is then pointless.
  if (n > 256) {
    address = -1;
    return false;
  }
  if (o.bank) return AllocArrayBank(st, n, address);
  if (o.align && o.span) return AllocArrayAlignSpan(st, n, address);
  if (o.align) return AllocArrayAlign(st, n, address);
  if (o.span) return AllocArraySpan(st, n, address);
  return AllocArrayDefault(st, n, address);
}

// name VAR BYTE ( n ) [options]
bool DeclareByteArray(CompilerState& st, const std::string& name, const ArrayOptions& o) {
  const std::int32_t n = SignedValue(st, 5);
  if (!IsConstantWord(st, 5) || n <= 0) return false;
  if (st.Body.InSub) {
    if (!OpenStackVariable(st, name, n)) return false;
    EmitLine(st, "  ADD __STACKPTR,#" + IntText(n));
    AddLocalSymbol(st, name, st.Body.LocalBytes, n);
    return true;
  }
  std::int32_t address = -1;
  if (!AllocateArray(st, o, n, address)) {
    ReportError(st, Err::kVariableExceedsRam, 0);
    return false;
  }
  if (AddArraySymbol(st, name, address, n) == nullptr) return false;
  EmitLine(st, GlobalLine(name, HexText(address)));
  if (n == 2) DeclareArrayHalves(st, name, address, o.span);
  return true;
}

// name VAR BYTE ( n ) @ a
bool DeclareByteArrayAt(CompilerState& st, const std::string& name, const ArrayOptions& o) {
  const std::int32_t n = SignedValue(st, 5);
  const std::int32_t address = PlacedAddress(st, 8);
  if (AddArraySymbol(st, name, address, n) == nullptr) return false;
  EmitLine(st, st.Body.InSub ? PadRight(name, 15) + "  =  " + HexText(address) : GlobalLine(name, HexText(address)));
  // A pair that ends a bank window on the small chips continues in the next one; on the big
  // chips every bank is a whole run of 16 bytes and the next address simply follows.
  bool endsWindow = st.IsSmallDevice() && (address & 0x1F) == 0x1F;
  if (n == 2) DeclareArrayHalves(st, name, address, o.span || endsWindow);
  return true;
}

bool DeclareByte(CompilerState& st, const std::string& name) {
  if (st.ParamCount == 5 && Word(st, 4) == "@") return DeclareByteAt(st, name);
  if (Word(st, 4) == "(" && Word(st, 6) == ")") {
    ArrayOptions o = StripArrayOptions(st);
    if (st.ParamCount == 6) return DeclareByteArray(st, name, o);
    if (st.ParamCount == 8 && Word(st, 7) == "@") return DeclareByteArrayAt(st, name, o);
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  return DeclarePlainVariable(st, name, 1);
}

// ---------------------------------------------------------------------------------------------
// WORD

// name VAR WORD @ x
bool DeclareWordAt(CompilerState& st, const std::string& name) {
  if (Word(st, 4) != "@") {
    ReportError(st, Err::kSyntaxError, 4);
    return false;
  }
  const Operand& x = Op(st, 5);
  std::int32_t address = 0;
  if (!FixedPlaceOf(st, 5, address)) return false;
  if (!AddWordAndHalves(st, name, address)) return false;
  const bool constant = OperandKind(x) == kConstant;
  if (st.Body.InSub) {
    EmitLine(st, BodyAliasLine(name, constant ? HexText(address) : x.OperandText()));
    EmitLine(st, BodyAliasLine(name + "_LSB", name));
    EmitLine(st, BodyAliasLine(name + "_MSB", name + "+1"));
  } else {
    EmitLine(st, constant ? PadRight(name, 15) + "  EQU " + HexText(address) : GlobalLine(name, x.OperandText()));
    EmitLine(st, GlobalLine(name + "_LSB", name));
    EmitLine(st, GlobalLine(name + "_MSB", name + "+1"));
  }
  return true;
}

bool DeclareWord(CompilerState& st, const std::string& name) {
  if (st.ParamCount == 5) return DeclareWordAt(st, name);
  if (st.ParamCount == 3) return DeclarePlainVariable(st, name, 2);
  ReportError(st, Err::kInvalidParameterCount, 0);
  return false;
}

// ---------------------------------------------------------------------------------------------
// Another name for an existing symbol: name VAR x [SPAN]

bool AliasArray(CompilerState& st, const std::string& name, const Operand& x, bool span) {
  const std::string& text = x.OperandText();
  if (x.OperandIsLocal() != 0) {
    EmitLine(st, StackLine(name, x.OperandAddress()));
    if (AddLocalSymbol(st, name, x.OperandAddress(), x.OperandElementCount()) == nullptr) return false;
  } else if (!x.PartText1().empty()) {
    if (AddPortShadowSymbol(st, name, x.OperandAddress(), x.PartText1(), x.PartText2(), x.PartText3()) == nullptr) {
      return false;
    }
    EmitLine(st, GlobalLine(name, text));
  } else {
    Operand* a = AddArraySymbol(st, name, x.OperandAddress(), x.OperandElementCount());
    if (a == nullptr) return false;
    if (span && st.IsSmallDevice()) a->bankSpread = 1;
    EmitLine(st, GlobalLine(name, text));
    if (x.OperandElementCount() == 2) DeclareArrayHalves(st, name, x.OperandAddress(), IsBankSpread(*a));
  }
  return true;
}

bool DeclareAlias(CompilerState& st, const std::string& name) {
  const int n = st.ParamCount;
  if (n != 3 && !(n == 4 && EqualsUpper(Word(st, 4), "SPAN"))) {
    ReportError(st, Err::kInvalidParameter, 4);
    return false;
  }
  const Operand& x = Op(st, 3);
  const std::string& text = x.OperandText();
  switch (OperandKind(x)) {
    case kWordVar:
      if (AddWordVarSymbol(st, name, x.OperandAddress()) == nullptr) return false;
      if (AddByteVarSymbol(st, name + "_LSB", x.OperandAddress()) == nullptr) return false;
      if (AddByteVarSymbol(st, name + "_MSB", x.OperandAddress() + 1) == nullptr) return false;
      EmitLine(st, AliasLine(st, name, text));
      EmitLine(st, AliasLine(st, name + "_LSB", text + "_LSB"));
      EmitLine(st, AliasLine(st, name + "_MSB", text + "_MSB"));
      break;
    case kByteVar:
      if (AddByteVarSymbol(st, name, x.OperandAddress()) == nullptr) return false;
      EmitLine(st, AliasLine(st, name, text));
      break;
    case kBitVar: {
      Operand* bit = AddBitVarSymbol(st, name, x.PartText1(), x.OperandAddress(), x.BitNumber());
      if (bit == nullptr) return false;
      if (st.Body.InSub) bit->local = 1;
      EmitLine(st, AliasLine(st, name, text));
      break;
    }
    case kArray:
      if (ArrayIndexOperand(x) != nullptr) {
        ReportError(st, Err::kConstantExpected, 3);
        return false;
      }
      return AliasArray(st, name, x, n == 4);
    case kArrayBit: {
      if (ArrayIndexOperand(x) != nullptr) {
        ReportError(st, Err::kConstantExpected, 3);
        return false;
      }
      Operand* bit = AddLocalBitSymbol(st, name, "", x.OperandAddress(), x.BitNumber());
      if (bit == nullptr) return false;
      bit->local = x.OperandIsLocal();
      bit->byteText = x.OperandByteText();
      bool dotted = text.find('.') != std::string::npos;
      EmitLine(st, GlobalLine(name, dotted ? text : text + "." + x.OperandBitText()));
      break;
    }
    case kModeRegister:
      if (st.Body.InSub) {
        ReportError(st, Err::kInvalidLocalVariable, 3);
        return false;
      }
      if (AddModeRegisterSymbol(st, name, x.PartText1(), x.PartText2(), x.PartText3()) == nullptr) return false;
      EmitLine(st, PadRight(name, 15) + "  EQU  '" + text + "'");
      break;
    default:
      ReportError(st, Err::kUnknownVariableName, 3);
      return false;
  }
  return true;
}

}  // namespace

bool CompileVarDeclaration(CompilerState& st) {
  if (ReportReservedVariableName(st)) return false;
  const std::string name = Word(st, 1);
  const std::string form = UpperCaseText(Word(st, 3));
  if (form == "BIT") return DeclareBit(st, name);
  if (form == "BYTE") return DeclareByte(st, name);
  if (form == "WORD") return DeclareWord(st, name);
  return DeclareAlias(st, name);
}

}  // namespace vortel
