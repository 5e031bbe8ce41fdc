#include "core/values.hpp"

#include <cstdint>
#include <string>

#include "core/loaders.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

// --- LoadSubArguments ------------------------------------------------------------------------

namespace {

constexpr int kLastParam = 5;  // __PARAM5; there is no __PARAM6

enum ArgType : std::uint8_t { kUntyped = 0, kByteArg = 1, kWordArg = 2 };

// How an argument is loaded.
enum class ArgForm {
  kWord,            // word variable, 2 registers
  kWordFirstByte,   // word variable passed as a BYTE: its low byte
  kByte,            // byte variable
  kByteAsWord,      // byte variable passed as a WORD: widened
  kElement,         // array, element or local: as many bytes as the type asks
  kBit,
  kBitAsWord,
  kArrayBit,        // bit of an element or a local, through FSR
  kArrayBitAsWord,
  kText,            // a quoted text placed in the code; its address is passed
  kByteConstant,
  kWordConstant,
  kWordConstantLowByte,  // negative or "-" constant passed as a BYTE: the low byte of its 16 bits
  kByteConstantAsWord,
  kFraction,        // 4 bytes, most significant first
  kSymbolValue,     // any other word: its text as a 16-bit value
};

std::string Param(int n) { return "__PARAM" + IntText(n); }

int DeclaredType(const CompilerState& st, int subIndex, int k) {
  if (subIndex < 1 || subIndex > static_cast<int>(st.SubTable.size())) return kUntyped;
  int entry = k / 2 - 1;
  if (entry < 1 || entry > 5) return kUntyped;
  return st.SubTable[static_cast<std::size_t>(subIndex - 1)].ArgType[static_cast<std::size_t>(entry)];
}

ArgForm FormOf(const CompilerState& st, const Operand& op, int k, int type) {
  const std::string& prefix = st.ParamPrefix[static_cast<std::size_t>(k)];
  switch (OperandKind(op)) {
    case kWordVar: return type == kByteArg ? ArgForm::kWordFirstByte : ArgForm::kWord;
    case kByteVar: return type == kWordArg ? ArgForm::kByteAsWord : ArgForm::kByte;
    case kArray: return ArgForm::kElement;
    case kBitVar: return type == kWordArg ? ArgForm::kBitAsWord : ArgForm::kBit;
    // A bit of an element passes its value, as a bit variable does, not its byte's address.
    case kArrayBit: return type == kWordArg ? ArgForm::kArrayBitAsWord : ArgForm::kArrayBit;
    case kConstant: {
      if (IsTextWord(st, k)) return ArgForm::kText;
      std::int32_t value = op.OperandAddress();
      // A negative value or a "-" needs its high byte too, unless the argument is declared a
      // byte: then only the low byte goes, and the call passes the one byte it was declared to.
      if (value > 255 || value < 0 || prefix == "-") {
        return type == kByteArg ? ArgForm::kWordConstantLowByte : ArgForm::kWordConstant;
      }
      if (op.OperandElementCount() < 2 && type != kWordArg) return ArgForm::kByteConstant;
      // Two bytes of a constant: "~" complements both of them.
      if (prefix == "~") return ArgForm::kWordConstant;
      return ArgForm::kByteConstantAsWord;
    }
    case kFloatConstant: return ArgForm::kFraction;
    default: return ArgForm::kSymbolValue;
  }
}

// Bytes of an element argument: one per byte of the operand when untyped.
int ElementBytes(const Operand& op, int type) {
  if (type == kByteArg) return 1;
  if (type == kWordArg) return 2;
  return op.OperandElementCount() > 1 ? op.OperandElementCount() : 1;
}

int Registers(ArgForm form, const Operand& op, int type) {
  switch (form) {
    case ArgForm::kWordFirstByte:
    case ArgForm::kByte:
    case ArgForm::kBit:
    case ArgForm::kArrayBit:
    case ArgForm::kByteConstant:
    case ArgForm::kWordConstantLowByte:
      return 1;
    case ArgForm::kElement: return ElementBytes(op, type);
    case ArgForm::kFraction: return 4;
    default: return 2;
  }
}

void LoadArgument(CompilerState& st, CodeSink& sink, ArgForm form, const Operand& op, int k, int type,
                  int r) {
  const std::string& prefix = st.ParamPrefix[static_cast<std::size_t>(k)];
  std::string high = Param(r + 1);
  switch (form) {
    case ArgForm::kWord:
      LoadWordVarToParams(st, sink, k, r);
      break;
    case ArgForm::kWordFirstByte:
    case ArgForm::kByte:
      LoadByteVarToParam(st, sink, k, r);
      break;
    case ArgForm::kByteAsWord:
      LoadByteVarToParam(st, sink, k, r);
      if (prefix == "-") {
        // The 16-bit negative: the high byte is $FF unless the value was 0, which the INC of
        // the load left in Z.
        sink.Line("  MOV " + high + ",#$FF");
        sink.Line("  SNZ");
      }
      sink.Line("  CLR " + high);
      break;
    case ArgForm::kElement: {
      int bytes = ElementBytes(op, type);
      if (type == kWordArg) {
        EmitElementWordLoad(st, sink, op, prefix, r, false, true);
      } else {
        EmitElementBytesLoad(st, sink, op, prefix, r, bytes, false, true);
      }
      break;
    }
    case ArgForm::kBit:
      LoadBitVarToParam(st, sink, k, r);
      break;
    case ArgForm::kBitAsWord:
    case ArgForm::kArrayBitAsWord:
      if (form == ArgForm::kBitAsWord) {
        LoadBitVarToParam(st, sink, k, r);
      } else {
        LoadArrayBitToParam(st, sink, k, r);
      }
      // 0 and 1 widen with a clear high byte; the 0 or -1 of "-" copies its low byte.
      sink.Line(prefix == "-" ? "  MOV " + high + "," + Param(r) : "  CLR " + high);
      break;
    case ArgForm::kArrayBit:
      LoadArrayBitToParam(st, sink, k, r);
      break;
    case ArgForm::kText:
      LoadTextAddressParams(st, sink, k, r);
      break;
    case ArgForm::kByteConstant:
      LoadConstantParam(st, sink, k, r);
      break;
    case ArgForm::kWordConstant:
      LoadWordConstantParams(st, sink, k, r);
      break;
    case ArgForm::kWordConstantLowByte:
      LoadConstantLowByteParam(st, sink, k, r);
      break;
    case ArgForm::kByteConstantAsWord:
      LoadConstantParam(st, sink, k, r);
      sink.Line("  CLR " + high);
      break;
    case ArgForm::kFraction:
      LoadFractionParams(st, sink, k, r);
      break;
    case ArgForm::kSymbolValue:
      LoadSymbolValueParams(st, sink, k, r);
      break;
  }
}

}  // namespace

int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord) {
  int filled = 0;
  bool tooMany = false;
  // The loads of the other arguments go through W, so W's own value is loaded first, into the
  // registers that its place in the list gives it; the second pass loads the rest.
  for (const bool wPass : {true, false}) {
    int r = 1;
    for (int k = firstWord; k >= 1 && k <= st.ParamCount; k += 2) {
      const Operand* op = st.Operands[static_cast<std::size_t>(k)];
      if (op == nullptr) op = st.Temp;
      if (op == nullptr) continue;
      int type = DeclaredType(st, subIndex, k);
      ArgForm form = FormOf(st, *op, k, type);
      int registers = Registers(form, *op, type);
      if (r + registers - 1 > kLastParam) {
        tooMany = true;
      } else if (IsWorkRegisterWord(st, k) == wPass) {
        LoadArgument(st, sink, form, *op, k, type, r);
      }
      r += registers;
    }
    filled = r - 1;
  }
  if (tooMany && subIndex == 0) sink.Report(Err::kInvalidParameterCount, 0);
  return filled;
}

}  // namespace vortel
