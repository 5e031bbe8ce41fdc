// PULSIN, PULSOUT, PWM and COUNT: pulses measured and made on a pin, a duty-cycle bit stream,
// and the transitions counted in a time. Every count of passes is worked out from the clock
// when the line is compiled, so that each pass of a loop lasts one unit (PULSIN, PULSOUT), a
// number of passes one millisecond (PWM, COUNT).
//
// A count split into a low part and rounds of 256 runs the low part first (all 256 when it is
// 0), then one round of 256 for each unit of the high part: so the high part is counted one
// more only when the low part is not 0, and a count of 0 runs nothing.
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
#include "core/constant_bytes.hpp"
#include "statements/line_code.hpp"
#include "statements/unit_delay.hpp"

namespace vortel {

namespace {

// Word 2 must be a pin: a bit variable on a port. A word whose address is no port is error 19;
// one on a port that is no bit (a whole port, a number) is error 13.
bool CheckPin(LineCode& lc) {
  if (!IsPortAddress(lc.st(), lc.Address(2))) {
    lc.Error(Err::kBitNotHardwarePin, 2);
    return false;
  }
  if (lc.Kind(2) != kBitVar) {
    lc.Error(Err::kBitVariableExpected, 2);
    return false;
  }
  return true;
}

// A resolution word: a constant taken modulo 65536; error 4 and 1 for anything else (also for
// a constant only the assembler computes: the delays are worked out from it here).
std::int64_t Resolution(LineCode& lc, int i) {
  if (lc.Count() < i) return 1;
  if (lc.Kind(i) != kConstant || IsAssemblerExpression(*lc.Op(i))) {
    lc.Error(Err::kConstantExpected, i);
    return 1;
  }
  std::int64_t r = lc.Op(i)->OperandValue() % 65536;
  return r < 0 ? r + 65536 : r;
}

double UnitUs(std::int64_t r, double unit) { return static_cast<double>(r) * unit; }

// The byte that holds the pin, as TOGGLE inverts it: the name before its ".", or the byte a
// name of its own was declared on.
std::string PinByte(const Operand& pin) {
  const std::string& name = pin.OperandText();
  std::size_t dot = name.find('.');
  return dot != std::string::npos ? name.substr(0, dot) : pin.PartText1();
}

// --- PULSIN -------------------------------------------------------------------------------------

// The 8-bit form: each phase is 256 passes at most of the unit and a test, 8 cycles besides
// the delay (a test that does not jump, 3; the DJNZ or IJNZ back, 5).
void PulsinByte(LineCode& lc, const std::string& pin, bool high, double us) {
  CompilerState& st = lc.st();
  CodeSink& sink = lc.sink();
  const int n = Counted(st, EmitDelay, 8, us);
  const std::string t1 = high ? "  JNB " : "  JB ";
  const std::string t0 = high ? "  JB " : "  JNB ";
  lc.Line("  CLR __PARAM1");
  EmitDelay(st, sink, 8, us);
  lc.Line(t1 + pin + ",@$+8");
  lc.Line("  DJNZ __PARAM1,@$-" + IntText(n + 3));
  lc.Line("  JMP @$+" + IntText(2 * n + 19));
  lc.Line("  CLR __PARAM1");
  EmitDelay(st, sink, 8, us);
  lc.Line(t0 + pin + ",@$+8");
  lc.Line("  DJNZ __PARAM1,@$-" + IntText(n + 3));
  lc.Line("  JMP @$+" + IntText(n + 10));
  lc.Line("  MOV __PARAM1,#1");
  EmitDelay(st, sink, 8, us);
  lc.Line(t1 + pin + ",@$+6");
  lc.Line("  IJNZ __PARAM1,@$-" + IntText(n + 3));
  if (lc.Kind(6) == kByteVar) {
    lc.Line("  MOV " + lc.Text(6) + ",__PARAM1");
  } else {
    lc.StoreRestore(6, 1);
  }
}

// The 16-bit form. A waiting pass (phases 1 and 2: the count down, its zero test, the pin
// test that jumps back) spends 14 cycles besides its delay, a counting pass (phase 3: the
// count up) 13, so the two delays differ by a cycle and each pass lasts one unit.
constexpr std::int32_t kWaitPassCycles = 14;
constexpr std::int32_t kCountingPassCycles = 13;

void PulsinWord(LineCode& lc, const std::string& pin, bool high, double us) {
  CompilerState& st = lc.st();
  CodeSink& sink = lc.sink();
  const bool variable = lc.Kind(6) == kWordVar;
  const std::string lo = variable ? lc.Text(6) + "_LSB" : "__PARAM1";
  const std::string hi = variable ? lc.Text(6) + "_MSB" : "__PARAM2";
  const int nw = UnitDelayKeepingCountWords(st, kWaitPassCycles, us);
  const int nc = UnitDelayKeepingCountWords(st, kCountingPassCycles, us);
  const std::string b1 = high ? "  JB " : "  JNB ";
  const std::string b0 = high ? "  JNB " : "  JB ";
  // The phases' words: the waiting ones 14 and their delay, the counting one 14 and its delay.
  const int waitWords = nw + 14;
  const int countWords = nc + 14;
  auto wait = [&](const std::string& test, int toStore) {
    lc.Line("  CLR " + lo);
    lc.Line("  CLR " + hi);
    UnitDelayKeepingCount(st, sink, kWaitPassCycles, us);
    lc.Line("  SUB " + lo + ",#1");
    lc.Line("  SUBB " + hi + ",/C");
    lc.Line("  MOV W," + lo);
    lc.Line("  OR W," + hi);
    lc.Line("  JZ @$+" + IntText(toStore));
    lc.Line(test + pin + ",@$-" + IntText(nw + 9));
  };
  wait(b1, 6 + waitWords + countWords);
  wait(b0, 6 + countWords);
  lc.Line("  MOV " + lo + ",#1");
  lc.Line("  CLR " + hi);
  UnitDelayKeepingCount(st, sink, kCountingPassCycles, us);
  lc.Line("  INC " + lo);
  lc.Line("  ADDB " + hi + ",Z");
  lc.Line("  MOV W," + lo);
  lc.Line("  OR W," + hi);
  lc.Line("  JZ @$+6");
  lc.Line(b1 + pin + ",@$-" + IntText(nc + 8));
  if (!variable) {
    lc.StoreOnly(6, 1);
    lc.NextByte(6);
    lc.Line("  MOV IND,__PARAM2");
    lc.Restore();
  }
}

}  // namespace

bool CompilePulsinStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 6 && lc.Count() != 8) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::int64_t r = lc.Count() == 8 ? Resolution(lc, 8) : 1;
  std::int32_t state = lc.Op(4)->OperandValue() % 65536;
  if (lc.Kind(4) != kConstant || (state != 0 && state != 1)) {
    lc.Error(Err::kBitConstantExpected, 4);
    return false;
  }
  if (!CheckPin(lc)) return false;
  const std::uint8_t kind = lc.Kind(6);
  const bool byteForm = kind == kByteVar || (kind == kArray && lc.Elements(6) == 1);
  const bool wordForm = kind == kWordVar || (kind == kArray && lc.Elements(6) > 1);
  if (!byteForm && !wordForm) {
    lc.Error(Err::kInvalidParameter, 6);
    return false;
  }
  const Operand& pin = *lc.Op(2);
  PinDirectionPrologue(st, sink, pin, true);
  if (byteForm) {
    PulsinByte(lc, pin.OperandText(), state == 1, UnitUs(r, 10.0));
  } else {
    PulsinWord(lc, pin.OperandText(), state == 1, UnitUs(r, 10.0));
  }
  return true;
}

