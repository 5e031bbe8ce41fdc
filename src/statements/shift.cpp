// SHIFTOUT and SHIFTIN: 1 to 16 bits over a data pin and a clock pin, bit by bit, with a clock
// half period fixed when the line is compiled (about 5 microseconds, shortened by a speed
// divisor). __PARAM1/__PARAM2 are the 16-bit shift register, __PARAM3 counts the bits and
// __PARAM4 the delay.
//
// The clock is toggled, not set: it idles at whatever level its latch holds, so a program makes
// it low (or high) once before the first transfer, and each bit is two edges of it.
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/words.hpp"
#include "core/constant_bytes.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

bool OnPort(const CompilerState& st, const Operand& op) { return IsPortAddress(st, op.OperandAddress()); }

bool IsKnownConstant(const Operand& op) { return OperandKind(op) == kConstant && IsValueKnown(op); }

// The clock toggle: the clock pin's byte (the name before its ".", or the byte a PIN alias was
// declared on) XORed with the pin's mask.
std::string ClockToggle(const Operand& clock) {
  const std::string& name = clock.OperandText();
  std::size_t dot = name.find('.');
  const std::string byte = dot != std::string::npos ? name.substr(0, dot) : clock.PartText1();
  return "  XOR " + byte + ",#" + PinMask(clock.BitNumber());
}

// The data pin made an output (SHIFTOUT) or an input (SHIFTIN), the clock pin an output.
void DirectionSetUp(CompilerState& st, CodeSink& sink, const Operand& data, const Operand& clock, bool input) {
  const char ld = PortLetter(data.OperandAddress());
  const char lc = PortLetter(clock.OperandAddress());
  SelectDirectionShadow(st, sink, data.OperandAddress());
  sink.Line((input ? "  SETB IND." : "  CLRB IND.") + data.OperandBitText());
  if (data.OperandAddress() != clock.OperandAddress()) {
    sink.Line(std::string("  MOV !R") + ld + ",IND");
    if (st.IsBigDevice()) {
      SelectDirectionShadow(st, sink, clock.OperandAddress());
    } else {
      sink.Line(std::string("  MOV FSR,#__TRIS") + lc);
    }
  }
  sink.Line("  CLRB IND." + clock.OperandBitText());
  sink.Line(std::string("  MOV !R") + lc + ",IND");
  RestoreBank(st, sink);
}

// Where the speed stands: with 12 words, or 10 words of which word 9 is ",", it is the last word.
bool HasSpeed(const CompilerState& st) {
  return st.ParamCount == 12 || (st.ParamCount == 10 && WordText(st, 9) == ",");
}

// The clock half period in delay passes: Freq / 5 x 5 microseconds, divided by the speed. A speed
// that is no constant, or below 1, is reported and leaves the half period undivided.
std::int64_t HalfPeriod(CompilerState& st) {
  auto d = static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(st.Freq) / 5.0 * 0.000005));
  if (!HasSpeed(st)) return d;
  const int last = st.ParamCount;
  const Operand& speed = WordOperand(st, last);
  if (!IsKnownConstant(speed)) {
    ReportError(st, Err::kConstantExpected, last);
  } else if (speed.OperandValue() < 1) {
    ReportError(st, Err::kInvalidParameter, last);
  } else {
    d /= speed.OperandValue();
  }
  return d;
}

// The bit count of word 10: 1 to 16, or 0 after its error was reported.
int BitCount(CompilerState& st) {
  const Operand& bits = WordOperand(st, 10);
  if (OperandKind(bits) != kConstant) {
    ReportError(st, Err::kConstantExpected, 10);
    return 0;
  }
  if (!IsValueKnown(bits) || bits.OperandValue() < 1 || bits.OperandValue() > 16) {
    ReportError(st, Err::kInvalidParameter, 10);
    return 0;
  }
  return bits.OperandValue();
}

