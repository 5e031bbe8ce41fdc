// RCTIME and ANALOGIN: how long an input pin stays in a state (the discharge of an RC network),
// and a sigma-delta balance of an input pin against an output pin driven opposite to it.
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "statements/line_code.hpp"
#include "statements/unit_delay.hpp"

namespace vortel {

namespace {

// A counting pass spends 8 cycles besides its delay: the pin test that does not jump (3) and
// the IJNZ back (5).
constexpr std::int32_t kRcPassCycles = 8;
constexpr double kRcUnitUs = 2.0;

}  // namespace

bool CompileRctimeStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 6 && lc.Count() != 8) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  std::int64_t r = 1;
  if (lc.Count() == 8) {
    // The unit delay is worked out from the value: a constant only the assembler computes
    // cannot give it.
    if (lc.Kind(8) != kConstant || IsAssemblerExpression(*lc.Op(8))) {
      lc.Error(Err::kByteParameterExpected, 8);
      return false;
    }
    r = lc.Op(8)->OperandValue() % 65536;
    if (r < 0) r += 65536;
  }
  if (lc.Kind(2) != kBitVar) {
    lc.Error(Err::kBitVariableExpected, 2);
    return false;
  }
  if (!IsPortAddress(st, lc.Address(2))) {
    lc.Error(Err::kBitNotHardwarePin, 2);
    return false;
  }
  const std::int32_t state = lc.Op(4)->OperandValue();
  if (lc.Kind(4) != kConstant || (state != 0 && state != 1)) {
    lc.Error(Err::kBitConstantExpected, 4);
    return false;
  }
  const std::uint8_t kind = lc.Kind(6);
  if (kind != kWordVar && kind != kByteVar && kind != kArray) {
    lc.Error(Err::kByteParameterExpected, 6);
    return false;
  }
  const Operand& pin = *lc.Op(2);
  PinDirectionPrologue(st, sink, pin, true);
  const std::string t = lc.Text(6);
  const bool oneByte = kind == kByteVar || (kind == kArray && lc.Elements(6) == 1);
  switch (kind) {
    case kWordVar:
      lc.Line("  CLR " + t + "_LSB");
      lc.Line("  CLR " + t + "_MSB");
      break;
    case kByteVar: lc.Line("  CLR " + t); break;
    default:
      if (oneByte) {
        lc.PointAt(6);
        lc.Line("  CLR IND");
      } else {
        lc.Line("  CLR __PARAM1");
        lc.Line("  CLR __PARAM2");
      }
      break;
  }
  const double us = static_cast<double>(r) * kRcUnitUs;
  // A 16-bit count in __PARAM1 and __PARAM2 needs a delay that leaves __PARAM2 alone.
  const bool countInParams = kind == kArray && !oneByte;
  const int n = countInParams ? UnitDelayKeepingCountWords(st, kRcPassCycles, us) : Counted(st, EmitDelay, kRcPassCycles, us);
  if (countInParams) {
    UnitDelayKeepingCount(st, sink, kRcPassCycles, us);
  } else {
    EmitDelay(st, sink, kRcPassCycles, us);
  }
  const std::string test = (state == 1 ? "  JNB " : "  JB ") + pin.OperandText();
  if (oneByte) {
    lc.Line(test + ",@$+6");
    lc.Line("  IJNZ " + std::string(kind == kByteVar ? t : "IND") + ",@$-" + IntText(n + 3));
  } else {
    const std::string lo = kind == kWordVar ? t + "_LSB" : "__PARAM1";
    const std::string hi = kind == kWordVar ? t + "_MSB" : "__PARAM2";
    lc.Line(test + ",@$+9");
    lc.Line("  IJNZ " + lo + ",@$-" + IntText(n + 3));
    lc.Line("  IJNZ " + hi + ",@$-" + IntText(n + 6));
  }
  if (countInParams) {
    lc.StoreOnly(6, 1);
    lc.NextByte(6);
    lc.Line("  MOV IND,__PARAM2");
  }
  if (kind == kArray) lc.Restore();
  return true;
}

bool CompileAnalogInStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 6 && lc.Count() != 8) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  // Both pins are bits that the code tests and sets: a pin on a port gets its direction
  // first, a bit in RAM none.
  for (int i : {2, 4}) {
    if (lc.Kind(i) != kBitVar) {
      lc.Error(Err::kBitVariableExpected, i);
      return false;
    }
  }
  const Operand& in = *lc.Op(2);
  const Operand& out = *lc.Op(4);
  if (IsPortAddress(st, in.OperandAddress())) PinDirectionPrologue(st, sink, in, true);
  if (IsPortAddress(st, out.OperandAddress())) PinDirectionPrologue(st, sink, out, false);
  if (lc.Count() == 6) {
    lc.Line("  MOV __PARAM3,#(1+1)");
  } else if (lc.Kind(8) == kConstant) {
    // The rounds count down in a byte: 255 samples are 256 rounds, which the byte holds as 0.
    // A count no byte holds is refused; one only the assembler knows is taken as a byte.
    const Operand& samples = *lc.Op(8);
    const std::int64_t v = samples.OperandValue();
    const bool known = IsValueKnown(samples);
    if (known && (v < -256 || v > 255)) {
      lc.Error(Err::kInvalidParameter, 8);
    } else if (!known || v == 255) {
      lc.Line("  MOV __PARAM3,#((" + lc.Text(8) + "+1) & 255)");
    } else {
      lc.Line("  MOV __PARAM3,#(" + lc.Text(8) + "+1)");
    }
  } else {
    lc.Error(Err::kConstantExpected, 8);
  }
  const std::string inPin = in.OperandText();
  const std::string outPin = out.OperandText();
  lc.Line("  MOV __PARAM2,#255");
  lc.Line("  CLR __PARAM1");
  lc.Line("  JNB " + inPin + ",@$+14");
  lc.Line("  NOP");
  lc.Line("  INC __PARAM1");
  lc.Line("  CLRB " + outPin);
  lc.Line("  DJNZ __PARAM2,@$-6");
  lc.Line("  DJNZ __PARAM3,@$-12");
  lc.Line("  JMP @$+9");
  lc.Line("  SETB " + outPin);
  lc.Line("  DJNZ __PARAM2,@$-15");
  lc.Line("  DJNZ __PARAM3,@$-21");
  const std::string t = lc.Text(6);
  switch (lc.Kind(6)) {
    case kWordVar:
      lc.Line("  MOV " + t + "_LSB,__PARAM1");
      lc.Line("  CLR " + t + "_MSB");
      break;
    case kByteVar: lc.Line("  MOV " + t + ",__PARAM1"); break;
    case kArray: lc.StoreRestore(6, 1); break;
    default:
      lc.Error(Err::kInvalidParameter, 6);
      return false;
  }
  return true;
}

}  // namespace vortel