// --- PULSOUT --------------------------------------------------------------------------------------

namespace {

// The counted loop: each pass is the delay and 11 cycles (the count down, its zero test, the
// jump back). The first jump enters at the zero test, so a count of 0 only inverts twice.
constexpr std::int32_t kPulsePassCycles = 11;

void PulsoutLoop(LineCode& lc, const std::string& invert, double us) {
  CompilerState& st = lc.st();
  const int n = UnitDelayKeepingCountWords(st, kPulsePassCycles, us);
  lc.Line(invert);
  lc.Line("  JMP @$+" + IntText(n + 6));
  UnitDelayKeepingCount(st, lc.sink(), kPulsePassCycles, us);
  lc.Line("  SUB __PARAM1,#1");
  lc.Line("  SUBB __PARAM2,/C");
  lc.Line("  MOV W,__PARAM1");
  lc.Line("  OR W,__PARAM2");
  lc.Line("  JNZ @$-" + IntText(n + 6));
  lc.Line(invert);
}

}  // namespace

bool CompilePulsoutStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 4 && lc.Count() != 6) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  const std::int64_t r = lc.Count() == 6 ? Resolution(lc, 6) : 1;
  if (!CheckPin(lc)) return false;
  const std::uint8_t kind = lc.Kind(4);
  if (kind != kWordVar && kind != kByteVar && kind != kArray && kind != kConstant) {
    lc.Error(Err::kByteParameterExpected, 4);
    return false;
  }
  const Operand& pin = *lc.Op(2);
  const std::string invert = "  XOR " + PinByte(pin) + ",#" + PinMask(pin.BitNumber());
  PinDirectionPrologue(st, sink, pin, false);
  const std::string t = lc.Text(4);
  switch (kind) {
    case kWordVar:
      lc.Line("  MOV __PARAM1," + t + "_LSB");
      lc.Line("  MOV __PARAM2," + t + "_MSB");
      break;
    case kByteVar:
      lc.Line("  MOV __PARAM1," + t);
      lc.Line("  CLR __PARAM2");
      break;
    case kArray:
      lc.WordLoad(4);
      break;
    default:
      if (IsAssemblerExpression(*lc.Op(4))) {
        // Only the assembler knows the count: it is counted at run time like a variable's.
        lc.Line("  MOV __PARAM1,#(" + t + ") & $FF");
        lc.Line("  MOV __PARAM2,#(" + t + ") >> 8 & $FF");
        break;
      }
      {
        std::int64_t value = lc.Op(4)->OperandValue() % 65536;
        const std::int64_t d = r * value;
        if (d > 0) {
          lc.Line(invert);
          EmitDelay(st, sink, 2, static_cast<double>(d) * 10.0);
          lc.Line(invert);
        }
      }
      return true;
  }
  PulsoutLoop(lc, invert, UnitUs(r, 10.0));
  return true;
}

