// The assignment entry and the mode-register destination.
#include "assign/let.hpp"

#include "assign/assign_common.hpp"
#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

bool CompileLetStatement(CompilerState& st) {
  const Operand& x = LetWord(st, 2);
  switch (OperandKind(x)) {
    case kBitVar:
      return CompileLetBit(st);
    case kArrayBit:
      return CompileLetIndirectBit(st);
    case kByteVar:
      return CompileLetByte(st);
    case kWordVar:
      return CompileLetWord(st);
    case kArray:
      // One byte: an element, a local byte, a one-byte array; otherwise a 16-bit value held in
      // the array's first two bytes.
      if (x.OperandElementCount() == 1) return CompileLetArrayElement(st);
      return CompileLetArrayWord(st);
    case kModeRegister:
      return CompileLetModeRegister(st);
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
}

// --- The mode-register destination ------------------------------------------------------------

bool EmitLetModeRegister(CompilerState& st, CodeSink& sink) {
  if (st.ParamCount != 4) {
    ReportError(st, Err::kInvalidRegisterOperation, 5);
    return false;
  }
  // No row below applies a prefix: a constant takes it into its value, a variable is refused.
  if (!SettleUnappliedPrefix(st, 4)) return false;

  const Operand& x = LetWord(st, 2);
  const Operand& a = LetWord(st, 4);
  const std::string reg = x.PartText1();
  const std::string readMode = x.PartText2();
  const std::string writeMode = x.PartText3();
  const std::string& t = a.OperandText();
  const bool small = st.IsSmallDevice();
  const std::uint8_t kind = OperandKind(a);

  // The select of the SX48/52 goes through W, so a value that is in W waits in __PARAM1.
  const bool fromW = kind == kByteVar && IsWText(t);
  const bool saveW = fromW && !small && !writeMode.empty();
  if (saveW) sink.Line("  MOV __PARAM1,W");
  // An element indexed by W is pointed at before that select changes W.
  const Operand* index = kind == kArray ? ArrayIndexOperand(a) : nullptr;
  const bool addressFirst = index != nullptr && OperandKind(*index) == kByteVar && IsWText(index->OperandText()) &&
                            !small && !writeMode.empty();
  if (addressFirst) LoadElementByte(st, sink, 4, 0, false, false);
  if (!writeMode.empty()) {
    SelectMode(st, sink, writeMode);
  } else if (!readMode.empty()) {
    ReportError(st, Err::kInvalidParameter, 2);
  }

  // A write of CMP_B or WKPND_B exchanges W with the register; the former value goes back into
  // the source operand (where the source is W, it is already there).
  const bool exchanges = x.OperandText() == "CMP_B" || x.OperandText() == "WKPND_B";
  const bool toM = EqualsUpper(reg, "M");
  switch (kind) {
    case kConstant:
      if (small && toM) {
        // The small chips' M has four bits, and so has the MODE literal.
        if (a.OperandValue() < 0 || a.OperandValue() > 15) {
          ReportError(st, Err::kInvalidParameter, 4);
          return false;
        }
        sink.Line("  MODE " + t);
      } else if (toM && (a.OperandValue() < 0 || a.OperandValue() > 15)) {
        // MODE and "MOV M,#" carry four bits; the SX48/52's fifth bit needs W.
        sink.Line("  MOV W,#" + ByteLiteral(t, a.OperandValue(), ""));
        sink.Line("  MOV M,W");
      } else {
        sink.Line("  MOV " + reg + ",#" + ByteLiteral(t, a.OperandValue(), ""));
      }
      break;
    case kByteVar:
      sink.Line("  MOV " + reg + "," + (saveW ? std::string("__PARAM1") : t));
      if (exchanges && !fromW) sink.Line("  MOV " + t + ",W");
      break;
    case kArray:
      if (!addressFirst) LoadElementByte(st, sink, 4, 0, false, false);
      sink.Line("  MOV " + reg + ",IND");
      if (exchanges) sink.Line("  MOV IND,W");
      RestoreBank(st, sink);
      break;
    default:
      ReportError(st, Err::kByteParameterExpected, 4);
      return false;
  }
  return true;
}

bool CompileLetModeRegister(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  return EmitLetModeRegister(st, sink);
}

}  // namespace vortel
