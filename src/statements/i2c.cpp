// The I2C master on two pins of one port: SDA is the pin the statement names, SCL the next bit
// of the same port. Both lines are open-drain: a line is released by making its pin an input
// and pulled low by making it an output with its latch cleared, so FSR stays on the port's
// direction shadow while the lines change. Every clock rise waits until SCL reads high, which
// lets a slave stretch the clock. Each bus delay is 5 microseconds divided by the speed factor
// that I2CSPEED sets.
#include <charconv>
#include <cstdint>
#include <string>
#include <system_error>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

struct Bus {
  std::string pin;  // SDA as written: RB.0 or a PIN name
  std::string sda;  // SDA's bit digit
  std::string scl;  // the next digit: SCL's
  std::string port; // "RB"
  std::string letter;
  std::int32_t address = 0;
};

// The pin of word 2: on a port (error 19), a bit there (error 13), and one with a bit above it
// for SCL (error 8): bits 0 to 2 of RA, whose chip has four, and 0 to 6 of the other ports; the
// SX52's RA has eight.
bool CheckPin(CompilerState& st, Bus& bus) {
  const Operand& pin = WordOperand(st, 2);
  const std::int32_t address = pin.OperandAddress();
  if (!IsPortAddress(st, address)) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return false;
  }
  if (OperandKind(pin) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 2);
    return false;
  }
  const std::int32_t bit = pin.BitNumber();
  const std::int32_t highest = (st.Symbols.Device != DeviceKind::kSX52 && address == 5) ? 2 : 6;
  if (bit < 0 || bit > highest) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  bus.pin = pin.OperandText();
  bus.sda = pin.OperandBitText().substr(0, 1);
  bus.scl = std::string(1, static_cast<char>(bus.sda[0] + 1));
  bus.letter = std::string(1, PortLetter(address));
  bus.port = "R" + bus.letter;
  bus.address = address;
  return true;
}

std::string ShadowName(const CompilerState& st, const Bus& bus) {
  return st.IsBigDevice() ? std::string("__TRIS") : "__TRIS" + bus.letter;
}

// The lines of the bus, each returning its program words.
class BusCode {
 public:
  BusCode(CompilerState& st, CodeSink& sink, const Bus& bus) : st_(st), sink_(sink), bus_(bus) {}

  int Select() { return SelectDirectionShadow(st_, sink_, bus_.address); }
  int Release(const std::string& bit) {
    int words = sink_.Line("  SETB IND." + bit);
    return words + sink_.Line("  MOV !" + bus_.port + ",IND");
  }
  int Drive(const std::string& bit) {
    int words = sink_.Line("  CLRB IND." + bit);
    return words + sink_.Line("  MOV !" + bus_.port + ",IND");
  }
  int WaitSclHigh() { return sink_.Line("  JNB " + bus_.port + "." + bus_.scl + ",@$"); }
  int ClockLow() { return Drive(bus_.scl) + sink_.Line("  CLRB " + bus_.port + "." + bus_.scl); }
  int SdaLow() { return Drive(bus_.sda) + sink_.Line("  CLRB " + bus_.pin); }
  int Delay() { return EmitDelay(st_, sink_, 0, 5.0 / st_.I2CSpeed); }
  int Restore() { return RestoreBank(st_, sink_); }
  int Line(const std::string& text) { return sink_.Line(text); }

 private:
  CompilerState& st_;
  CodeSink& sink_;
  const Bus& bus_;
};

int DelayWords(CompilerState& st) {
  CodeSink counting = CodeSink::Counting();
  return EmitDelay(st, counting, 0, 5.0 / st.I2CSpeed);
}

// A constant of word 4 as the byte it sends: as written when it is one (0 to 255, a "-" or "~"
// applied by the assembler); otherwise its low byte, which is what a word sends too, since a
// literal beyond a byte does not assemble.
int LoadByteConstant(CompilerState& st, CodeSink& sink) {
  const Operand& c = WordOperand(st, 4);
  if (IsValueKnown(c) && c.OperandValue() >= 0 && c.OperandValue() <= 255) return LoadConstantParam(st, sink, 4, 1);
  return LoadConstantLowByteParam(st, sink, 4, 1);
}

}  // namespace

bool CompileI2cStartStatement(CompilerState& st) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  Bus bus;
  if (!CheckPin(st, bus)) return true;
  CodeSink sink = CodeSink::Writing(st);
  BusCode c(st, sink, bus);
  c.Select();
  c.Release(bus.scl);
  c.WaitSclHigh();
  c.Delay();
  c.Release(bus.sda);
  c.Delay();
  c.SdaLow();
  c.Delay();
  c.Restore();
  return true;
}

bool CompileI2cStopStatement(CompilerState& st) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  Bus bus;
  if (!CheckPin(st, bus)) return true;
  CodeSink sink = CodeSink::Writing(st);
  BusCode c(st, sink, bus);
  if (st.IsBigDevice()) {
    c.Select();
  } else {
    SelectDirectionShadowModeFirst(st, sink, bus.address);
  }
  c.Delay();
  c.SdaLow();
  c.Delay();
  c.Release(bus.scl);
  c.WaitSclHigh();
  c.Delay();
  c.Release(bus.sda);
  c.Delay();
  c.Restore();
  return true;
}

