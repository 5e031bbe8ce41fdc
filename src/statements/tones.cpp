// FREQOUT and SOUND: a square wave on one output pin, toggled in timed loops.
//
// FREQOUT plays a frequency given in hertz for a number of milliseconds: its half period is
// computed when the line is compiled, and each millisecond loads the half periods that fit in
// it, carrying the fraction over in __PARAM3.
//
// SOUND plays a note (its number read at run time, bit 7 forced on, counted up to 256 in steps
// of about 40 microseconds) for a duration in units of 256 steps: __PARAM2 adds the note once
// per half period, and the duration counts down only on the half periods that do not carry.
//
// A duration of 0 plays nothing (a DJNZ loop would run it 256 times).
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/two_level_count.hpp"
#include "core/words.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

// The byte that holds the pin: the name before its "." or, for a name of its own, its byte.
std::string PinByte(const Operand& pin) {
  const std::string& name = pin.OperandText();
  std::size_t dot = name.find('.');
  return dot != std::string::npos ? name.substr(0, dot) : pin.PartText1();
}

// Word 2 is a pin on a port: errors 13 and 19 otherwise (nothing is emitted then).
bool CheckPin(CompilerState& st, LineCode& c) {
  if (c.Kind(2) != kBitVar) {
    c.Error(Err::kBitVariableExpected, 2);
    return false;
  }
  if (!IsPortAddress(st, c.Address(2))) {
    c.Error(Err::kBitNotHardwarePin, 2);
    return false;
  }
  return true;
}

// A byte operand (word i) into __PARAMn: a word variable's low byte, a byte variable, an
// element (the bank restored after), a constant. Returns false for another kind.
bool LoadByteOperand(CompilerState& st, CodeSink& sink, LineCode& c, int i, int n) {
  const std::string reg = "__PARAM" + IntText(n);
  switch (c.Kind(i)) {
    case kWordVar: sink.Line("  MOV " + reg + "," + c.Text(i) + "_LSB"); return true;
    case kByteVar: sink.Line("  MOV " + reg + "," + c.Text(i)); return true;
    case kArray: LoadElementByte(st, sink, i, n, false, true); return true;
    case kConstant: sink.Line("  MOV " + reg + ",#" + c.Text(i)); return true;
    default: return false;
  }
}

// Whether the duration is a constant of 1 to 255, which needs no test for 0.
bool IsCountConstant(LineCode& c, int i) {
  return c.Kind(i) == kConstant && IsValueKnown(*c.Op(i)) && c.Op(i)->OperandValue() >= 1 &&
         c.Op(i)->OperandValue() <= 255;
}

// The test that skips a loop of `loopWords` when __PARAM1 is 0.
void SkipWhenZero(CodeSink& sink, int loopWords) {
  sink.Line("  TEST __PARAM1");
  sink.Line("  JZ @$+" + IntText(loopWords + 3));
}

// --- FREQOUT -------------------------------------------------------------------------------------

struct HalfPeriod {
  std::int64_t passes = 0;  // u: 5-cycle passes of the delay loop
  std::int64_t rest = 0;    // single cycles, as NOP lines
  std::int64_t perMs = 0;   // whole half periods per millisecond
  std::int64_t fraction = 0;  // the rest of a half period per millisecond, in 1/256
};

void FreqoutLoop(CodeSink& sink, const Operand& pin, const HalfPeriod& h) {
  const TwoLevelCount passes = SplitTwoLevelCount(h.passes);
  const std::string rem = IntText(h.rest);
  sink.Line("  MOV __PARAM2,#" + IntText(h.perMs));
  sink.Line("  ADD __PARAM3,#" + IntText(h.fraction));
  sink.Line("  ADDB __PARAM2,C");
  sink.Line("  TEST __PARAM2");
  sink.Line("  JZ @$+" + IntText(h.rest + 18));
  sink.Line("  XOR " + PinByte(pin) + ",#" + PinMask(pin.BitNumber()));
  sink.Line("  MOV __PARAM4,#" + IntText(passes.outer));
  sink.Line("  MOV FSR,#" + IntText(h.passes % 256));
  sink.Line("  DJNZ FSR,@$");
  sink.Line("  DJNZ __PARAM4,@$-3");
  for (std::int64_t k = 0; k < h.rest; ++k) sink.Line("  NOP");
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(h.rest + 16));
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(h.rest + 25));
}

}  // namespace