// --- PWM ------------------------------------------------------------------------------------------

namespace {

// One pass adds the duty and copies the carry to the pin: 11 cycles (ADD 2, MOVB 4, DJNZ 5).
constexpr std::int64_t kPwmPassCycles = 11;

// The two counters of k + 1 passes: the first round runs the low part and one more (all 256
// when that is 256, written 0), then one round of 256 for each unit of the high part.
std::int64_t RoundsOf(std::int64_t k) { return k / 256 + 1; }
std::int64_t FirstRoundOf(std::int64_t k) { return (k % 256 + 1) % 256; }

void PwmLoop(LineCode& lc, const Operand& pin, std::int64_t k, bool tested, bool dutyLine);

}  // namespace

bool CompilePwmStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 6) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  if (!lc.IsComma(3) || !lc.IsComma(5)) {
    lc.Error(Err::kSyntaxError, 0);
    return false;
  }
  std::int64_t k = (st.Freq / (1000 * kPwmPassCycles)) % 65536;
  if (k < 1) k = 1;
  if (lc.Kind(2) != kBitVar || !IsPortAddress(st, lc.Address(2))) {
    lc.Error(Err::kBitNotHardwarePin, 2);
    return false;
  }
  const Operand& pin = *lc.Op(2);
  PinDirectionPrologue(st, sink, pin, false);
  // A duration of 0 drives nothing: a constant 0 leaves the loop out, a variable's 0 jumps
  // over it (the milliseconds count down in a DJNZ, which would run 256 for 0).
  bool tested = false;
  bool none = false;
  switch (lc.Kind(6)) {
    case kWordVar: lc.Line("  MOV __PARAM1," + lc.Text(6) + "_LSB"); tested = true; break;
    case kByteVar: lc.Line("  MOV __PARAM1," + lc.Text(6)); tested = true; break;
    case kArray: LoadElementByte(st, sink, 6, 1, false, true); tested = true; break;
    case kConstant:
      if (IsAssemblerExpression(*lc.Op(6))) {
        lc.Line("  MOV __PARAM1,#" + lc.Text(6));
        tested = true;
      } else if (lc.Op(6)->OperandValue() % 256 == 0) {
        none = true;
      } else {
        lc.Line("  MOV __PARAM1,#" + lc.Text(6));
      }
      break;
    default: lc.Error(Err::kByteParameterExpected, 6); break;
  }
  const std::uint8_t duty = lc.Kind(4);
  const bool dutyLine = duty == kConstant || duty == kByteVar || duty == kArray;
  if (!dutyLine) lc.Error(Err::kByteParameterExpected, 4);
  if (!none) PwmLoop(lc, pin, k, tested, dutyLine);
  // The pin back to an input, through the direction shadow the prologue read.
  const std::string letter(1, PortLetter(pin.OperandAddress()));
  if (st.IsBigDevice()) {
    lc.Line("  MOV FSR,#__TRIS");
    lc.Line("  SETB IND." + pin.OperandBitText());
    lc.Line("  MOV W,#$1F");
    lc.Line("  MOV M,W");
  } else {
    lc.Line("  MOV FSR,#__TRIS" + letter);
    lc.Line("  SETB IND." + pin.OperandBitText());
    lc.Line("  MODE $0F");
  }
  lc.Line("  MOV !R" + letter + ",IND");
  lc.Restore();
  return true;
}

