// The 1-Wire bus on one pin: a reset with presence detection, read and write slots of a bit and
// of a byte (least significant bit first). The line is open-drain: the pin pulls it low as an
// output with its latch cleared and releases it as an input, so FSR stays on the port's
// direction shadow for the whole statement and each change of the line is a direction write.
// A 1 is written as 5 microseconds low and 65 released, a 0 as 60 low and 10 released; a read
// slot pulls the line low for 5 microseconds and samples it 10 microseconds after the release.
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

namespace vortel {

namespace {

struct Line {
  std::string pin;   // the pin as written: RA.2 or a PIN name
  std::string bit;   // its bit digit
  char port = 'A';   // its port letter
  std::int32_t address = 0;
};

// The word count, then the pin: on a port (error 19) and a bit there (error 13).
bool CheckPin(CompilerState& st, bool countOk, Line& line) {
  if (!countOk) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const Operand& pin = WordOperand(st, 2);
  if (!IsPortAddress(st, pin.OperandAddress())) {
    ReportError(st, Err::kBitNotHardwarePin, 2);
    return false;
  }
  if (OperandKind(pin) != kBitVar) {
    ReportError(st, Err::kBitVariableExpected, 2);
    return false;
  }
  line.pin = pin.OperandText();
  line.bit = pin.OperandBitText().substr(0, 1);
  line.port = PortLetter(pin.OperandAddress());
  line.address = pin.OperandAddress();
  return true;
}

int Select(CompilerState& st, CodeSink& sink, const Line& line) {
  return SelectDirectionShadowModeFirst(st, sink, line.address);
}

int PullLow(CodeSink& sink, const Line& line) {
  int words = sink.Line("  CLRB IND." + line.bit);
  words += sink.Line(std::string("  MOV !R") + line.port + ",IND");
  return words + sink.Line("  CLRB " + line.pin);
}

int Release(CodeSink& sink, const Line& line) {
  int words = sink.Line("  SETB IND." + line.bit);
  return words + sink.Line(std::string("  MOV !R") + line.port + ",IND");
}

int D(CompilerState& st, CodeSink& sink, double us) { return EmitDelay(st, sink, 0, us); }

int DelayWords(CompilerState& st, double us) {
  CodeSink counting = CodeSink::Counting();
  return D(st, counting, us);
}

// The write slot of one bit: a 1 when `source` (a bit) is set, else a 0. The two paths are
// sized before they are written so that the jumps over them land on their ends.
void WriteSlot(CompilerState& st, CodeSink& sink, const Line& line, const std::string& source) {
  const int a = DelayWords(st, 5) + DelayWords(st, 65);
  const int c = DelayWords(st, 60) + DelayWords(st, 10);
  PullLow(sink, line);
  sink.Line("  JNB " + source + ",@$+" + std::to_string(a + 8));
  D(st, sink, 5);
  Release(sink, line);
  D(st, sink, 65);
  sink.Line("  JMP @$+" + std::to_string(c + 5));
  D(st, sink, 60);
  Release(sink, line);
  D(st, sink, 10);
}

// __PARAM1 into the variable of word 4 (a word variable's high byte cleared).
void StoreByte(CompilerState& st, CodeSink& sink, bool restoreBefore, bool restoreAfter) {
  const Operand& var = WordOperand(st, 4);
  switch (OperandKind(var)) {
    case kWordVar:
      sink.Line("  MOV " + var.OperandText() + "_LSB,__PARAM1");
      sink.Line("  CLR " + var.OperandText() + "_MSB");
      break;
    case kByteVar:
      sink.Line("  MOV " + var.OperandText() + ",__PARAM1");
      break;
    default:
      StoreElement(st, sink, 4, 1, restoreBefore, restoreAfter);
      break;
  }
}

bool IsByteDestination(std::uint8_t kind) { return kind == kWordVar || kind == kByteVar || kind == kArray; }

// A constant of word 4 as the byte it sends: as written when it is one (0 to 255, a "-" or "~"
// applied by the assembler); otherwise its low byte, which is what a word sends too, since a
// literal beyond a byte does not assemble.
int LoadByteConstant(CompilerState& st, CodeSink& sink) {
  const Operand& c = WordOperand(st, 4);
  if (IsValueKnown(c) && c.OperandValue() >= 0 && c.OperandValue() <= 255) return LoadConstantParam(st, sink, 4, 1);
  return LoadConstantLowByteParam(st, sink, 4, 1);
}

}  // namespace

bool CompileOwResetStatement(CompilerState& st) {
  Line line;
  if (!CheckPin(st, st.ParamCount == 2 || st.ParamCount == 4, line)) return true;
  const bool sample = st.ParamCount == 4;
  const Operand& var = WordOperand(st, 4);
  if (sample && !IsByteDestination(OperandKind(var))) {
    ReportError(st, Err::kByteVariableExpected, 4);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  Select(st, sink, line);
  if (sample) sink.Line("  CLR __PARAM1");
  PullLow(sink, line);
  D(st, sink, 500);
  Release(sink, line);
  if (!sample) {
    D(st, sink, 485);
    RestoreBank(st, sink);
    return true;
  }
  const std::string sampleLine = std::string("  SNB R") + line.port + "." + line.bit;
  D(st, sink, 5);
  sink.Line(sampleLine);
  sink.Line("  SETB __PARAM1.1");
  D(st, sink, 70);
  sink.Line(sampleLine);
  sink.Line("  SETB __PARAM1.0");
  D(st, sink, 410);
  // FSR still points at the direction shadow: a variable is written in its own bank only after
  // the bank is restored.
  if (OperandKind(var) != kArray) RestoreBank(st, sink);
  StoreByte(st, sink, true, false);
  RestoreBank(st, sink);
  return true;
}

bool CompileOwRdBitStatement(CompilerState& st) {
  Line line;
  if (!CheckPin(st, st.ParamCount == 4, line)) return true;
  const Operand& bit = WordOperand(st, 4);
  if (OperandKind(bit) != kBitVar && OperandKind(bit) != kArrayBit) {
    ReportError(st, Err::kBitVariableExpected, 4);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  Select(st, sink, line);
  PullLow(sink, line);
  D(st, sink, 5);
  Release(sink, line);
  D(st, sink, 10);
  RestoreBank(st, sink);
  if (OperandKind(bit) == kBitVar) {
    sink.Line("  MOVB " + bit.OperandText() + "," + line.pin);
  } else {
    StoreElement(st, sink, 4, 0, false, false);
    sink.Line("  MOVB IND." + bit.OperandBitText() + "," + line.pin);
    RestoreBank(st, sink);
  }
  D(st, sink, 55);
  return true;
}

bool CompileOwRdByteStatement(CompilerState& st) {
  Line line;
  if (!CheckPin(st, st.ParamCount == 4, line)) return true;
  if (!IsByteDestination(OperandKind(WordOperand(st, 4)))) {
    ReportError(st, Err::kBitVariableExpected, 4);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  Select(st, sink, line);
  sink.Line("  MOV __PARAM2,#8");
  const int s1 = DelayWords(st, 5);
  const int s2 = DelayWords(st, 10);
  const int s3 = DelayWords(st, 55);
  sink.Line("  RR __PARAM1");
  PullLow(sink, line);
  D(st, sink, 5);
  Release(sink, line);
  D(st, sink, 10);
  sink.Line("  MOVB __PARAM1.7," + line.pin);
  D(st, sink, 55);
  sink.Line("  DJNZ __PARAM2,@$-" + std::to_string(s1 + s2 + s3 + 12));
  RestoreBank(st, sink);
  StoreByte(st, sink, false, true);
  return true;
}

bool CompileOwWrByteStatement(CompilerState& st) {
  Line line;
  if (!CheckPin(st, st.ParamCount == 4, line)) return true;
  const Operand& value = WordOperand(st, 4);
  CodeSink sink = CodeSink::Writing(st);
  switch (OperandKind(value)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + value.OperandText() + "_LSB");
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM1," + value.OperandText());
      break;
    case kArray:
      LoadElementByte(st, sink, 4, 1, false, false);
      break;
    case kConstant:
      LoadByteConstant(st, sink);
      break;
    default:
      ReportError(st, Err::kBitVariableExpected, 4);
      return true;
  }
  Select(st, sink, line);
  sink.Line("  MOV __PARAM2,#8");
  const int a = DelayWords(st, 5) + DelayWords(st, 65);
  const int c = DelayWords(st, 60) + DelayWords(st, 10);
  WriteSlot(st, sink, line, "__PARAM1.0");
  sink.Line("  RR __PARAM1");
  sink.Line("  DJNZ __PARAM2,@$-" + std::to_string(a + c + 16));
  RestoreBank(st, sink);
  return true;
}

bool CompileOwWrBitStatement(CompilerState& st) {
  Line line;
  if (!CheckPin(st, st.ParamCount == 4, line)) return true;
  const Operand& bit = WordOperand(st, 4);
  const std::uint8_t kind = OperandKind(bit);
  if (kind != kBitVar && kind != kArrayBit && kind != kConstant) {
    ReportError(st, Err::kBitVariableExpected, 4);
    return true;
  }
  CodeSink sink = CodeSink::Writing(st);
  if (kind == kConstant && IsAssemblerExpression(bit)) {
    // Only the assembler knows whether the value is 0: its 16 bits are tested at run time and
    // the bit that the test gives (1 for any value but 0) chooses the slot, as for a variable.
    const std::string& t = bit.OperandText();
    sink.Line("  MOV W,#(" + t + ") & $FF");
    sink.Line("  OR W,#(" + t + ") >> 8 & $FF");
    sink.Line("  MOVB __PARAM1.0,/Z");
    Select(st, sink, line);
    WriteSlot(st, sink, line, "__PARAM1.0");
    RestoreBank(st, sink);
    return true;
  }
  if (kind == kConstant) {
    Select(st, sink, line);
    PullLow(sink, line);
    if (bit.OperandValue() != 0) {
      D(st, sink, 5);
      Release(sink, line);
      D(st, sink, 65);
    } else {
      D(st, sink, 60);
      Release(sink, line);
      D(st, sink, 10);
    }
    RestoreBank(st, sink);
    return true;
  }
  // The bit's value is taken before FSR moves to the shadow: a global bit by its name; a banked
  // bit variable copied in its own bank; a bit of an element or of a local byte through FSR,
  // whatever its address (a local's is a stack offset, not a register).
  std::string source = bit.OperandText();
  if (kind == kArrayBit) {
    LoadElementByte(st, sink, 4, 0, false, false);
    sink.Line("  MOVB __PARAM1.0,IND." + bit.OperandBitText());
    source = "__PARAM1.0";
  } else if (bit.OperandAddress() >= 16) {
    sink.Line("  MOVB __PARAM1.0," + bit.OperandText());
    source = "__PARAM1.0";
  }
  Select(st, sink, line);
  WriteSlot(st, sink, line, source);
  RestoreBank(st, sink);
  return true;
}

}  // namespace vortel
