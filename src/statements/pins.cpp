// HIGH, LOW, TOGGLE, INPUT, OUTPUT and REVERSE: a pin's or a port's output latch and direction.
// A pin on a port is made an output before its level is written, and its level is written
// once more afterwards, so that the pin drives the new level from the moment it turns.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

bool OnPort(const CompilerState& st, const Operand& op) { return IsPortAddress(st, op.OperandAddress()); }

// Word 2 names a port register that this chip lacks (RC on an SX18, RD.1 on an SX28): the name
// is no symbol here, so "RC.1" stays three words.
bool NamesMissingPort(const CompilerState& st) {
  if (OperandKind(WordOperand(st, 2)) != kOtherWord) return false;
  const std::string name = UpperCaseText(WordText(st, 2));
  std::string_view letter = name;
  if (letter.starts_with("PORT")) {
    letter.remove_prefix(4);
  } else if (letter.starts_with("R")) {
    letter.remove_prefix(1);
  } else {
    return false;
  }
  if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'E') return false;
  if (st.ParamCount == 2) return true;
  return st.ParamCount == 4 && WordText(st, 3) == "." && OperandKind(WordOperand(st, 4)) == kConstant;
}

// HIGH (set) and LOW (clear) share one template.
bool CompileLevel(CompilerState& st, bool high) {
  if (st.ParamCount != 2) return false;
  const Operand& op = WordOperand(st, 2);
  CodeSink sink = CodeSink::Writing(st);
  switch (OperandKind(op)) {
    case kBitVar: {
      const std::string line = (high ? "  SETB " : "  CLRB ") + op.OperandText();
      sink.Line(line);
      if (OnPort(st, op)) {
        SetPinDirection(st, sink, op, DirectionChange::kOutput);
        sink.Line(line);
      }
      break;
    }
    case kArrayBit:
      StoreElement(st, sink, 2, 0, false, false);
      sink.Line((high ? "  SETB IND." : "  CLRB IND.") + op.OperandBitText());
      RestoreBank(st, sink);
      break;
    case kByteVar: {
      const std::string line = high ? "  MOV " + op.OperandText() + ",#$FF" : "  CLR " + op.OperandText();
      sink.Line(line);
      if (OnPort(st, op)) {
        SetPortDirection(st, sink, op, DirectionChange::kOutput);
        sink.Line(line);
      }
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  return true;
}

// INPUT, OUTPUT and REVERSE: only the direction of a pin or a port changes.
bool CompileDirection(CompilerState& st, DirectionChange change) {
  if (NamesMissingPort(st)) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return false;
  }
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const Operand& op = WordOperand(st, 2);
  std::uint8_t kind = OperandKind(op);
  if (kind != kBitVar && kind != kByteVar) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  if (!OnPort(st, op)) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return false;
  }
  CodeSink sink = CodeSink::Writing(st);
  if (kind == kBitVar) {
    SetPinDirection(st, sink, op, change);
  } else {
    SetPortDirection(st, sink, op, change);
  }
  return true;
}

}  // namespace

bool CompileHighStatement(CompilerState& st) { return CompileLevel(st, true); }
bool CompileLowStatement(CompilerState& st) { return CompileLevel(st, false); }

bool CompileToggleStatement(CompilerState& st) {
  if (st.ParamCount != 2) return false;
  const Operand& op = WordOperand(st, 2);
  CodeSink sink = CodeSink::Writing(st);
  switch (OperandKind(op)) {
    case kBitVar: {
      if (OnPort(st, op)) SetPinDirection(st, sink, op, DirectionChange::kOutput);
      // The byte that holds the bit: the name before its "." (RA.2 gives RA), or, for a name
      // of its own (a PIN alias), the byte it was declared on.
      const std::string& name = op.OperandText();
      std::size_t dot = name.find('.');
      const std::string byte = dot != std::string::npos ? name.substr(0, dot) : op.PartText1();
      sink.Line("  XOR " + byte + ",#" + PinMask(op.BitNumber()));
      break;
    }
    case kArrayBit:
      StoreElement(st, sink, 2, 0, false, false);
      sink.Line("  XOR IND,#" + PinMask(op.BitNumber()));
      RestoreBank(st, sink);
      break;
    case kByteVar:
      sink.Line("  XOR " + op.OperandText() + ",#$FF");
      if (OnPort(st, op)) SetPortDirection(st, sink, op, DirectionChange::kOutput);
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  return true;
}

bool CompileInputStatement(CompilerState& st) { return CompileDirection(st, DirectionChange::kInput); }
bool CompileOutputStatement(CompilerState& st) { return CompileDirection(st, DirectionChange::kOutput); }
bool CompileReverseStatement(CompilerState& st) { return CompileDirection(st, DirectionChange::kInvert); }

}  // namespace vortel
