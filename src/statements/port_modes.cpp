// COMPARE, PULLUP, SCHMITT, CMOS and TTL: the port configuration registers that the chip reaches
// through its mode register. The small chips select a register with one MODE line and write a
// whole port; the big chips load M from W and can also change one pin, by reading the register,
// changing its bit and writing it back.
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

// One statement's registers: the MODE value on the small chips, the write and read values on
// the big ones, and whether a 1 in the register means the feature is on (TTL) or off.
struct PortMode {
  std::string_view smallMode;
  std::string_view bigWrite;
  std::string_view bigRead;
  bool inverted;   // TTL: value 0 clears the bits
  bool notPortA;   // SCHMITT: port A has no Schmitt trigger control
};

constexpr PortMode kPullupMode{"$0E", "$1E", "$0E", false, false};
constexpr PortMode kSchmittMode{"$0C", "$1C", "$0C", false, true};
constexpr PortMode kCmosMode{"$0D", "$1D", "$0D", false, false};
constexpr PortMode kTtlMode{"$0D", "$1D", "$0D", true, false};

std::string PortLine(std::int32_t address) { return std::string("  MOV !R") + PortLetter(address) + ",W"; }

void Select(CodeSink& sink, std::string_view value) {
  sink.Line("  MOV W,#" + std::string(value));
  sink.Line("  MOV M,W");
}

// The value line of a whole port: value 0 turns the feature off in every bit.
std::string PortValueLine(const CompilerState& st, const PortMode& mode) {
  bool zero = st.ParamCount == 4 && WordOperand(st, 4).OperandAddress() == 0;
  bool allOnes = zero != mode.inverted;
  return allOnes ? "  MOV W,#$FF" : "  MOV W,#0";
}

bool CompilePortMode(CompilerState& st, const PortMode& mode) {
  bool shapeOk = st.ParamCount == 2 || (st.ParamCount == 4 && WordText(st, 3) == ",");
  const Operand& p = WordOperand(st, 2);
  std::uint8_t kind = OperandKind(p);
  CodeSink sink = CodeSink::Writing(st);
  if (!st.IsBigDevice()) {
    if (!shapeOk) return false;
    if (kind != kByteVar) {
      ReportError(st, Err::kInvalidParameter, 0);
      return false;
    }
    if (!IsPortAddress(st, p.OperandAddress())) {
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
    }
    sink.Line("  MODE " + std::string(mode.smallMode));
    sink.Line(PortValueLine(st, mode));
    sink.Line(PortLine(p.OperandAddress()));
    return true;
  }
  if (!shapeOk) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (kind == kByteVar) {
    if (!IsPortAddress(st, p.OperandAddress())) {
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
    }
    Select(sink, mode.bigWrite);
    sink.Line(PortValueLine(st, mode));
    sink.Line(PortLine(p.OperandAddress()));
    return true;
  }
  if (kind != kBitVar) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  if (!IsPortAddress(st, p.OperandAddress())) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return false;
  }
  if (mode.notPortA && p.OperandAddress() <= 5) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  // Read the register, change the pin's bit, write it back.
  Select(sink, mode.bigRead);
  sink.Line(PortLine(p.OperandAddress()));
  const std::int32_t m = 1 << (p.BitNumber() & 7);
  bool valueOk = true;
  bool zero = false;
  if (st.ParamCount == 4) {
    if (OperandKind(WordOperand(st, 4)) != kConstant) {
      ReportError(st, Err::kConstantExpected, 4);
      valueOk = false;
    } else if (WordOperand(st, 4).OperandValue() != 0 && WordOperand(st, 4).OperandValue() != 1) {
      ReportError(st, Err::kInvalidParameter, 4);
      valueOk = false;
    } else {
      zero = WordOperand(st, 4).OperandValue() == 0;
    }
  }
  if (valueOk) {
    bool setBit = zero != mode.inverted;
    sink.Line(setBit ? "  OR W,#" + IntText(m) : "  AND W,#" + IntText(255 - m));
  }
  sink.Line("  MOV __PARAM1,W");
  Select(sink, mode.bigWrite);
  sink.Line("  MOV W,__PARAM1");
  sink.Line(PortLine(p.OperandAddress()));
  return true;
}