bool CompileFreqoutStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() != 6) {
    c.Error(Err::kInvalidParameterCount, 0);
    return true;
  }
  if (!CheckPin(st, c)) return true;
  if (c.Kind(6) != kConstant) {
    c.Error(Err::kConstantExpected, 6);
    return true;
  }
  const std::int64_t f = IsValueKnown(*c.Op(6)) ? c.Op(6)->OperandValue() : 0;
  if (f < 1) {
    c.Error(Err::kInvalidParameter, 6);
    return true;
  }
  const std::int64_t h = static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(st.Freq) / (f * 2.0))) - 16;
  HalfPeriod half;
  half.passes = h / 5;
  half.rest = h - 5 * half.passes;
  half.perMs = f / 500;
  half.fraction = ((f % 500) * 256) / 500;
  if (half.passes < 1 || half.passes >= 65536 || half.perMs >= 256) {
    c.Error(Err::kInvalidParameter, 6);
    return true;
  }
  const Operand& pin = *c.Op(2);
  PinDirectionPrologue(st, sink, pin, false);
  sink.Line("  CLR __PARAM3");
  if (c.Kind(4) == kConstant && !IsCountConstant(c, 4) && IsValueKnown(*c.Op(4))) {
    c.Error(Err::kInvalidParameter, 4);
  } else if (!LoadByteOperand(st, sink, c, 4, 1)) {
    c.Error(Err::kByteParameterExpected, 4);
  }
  if (!IsCountConstant(c, 4)) {
    CodeSink counting = CodeSink::Counting();
    FreqoutLoop(counting, pin, half);
    SkipWhenZero(sink, counting.Words());
  }
  FreqoutLoop(sink, pin, half);
  sink.Line("  CLRB " + pin.OperandText());
  RestoreBank(st, sink);
  return true;
}

// --- SOUND ---------------------------------------------------------------------------------------

namespace {

// The note into W at the top of each half period, with Z set when it is 0: the loads of a
// variable set Z; a constant is tested with OR. Returns the words.
int NoteIntoW(CompilerState& st, CodeSink& sink, LineCode& c) {
  switch (c.Kind(4)) {
    case kWordVar: return sink.Line("  MOV W," + c.Text(4) + "_LSB");
    case kByteVar: return sink.Line("  MOV W," + c.Text(4));
    case kArray: {
      int words = LoadElementByte(st, sink, 4, 0, false, false);
      return words + sink.Line("  MOV W,IND");
    }
    case kConstant: {
      int words = sink.Line("  MOV W,#" + c.Text(4));
      return words + sink.Line("  OR W,#0");
    }
    default: return 0;
  }
}

// The half-period loop from the note's load to the DJNZ of the duration.
void SoundLoop(CompilerState& st, CodeSink& sink, LineCode& c, bool noteOk, std::int64_t step) {
  const Operand& pin = *c.Op(2);
  const TwoLevelCount passes = SplitTwoLevelCount(step);
  int s = 0;
  if (noteOk) {
    s += NoteIntoW(st, sink, c);
    sink.Line("  SZ");
    sink.Line("  MOV W,#" + PinMask(pin.BitNumber()));
    sink.Line("  XOR " + PinByte(pin) + ",W");
  }
  sink.Line("  MOV FSR,#" + IntText(passes.outer));
  sink.Line("  MOV __PARAM4,#" + CountLiteral(passes.inner));
  sink.Line("  DJNZ __PARAM4,@$");
  sink.Line("  DJNZ FSR,@$-3");
  sink.Line("  IJNZ __PARAM3,@$-10");
  const int r = RestoreBank(st, sink);
  if (noteOk) {
    const int before = sink.Words();
    LoadByteOperand(st, sink, c, 4, 3);
    s += sink.Words() - before;
    sink.Line("  SETB __PARAM3.7");
  }
  sink.Line("  ADD __PARAM2,__PARAM3");
  // Without the note's lines the loop has 4 words fewer (SZ, MOV, XOR and SETB).
  const int back = noteOk ? r + s + 19 : r + 15;
  sink.Line("  JC @$-" + IntText(back));
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(back + 3));
}

}  // namespace

bool CompileSoundStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() != 6) {
    c.Error(Err::kInvalidParameterCount, 0);
    return true;
  }
  if (!CheckPin(st, c)) return true;
  const Operand& pin = *c.Op(2);
  PinDirectionPrologue(st, sink, pin, false);
  if (!LoadByteOperand(st, sink, c, 6, 1)) c.Error(Err::kByteParameterExpected, 6);
  // A step of about 40 microseconds: k passes of the 5-cycle delay loop.
  std::int64_t step = st.Freq / 125000;
  if (step < 1) step = 1;
  const bool noteOk = c.Kind(4) == kWordVar || c.Kind(4) == kByteVar || c.Kind(4) == kArray || c.Kind(4) == kConstant;
  if (!IsCountConstant(c, 6)) {
    CodeSink counting = CodeSink::Counting();
    counting.Line("  MOV __PARAM2,#126");
    if (noteOk) {
      LoadByteOperand(st, counting, c, 4, 3);
      counting.Line("  SETB __PARAM3.7");
    }
    SoundLoop(st, counting, c, noteOk, step);
    SkipWhenZero(sink, counting.Words());
  }
  sink.Line("  MOV __PARAM2,#126");
  if (noteOk) {
    LoadByteOperand(st, sink, c, 4, 3);
    sink.Line("  SETB __PARAM3.7");
  } else {
    c.Error(Err::kByteParameterExpected, 4);
  }
  SoundLoop(st, sink, c, noteOk, step);
  sink.Line("  CLRB " + pin.OperandText());
  return true;
}

}  // namespace vortel