namespace {

// The passes of every millisecond, __PARAM1 milliseconds; `tested` jumps over them for 0.
void PwmLoop(LineCode& lc, const Operand& pin, std::int64_t k, bool tested, bool dutyLine) {
  const std::uint8_t duty = lc.Kind(4);
  if (duty == kArray) lc.PointAt(4);
  if (tested) {
    // CLR 1, the two counters 4, the duty 2, MOVB 4, the three DJNZ 9.
    lc.Line("  TEST __PARAM1");
    lc.Line("  JZ @$+" + IntText(3 + 1 + 4 + (dutyLine ? 2 : 0) + 4 + 9));
  }
  lc.Line("  CLR __PARAM2");
  lc.Line("  MOV __PARAM3,#" + IntText(RoundsOf(k)));
  lc.Line("  MOV __PARAM4,#" + IntText(FirstRoundOf(k)));
  switch (duty) {
    case kConstant: lc.Line("  ADD __PARAM2,#" + lc.Text(4)); break;
    case kByteVar: lc.Line("  ADD __PARAM2," + lc.Text(4)); break;
    case kArray: lc.Line("  ADD __PARAM2,IND"); break;
    default: break;
  }
  lc.Line("  MOVB " + pin.OperandText() + ",C");
  lc.Line("  DJNZ __PARAM4,@$-6");
  lc.Line("  DJNZ __PARAM3,@$-9");
  lc.Line("  DJNZ __PARAM1,@$-16");
}

}  // namespace

// --- COUNT ----------------------------------------------------------------------------------------

namespace {

// A sampling pass takes 23 cycles: the pin test that jumps (5), three IREAD (12), a NOP and
// the DJNZ back (5).
constexpr double kCountPassCycles = 23.0;

// The per-millisecond counter: FSR the first round (all 256 when the low byte is 0), __PARAM3
// the rounds.
void MillisecondCounter(LineCode& lc, std::int64_t c) {
  lc.Line("  MOV FSR,#(" + IntText(c) + " & 255)");
  if (c % 256 == 0) {
    lc.Line("  MOV __PARAM3,#(" + IntText(c) + " >> 8)");
  } else {
    lc.Line("  MOV __PARAM3,#(" + IntText(c) + " >> 8) +1");
  }
}

// S: a change of the pin; every second one (the carry remembers the level) is counted.
void CountChange(LineCode& lc) {
  lc.Line("  CLZ");
  lc.Line("  SNC");
  lc.Line("  INC __PARAM1");
  lc.Line("  ADDB __PARAM2,Z");
  lc.Line("  MOV W,STATUS");
  lc.Line("  XOR W,#1");
  lc.Line("  MOV STATUS,W");
}

// E: the padding of a pass without a change, then the millisecond and duration counters.
void CountRest(LineCode& lc, std::int64_t c) {
  lc.Line("  IREAD");
  lc.Line("  IREAD");
  lc.Line("  IREAD");
  lc.Line("  NOP");
  lc.Line("  DJNZ FSR,@$-17");
  lc.Line("  DJNZ __PARAM3,@$-20");
  MillisecondCounter(lc, c);
  lc.Line("  DJNZ __PARAM4,@$-27");
  lc.Line("  DJNZ __PARAM5,@$-30");
}

// The words from the first pin test to the end of the sampling code.
constexpr int kSamplingWords = 71;

}  // namespace