bool CompileI2cSendStatement(CompilerState& st) {
  if (st.ParamCount != 4 && st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  Bus bus;
  if (!CheckPin(st, bus)) return true;
  const Operand& value = WordOperand(st, 4);
  const std::uint8_t kind = OperandKind(value);
  if (kind != kWordVar && kind != kByteVar && kind != kArray && kind != kConstant) {
    ReportError(st, Err::kByteParameterExpected, 4);
    return true;
  }
  const bool withAck = st.ParamCount == 6;
  const Operand& ack = WordOperand(st, 6);
  if (withAck && OperandKind(ack) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 6);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  BusCode c(st, sink, bus);
  switch (kind) {
    case kWordVar:
      c.Line("  MOV __PARAM1," + value.OperandText() + "_LSB");
      break;
    case kByteVar:
      c.Line("  MOV __PARAM1," + value.OperandText());
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, false);
      break;
    default:
      LoadByteConstant(st, sink);
      break;
  }
  c.Select();
  c.Line("  MOV __PARAM2,#9");
  // Nine passes: eight data bits, most significant first, then a released SDA (the carry
  // rotated in) for the slave's acknowledge.
  const int n = DelayWords(st);
  c.ClockLow();
  c.Delay();
  c.Line("  MOVB IND." + bus.sda + ",__PARAM1.7");
  c.Line("  MOV !" + bus.port + ",IND");
  c.Line("  CLRB " + bus.pin);
  c.Delay();
  c.Release(bus.scl);
  c.WaitSclHigh();
  c.Line("  STC");
  c.Line("  RL __PARAM1");
  c.Delay();
  c.Line("  DJNZ __PARAM2,@$-" + std::to_string(3 * n + 19));
  if (withAck) {
    // SCL is still high: the slave's acknowledge stands on SDA.
    const std::string read = "  MOVB " + ack.OperandText() + "," + bus.pin;
    if (ack.OperandAddress() < 16) {
      c.Line(read);
    } else {
      c.Restore();
      c.Line(read);
      c.Line("  MOV FSR,#" + ShadowName(st, bus));
    }
  }
  c.ClockLow();
  c.Delay();
  c.Restore();
  return true;
}

bool CompileI2cRecvStatement(CompilerState& st) {
  if (st.ParamCount != 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return true;
  }
  Bus bus;
  if (!CheckPin(st, bus)) return true;
  const Operand& var = WordOperand(st, 4);
  const std::uint8_t kind = OperandKind(var);
  if (kind != kWordVar && kind != kByteVar && kind != kArray) {
    ReportError(st, Err::kByteVariableExpected, 4);
    return true;
  }
  const Operand& ack = WordOperand(st, 6);
  const bool ackConstant = OperandKind(ack) == kConstant && IsValueKnown(ack) &&
                           (ack.OperandValue() == 0 || ack.OperandValue() == 1);
  if (OperandKind(ack) != kBitVar && !ackConstant) {
    ReportError(st, Err::kBitVariableExpected, 6);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  BusCode c(st, sink, bus);
  c.Select();
  c.Line("  MOV __PARAM2,#8");
  const int n = DelayWords(st);
  c.ClockLow();
  c.Delay();
  c.Release(bus.scl);
  c.WaitSclHigh();
  c.Delay();
  c.Line("  RL __PARAM1");
  c.Line("  MOVB __PARAM1.0," + bus.port + "." + bus.sda);
  c.Line("  DJNZ __PARAM2,@$-" + std::to_string(2 * n + 15));
  c.ClockLow();
  c.Delay();
  // The ninth bit: SDA driven low acknowledges the byte, released it asks for no more.
  if (ackConstant) {
    if (ack.OperandValue() == 0) {
      c.SdaLow();
    } else {
      c.Release(bus.sda);
    }
  } else if (ack.OperandAddress() < 16) {
    c.Line("  MOVB IND." + bus.sda + "," + ack.OperandText());
    c.Line("  MOV !" + bus.port + ",IND");
    c.Line("  CLRB " + bus.pin);
  } else {
    c.Line("  MOV __PARAM2,IND");
    c.Restore();
    c.Line("  MOVB __PARAM2." + bus.sda + "," + ack.OperandText());
    c.Line("  MOV FSR,#" + ShadowName(st, bus));
    c.Line("  MOV IND,__PARAM2");
    c.Line("  MOV !" + bus.port + ",IND");
    c.Line("  CLRB " + bus.pin);
  }
  c.Delay();
  c.Release(bus.scl);
  c.WaitSclHigh();
  c.Delay();
  c.ClockLow();
  c.Delay();
  c.Release(bus.sda);
  c.Delay();
  c.Restore();
  switch (kind) {
    case kWordVar:
      c.Line("  MOV " + var.OperandText() + "_LSB,__PARAM1");
      c.Line("  CLR " + var.OperandText() + "_MSB");
      break;
    case kByteVar:
      c.Line("  MOV " + var.OperandText() + ",__PARAM1");
      break;
    default:
      StoreElement(st, sink, 4, 1, false, true);
      break;
  }
  return true;
}

bool CompileI2cSpeedStatement(CompilerState& st) {
  std::string text = WordText(st, 2);
  if (WordText(st, 3) == ".") text += "." + WordText(st, 4);
  double factor = 0.0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, factor, std::chars_format::fixed);
  if (text.empty() || text[0] < '0' || text[0] > '9' || ec != std::errc() || end != last) {
    ReportError(st, Err::kInvalidParameter, 2);
    return true;
  }
  EmitLine(st, " ");
  st.I2CSpeed = factor < 0.01 ? 0.01 : factor;
  return true;
}

}  // namespace vortel