void Delay(CodeSink& sink, std::int64_t d) {
  sink.Line("  MOV __PARAM4,#" + std::to_string(d + 1));
  sink.Line("  DJNZ __PARAM4,@$");
}

}  // namespace

bool CompileShiftoutStatement(CompilerState& st) {
  if (st.ParamCount != 8 && st.ParamCount != 10 && st.ParamCount != 12) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  const Operand& data = WordOperand(st, 2);
  const Operand& clock = WordOperand(st, 4);
  if (OperandKind(data) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 2);
    return true;
  }
  if (!OnPort(st, data) || !OnPort(st, clock)) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return true;
  }
  if (OperandKind(clock) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 4);
    return true;
  }
  const Operand& mode = WordOperand(st, 6);
  if (!IsKnownConstant(mode) || (mode.OperandValue() != 0 && mode.OperandValue() != 1)) {
    ReportError(st, Err::kConstantExpected, 6);
    return true;
  }
  const bool msbFirst = mode.OperandValue() == 1;
  CodeSink sink = CodeSink::Writing(st);

  int bits = 8;
  if ((st.ParamCount == 10 || st.ParamCount == 12) && WordText(st, 9) == "\\") {
    bits = BitCount(st);
    if (bits != 0) sink.Line("  MOV __PARAM3,#" + WordText(st, 10));
    if (bits == 0) bits = 8;
  } else {
    sink.Line("  MOV __PARAM3,#8");
  }
  const std::string digit = std::to_string((bits - 1) & 7);

  DirectionSetUp(st, sink, data, clock, false);

  const Operand& value = WordOperand(st, 8);
  const std::string& name = value.OperandText();
  // A constant's "-" or "~" goes into the expression the assembler computes.
  const std::string text = WordPrefix(st, 8) + WordText(st, 8);
  switch (OperandKind(value)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + name + (msbFirst ? "_MSB" : "_LSB"));
      sink.Line("  MOV __PARAM2," + name + (msbFirst ? "_LSB" : "_MSB"));
      break;
    case kByteVar:
      if (msbFirst) {
        sink.Line("  CLR __PARAM1");
        sink.Line("  MOV __PARAM2," + name);
      } else {
        sink.Line("  MOV __PARAM1," + name);
        sink.Line("  CLR __PARAM2");
      }
      break;
    case kArray:
      if (!msbFirst) {
        LoadElementWord(st, sink, 8, 1, false, true);
      } else if (value.OperandElementCount() <= 1) {
        sink.Line("  CLR __PARAM1");
        LoadElementByte(st, sink, 8, 2, false, true);
      } else {
        LoadElementByte(st, sink, 8, 2, false, false);
        LineCode(st, sink).NextByte(8);
        sink.Line("  MOV __PARAM1,IND");
        RestoreBank(st, sink);
      }
      break;
    case kConstant: {
      // A constant beyond 16 bits, or one only the assembler knows, has its high byte masked too.
      std::int64_t v = value.OperandValue();
      if (WordPrefix(st, 8) == "-") v = -v;
      if (WordPrefix(st, 8) == "~") v = ~v;
      const std::string high = HighByteText(text, IsValueKnown(value), v);
      const std::string low = "(" + text + " & 255)";
      sink.Line("  MOV __PARAM1,#" + (msbFirst ? high : low));
      sink.Line("  MOV __PARAM2,#" + (msbFirst ? low : high));
      break;
    }
    default:
      ReportError(st, Err::kByteParameterExpected, 8);
      break;
  }

  const std::int64_t d = HalfPeriod(st);
  const std::string toggle = ClockToggle(clock);
  const std::string& dpin = data.OperandText();
  if (!msbFirst) {
    sink.Line("  MOVB " + dpin + ",__PARAM1.0");
  } else {
    sink.Line("  MOVB " + dpin + (bits >= 9 ? ",__PARAM1." : ",__PARAM2.") + digit);
  }
  Delay(sink, d);
  sink.Line(toggle);
  Delay(sink, d);
  sink.Line(toggle);
  sink.Line(msbFirst ? "  RL __PARAM2" : "  RR __PARAM2");
  sink.Line(msbFirst ? "  RL __PARAM1" : "  RR __PARAM1");
  sink.Line("  DJNZ __PARAM3,@$-20");
  return true;
}