bool CompileCountStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  LineCode lc(st, sink);
  if (lc.Count() != 6) {
    lc.Error(Err::kInvalidParameterCount, 0);
    return false;
  }
  if (!CheckPin(lc)) return false;
  const Operand& pin = *lc.Op(2);
  const std::string p = pin.OperandText();
  std::int64_t c = static_cast<std::int64_t>(RoundHalfEven(static_cast<double>(st.Freq) / (1000.0 * kCountPassCycles)));
  if (c < 1) c = 1;
  if (c > 65535) c = 65535;
  PinDirectionPrologue(st, sink, pin, true);
  // The duration: a constant's parts are known here; any other is tested when it runs.
  bool known = false;
  std::int64_t duration = 0;
  const std::string t = lc.Text(4);
  switch (lc.Kind(4)) {
    case kWordVar:
      lc.Line("  MOV __PARAM4," + t + "_LSB");
      lc.Line("  MOV __PARAM5," + t + "_MSB");
      break;
    case kByteVar:
      lc.Line("  MOV __PARAM4," + t);
      lc.Line("  CLR __PARAM5");
      break;
    case kArray:
      LoadElementWord(st, sink, 4, 4, false, true);
      break;
    case kConstant:
      if (IsAssemblerExpression(*lc.Op(4))) {
        lc.Line("  MOV __PARAM4,#(" + t + ") & 255");
        lc.Line("  MOV __PARAM5,#(" + t + ") >> 8 & 255");
        break;
      }
      known = true;
      duration = lc.Op(4)->OperandValue() % 65536;
      if (duration < 0) duration += 65536;
      if (duration != 0) {
        lc.Line("  MOV __PARAM4,#" + t + " & 255");
        lc.Line("  MOV __PARAM5,#" + t + " >> 8" + (HighByteNeedsMask(true, lc.Op(4)->OperandValue()) ? " & 255" : ""));
      }
      break;
    default:
      lc.Error(Err::kInvalidParameter, 4);
      known = true;
      break;
  }
  if (known) {
    if (duration % 256 != 0) lc.Line("  INC __PARAM5");
    MillisecondCounter(lc, c);
    lc.Line("  CLR __PARAM1");
    lc.Line("  CLR __PARAM2");
  } else {
    MillisecondCounter(lc, c);
    lc.Line("  CLR __PARAM1");
    lc.Line("  CLR __PARAM2");
    // A duration of 0 counts nothing; the rounds of 256 are one more only for a low byte.
    lc.Line("  MOV W,__PARAM4");
    lc.Line("  OR W,__PARAM5");
    lc.Line("  JZ @$+" + IntText(3 + 3 + 1 + kSamplingWords));
    lc.Line("  TEST __PARAM4");
    lc.Line("  SZ");
    lc.Line("  INC __PARAM5");
  }
  if (!known || duration != 0) {
    lc.Line("  CLC");
    lc.Line("  JB " + p + ",@$+38");
    lc.Line("  JNB " + p + ",@$+13");
    CountChange(lc);
    lc.Line("  JMP @$+41");
    CountRest(lc, c);
    lc.Line("  JMP @$+35");
    lc.Line("  JB " + p + ",@$+13");
    CountChange(lc);
    lc.Line("  JMP @$-29");
    CountRest(lc, c);
  }
  lc.Restore();
  switch (lc.Kind(6)) {
    case kWordVar:
      lc.Line("  MOV " + lc.Text(6) + "_LSB,__PARAM1");
      lc.Line("  MOV " + lc.Text(6) + "_MSB,__PARAM2");
      break;
    case kByteVar: lc.Line("  MOV " + lc.Text(6) + ",__PARAM1"); break;
    case kArray:
      lc.StoreOnly(6, 1);
      if (lc.Elements(6) > 1) {
        lc.NextByte(6);
        lc.Line("  MOV IND,__PARAM2");
      }
      lc.Restore();
      break;
    default: lc.Error(Err::kInvalidParameter, 6); break;
  }
  return true;
}

}  // namespace vortel