// Bit 0 of W, the comparator's result that the write of CMP_B left there, into word 4.
void StoreCompareResult(CompilerState& st, CodeSink& sink) {
  const Operand& r = WordOperand(st, 4);
  switch (OperandKind(r)) {
    case kWordVar:
      sink.Line("  MOV " + r.OperandText() + "_LSB,W");
      sink.Line("  AND " + r.OperandText() + "_LSB,#1");
      sink.Line("  CLR " + r.OperandText() + "_MSB");
      break;
    case kByteVar:
      sink.Line("  MOV " + r.OperandText() + ",W");
      sink.Line("  AND " + r.OperandText() + ",#1");
      break;
    case kArray:
      sink.Line("  MOV __PARAM1,W");
      sink.Line("  AND __PARAM1,#1");
      StoreElement(st, sink, 4, 1, false, true);
      break;
    case kBitVar:
      sink.Line("  MOV __PARAM1,W");
      sink.Line("  MOVB " + r.OperandText() + ",__PARAM1.0");
      break;
    case kArrayBit:
      sink.Line("  MOV __PARAM1,W");
      LoadElementByte(st, sink, 4, 0, false, false);
      sink.Line("  MOVB IND." + r.OperandBitText() + ",__PARAM1.0");
      RestoreBank(st, sink);
      break;
    default:
      sink.Report(Err::kInvalidParameter, 4);
      break;
  }
}

}  // namespace

bool CompilePullupStatement(CompilerState& st) { return CompilePortMode(st, kPullupMode); }
bool CompileSchmittStatement(CompilerState& st) { return CompilePortMode(st, kSchmittMode); }
bool CompileCmosStatement(CompilerState& st) { return CompilePortMode(st, kCmosMode); }
bool CompileTtlStatement(CompilerState& st) { return CompilePortMode(st, kTtlMode); }

// COMPARE mode [, result]: mode 0 turns the comparator off (CMP_B 192), 1 on without its output
// pin (0), 2 on with it (64); a variable mode makes the same choice at run time.
bool CompileCompareStatement(CompilerState& st) {
  if (st.ParamCount != 2 && st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  CodeSink sink = CodeSink::Writing(st);
  const Operand& mode = WordOperand(st, 2);
  std::uint8_t kind = OperandKind(mode);
  switch (kind) {
    case kWordVar: sink.Line("  MOV __PARAM1," + mode.OperandText() + "_LSB"); break;
    case kByteVar: sink.Line("  MOV __PARAM1," + mode.OperandText()); break;
    case kConstant:
      switch (mode.OperandValue()) {
        case 0: sink.Line("  MOV __PARAM2,#192"); break;
        case 1: sink.Line("  CLR __PARAM2"); break;
        case 2: sink.Line("  MOV __PARAM2,#64"); break;
        default: ReportError(st, Err::kInvalidParameter, 2); break;
      }
      break;
    default: ReportError(st, Err::kInvalidParameter, 2); break;
  }
  if (kind != kConstant) {
    sink.Line("  MOV __PARAM2,#192");
    sink.Line("  TEST __PARAM1");
    sink.Line("  JZ @$+6");
    sink.Line("  CLR __PARAM2");
    sink.Line("  SB __PARAM1.0");
    sink.Line("  SETB __PARAM2.6");
  }
  if (st.IsBigDevice()) {
    Select(sink, "$18");
  } else {
    sink.Line("  MODE $08");
  }
  sink.Line("  MOV W,__PARAM2");
  sink.Line("  MOV !RB,W");
  if (st.ParamCount == 4) StoreCompareResult(st, sink);
  return true;
}

}  // namespace vortel