bool CompileShiftinStatement(CompilerState& st) {
  if (st.ParamCount != 8 && st.ParamCount != 10 && st.ParamCount != 12) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  const Operand& data = WordOperand(st, 2);
  const Operand& clock = WordOperand(st, 4);
  if (OperandKind(data) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 2);
    return true;
  }
  if (OperandKind(clock) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 4);
    return true;
  }
  const Operand& modeWord = WordOperand(st, 6);
  if (!IsKnownConstant(modeWord) || modeWord.OperandValue() < 0 || modeWord.OperandValue() > 3) {
    ReportError(st, Err::kConstantExpected, 6);
    return true;
  }
  const Operand& var = WordOperand(st, 8);
  const std::uint8_t kind = OperandKind(var);
  if (kind != kWordVar && kind != kByteVar && kind != kArray) {
    ReportError(st, Err::kByteVariableExpected, 8);
    return true;
  }
  if (!OnPort(st, data) || !OnPort(st, clock)) {
    ReportError(st, Err::kBitNotHardwarePin, 4);
    return true;
  }
  const int mode = modeWord.OperandValue();
  CodeSink sink = CodeSink::Writing(st);

  DirectionSetUp(st, sink, data, clock, true);
  const std::int64_t d = HalfPeriod(st);
  sink.Line("  CLR __PARAM1");
  sink.Line("  CLR __PARAM2");

  std::string receive = "__PARAM1.7";
  if (st.ParamCount == 12 || (st.ParamCount == 10 && WordText(st, 9) == "\\")) {
    const int bits = BitCount(st);
    if (bits != 0) {
      sink.Line("  MOV __PARAM3," + std::string("#") + WordText(st, 10));
      receive = bits >= 9 ? "__PARAM2." + std::to_string(bits - 9) : "__PARAM1." + std::to_string(bits - 1);
    }
  } else {
    sink.Line("  MOV __PARAM3,#8");
  }

  const std::string toggle = ClockToggle(clock);
  const std::string& dpin = data.OperandText();
  const bool post = mode >= 2;
  const bool lsb = mode == 1 || mode == 3;
  if (post) {
    sink.Line(toggle);
    Delay(sink, d);
    sink.Line(toggle);
    Delay(sink, d);
  } else {
    Delay(sink, d);
  }
  if (lsb) {
    sink.Line("  CLC");
    sink.Line("  RR __PARAM2");
    sink.Line("  RR __PARAM1");
    sink.Line("  MOVB " + receive + "," + dpin);
  } else {
    sink.Line("  RL __PARAM1");
    sink.Line("  RL __PARAM2");
    sink.Line("  MOVB __PARAM1.0," + dpin);
  }
  if (!post) {
    sink.Line(toggle);
    Delay(sink, d);
    sink.Line(toggle);
  }
  sink.Line(lsb ? "  DJNZ __PARAM3,@$-21" : "  DJNZ __PARAM3,@$-20");

  const std::string& name = var.OperandText();
  switch (kind) {
    case kWordVar:
      sink.Line("  MOV " + name + "_LSB,__PARAM1");
      sink.Line("  MOV " + name + "_MSB,__PARAM2");
      break;
    case kByteVar:
      sink.Line("  MOV " + name + ",__PARAM1");
      break;
    default:
      StoreElement(st, sink, 8, 1, false, false);
      if (var.OperandElementCount() > 1) {
        LineCode(st, sink).NextByte(8);
        sink.Line("  MOV IND,__PARAM2");
      }
      RestoreBank(st, sink);
      break;
  }
  return true;
}

}  // namespace vortel
