// PAUSE (milliseconds) and PAUSEUS (microseconds): busy waits. A count known only at run time is
// a loop in __PARAM1 (and __PARAM2, or FSR for a product) around one unit delay; a time known
// when the line is compiled is one straight delay.
//
// Every loop runs exactly its count of units, and a count of 0 runs none: a 16-bit count runs
// the low byte first (all 256 when it is 0) and then one full round of 256 for each unit of the
// high byte, so the high byte is counted one more only when the low byte is not 0.
//
// A unit must be at least as long as the loop that repeats it (5 cycles: the DJNZ that jumps
// back). Where the clock is too slow for a 1-microsecond unit, PAUSEUS takes a unit of 2, 4,
// 8, ... microseconds and divides the count by it.
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/text.hpp"
#include "core/words.hpp"
#include "core/constant_bytes.hpp"

namespace vortel {

namespace {

// The value a CON keeps when it was defined by an expression that the assembler computes.
constexpr std::int32_t kExpressionConstant = -99999;
// The loop that repeats a unit spends this many cycles per pass: the unit delay leaves them out.
constexpr std::int32_t kLoopCycles = 5;
// The longest unit that the delay code makes without __PARAM2, which the loops count in.
constexpr double kLongestUnitCycles = 300000.0;

double CyclesPerUs(const CompilerState& st) { return static_cast<double>(st.Freq) / 1000000.0; }

// --- The unit delay --------------------------------------------------------------------------

// One unit of `us` microseconds less the loop's own cycles. A unit that the loop alone fills
// emits nothing, also while a source line is pending (it is no statement's first line).
int Unit(CompilerState& st, CodeSink& sink, double us) {
  if (RoundHalfEven(CyclesPerUs(st) * us) - kLoopCycles < 1.0) return 0;
  return EmitDelay(st, sink, kLoopCycles, us);
}

int UnitWords(CompilerState& st, double us) {
  CodeSink counting = CodeSink::Counting();
  return Unit(st, counting, us);
}

// The PAUSEUS unit in microseconds at the clock: 1 above 4.5 MHz where the clock makes 5 cycles
// in a microsecond, else the shortest power of two that makes the loop's 5 cycles.
int UsUnit(const CompilerState& st) {
  double perUs = CyclesPerUs(st);
  if (st.Freq > 4500000 && RoundHalfEven(perUs) >= kLoopCycles) return 1;
  int unit = 2;
  while (unit < 32768 && RoundHalfEven(perUs * unit) < kLoopCycles) unit *= 2;
  return unit;
}

int Log2(int unit) {
  int s = 0;
  while ((1 << s) < unit) ++s;
  return s;
}

// --- Loops -----------------------------------------------------------------------------------

// L1: the count in __PARAM1, Z set when it is 0.
void ByteLoop(CompilerState& st, CodeSink& sink, double unitUs) {
  int n = UnitWords(st, unitUs);
  sink.Line("  JZ @$+" + IntText(n + 6));
  Unit(st, sink, unitUs);
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(n));
}

// L2: the count in __PARAM1 (low) and __PARAM2 (high), Z set when both are 0.
void WordLoop(CompilerState& st, CodeSink& sink, double unitUs) {
  int n = UnitWords(st, unitUs);
  sink.Line("  JZ @$+" + IntText(n + 12));
  sink.Line("  TEST __PARAM1");
  sink.Line("  SZ");
  sink.Line("  INC __PARAM2");
  Unit(st, sink, unitUs);
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(n));
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n + 3));
}

// The 16-bit count tested and run: W = low | high first.
void WordCountLoop(CompilerState& st, CodeSink& sink, double unitUs) {
  sink.Line("  MOV W,__PARAM1");
  sink.Line("  OR W,__PARAM2");
  WordLoop(st, sink, unitUs);
}

// A word variable's count: its bytes into __PARAM1 and __PARAM2, then L2.
void WordVarLoop(CompilerState& st, CodeSink& sink, const std::string& t, double unitUs) {
  int n = UnitWords(st, unitUs);
  sink.Line("  MOV __PARAM1," + t + "_LSB");
  sink.Line("  OR W," + t + "_MSB");
  sink.Line("  JZ @$+" + IntText(n + 14));
  sink.Line("  MOV W," + t + "_MSB");
  sink.Line("  MOV __PARAM2,W");
  sink.Line("  TEST __PARAM1");
  sink.Line("  SZ");
  sink.Line("  INC __PARAM2");
  Unit(st, sink, unitUs);
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(n));
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n + 3));
}

// L3: a constant count c of 1 to 65535 units.
// fullRoundsAsMove writes 256 rounds as "MOV __PARAM1,#0" instead of "CLR __PARAM1".
void ConstantLoop(CompilerState& st, CodeSink& sink, std::int32_t c, double unitUs, bool fullRoundsAsMove = false) {
  int n = UnitWords(st, unitUs);
  if (c > 256) {
    std::int32_t q = (c - 1) / 256;
    if (q == 255) {
      sink.Line(fullRoundsAsMove ? "  MOV __PARAM1,#0" : "  CLR __PARAM1");
    } else {
      sink.Line("  MOV __PARAM1,#" + IntText(q + 1));
    }
  }
  sink.Line("  MOV __PARAM2,#" + IntText(c % 256));
  Unit(st, sink, unitUs);
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n));
  if (c > 256) sink.Line("  DJNZ __PARAM1,@$-" + IntText(n + 3));
}

// L4: __PARAM1 times __PARAM2 units; FSR holds the inner count between the rounds.
void ProductLoop(CompilerState& st, CodeSink& sink, double unitUs) {
  int n = UnitWords(st, unitUs);
  sink.Line("  MOV FSR,__PARAM2");
  sink.Line("  TEST __PARAM1");
  sink.Line("  JZ @$+" + IntText(n + 15));
  sink.Line("  TEST __PARAM2");
  sink.Line("  JZ @$+" + IntText(n + 11));
  sink.Line("  MOV __PARAM2,FSR");
  Unit(st, sink, unitUs);
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n));
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(n + 5));
  RestoreBank(st, sink);
}

// Divides the count by the unit: shifts of the byte or of the 16-bit count.
void HalveByte(CodeSink& sink, const std::string& reg, int shifts) {
  for (int i = 0; i < shifts; ++i) {
    sink.Line("  CLC");
    sink.Line("  RR " + reg);
  }
}

void HalveWord(CodeSink& sink, int shifts) {
  for (int i = 0; i < shifts; ++i) {
    sink.Line("  CLC");
    sink.Line("  RR __PARAM2");
    sink.Line("  RR __PARAM1");
  }
}

// Below 2.5 MHz (a unit of 4 microseconds or more) the code that loads, divides and tests a
// count takes a unit or more: that many units come off the count, and a count that is smaller
// waits only that code.
constexpr int kCompensatedShifts = 2;

std::int64_t UnitsOf(const CompilerState& st, double cycles, double unit) {
  // A clock too slow for a cycle per microsecond's fraction gives no finite count: the cap holds.
  const double exact = RoundHalfEven(cycles / (CyclesPerUs(st) * unit));
  if (!(exact < 255.0)) return 255;
  return exact < -1e15 ? 0 : static_cast<std::int64_t>(exact);
}

// The count in __PARAM1 divided by 2^shifts, then L1 in units of unitUs; `spent` is the cycles
// of the code before.
void ScaledByteLoop(CompilerState& st, CodeSink& sink, double unit, int shifts, double spent) {
  HalveByte(sink, "__PARAM1", shifts);
  constexpr double kSubtractCycles = 4;
  std::int64_t units = shifts >= kCompensatedShifts ? UnitsOf(st, spent + 2.0 * shifts + kSubtractCycles, unit) : 0;
  if (units > 0) {
    sink.Line("  MOV W,#" + IntText(units));
    sink.Line("  SUB __PARAM1,W");
    sink.Line("  SC");
    sink.Line("  CLR __PARAM1");
  } else {
    sink.Line("  TEST __PARAM1");
  }
  ByteLoop(st, sink, unit);
}

// The 16-bit count in __PARAM1 and __PARAM2 divided by the unit, then L2. `always` takes the
// spent code off also above 2.5 MHz (after a multiplication).
void ScaledWordLoop(CompilerState& st, CodeSink& sink, int unit, double spent, bool always) {
  const int shifts = Log2(unit);
  HalveWord(sink, shifts);
  constexpr double kSubtractCycles = 8;
  constexpr double kLoopCycles16 = 8;  // the test of the count and the two last DJNZ
  std::int64_t units = shifts >= kCompensatedShifts || always
                           ? UnitsOf(st, spent + 3.0 * shifts + kSubtractCycles + kLoopCycles16, unit)
                           : 0;
  if (units > 0) {
    sink.Line("  MOV W,#" + IntText(units));
    sink.Line("  SUB __PARAM1,W");
    sink.Line("  SC");
    sink.Line("  DEC __PARAM2");
    // Below zero: the high byte, at most 127 after the division, wrapped.
    sink.Line("  SNB __PARAM2.7");
    sink.Line("  CLR __PARAM1");
    sink.Line("  SNB __PARAM2.7");
    sink.Line("  CLR __PARAM2");
  }
  WordCountLoop(st, sink, unit);
}

// --- A straight delay of any length ------------------------------------------------------------

// One delay up to this many cycles; beyond it a loop in __PARAM1 repeats a shorter one.
constexpr double kStraightCycles = 100000000.0;
constexpr double kMostPassCycles = 5000000000.0;

// Waits `cycles` cycles (already rounded) less `overhead`.
void StraightCycles(CompilerState& st, CodeSink& sink, double cycles, std::int32_t overhead) {
  double perUs = CyclesPerUs(st);
  if (perUs <= 0.0) perUs = 1.0;
  EmitDelay(st, sink, overhead, cycles / perUs);
}

void LongDelay(CompilerState& st, CodeSink& sink, double us) {
  double cycles = RoundHalfEven(CyclesPerUs(st) * us);
  if (cycles < 1.0 || !std::isfinite(cycles)) {
    sink.Line("");
    return;
  }
  if (cycles <= kStraightCycles) {
    StraightCycles(st, sink, cycles, 0);
    return;
  }
  // m passes of `pass` cycles (the DJNZ's jump included), then the rest.
  double passes = std::ceil(cycles / kStraightCycles);
  if (passes > 256.0) passes = 256.0;
  double pass = std::floor(cycles / passes);
  if (pass > kMostPassCycles) {
    sink.Report(Err::kInvalidParameter, 0);
    return;
  }
  double rest = cycles - passes * pass;
  CodeSink counting = CodeSink::Counting();
  int n = EmitDelay(st, counting, kLoopCycles, pass / CyclesPerUs(st));
  sink.Line(passes >= 256.0 ? std::string("  CLR __PARAM1") : "  MOV __PARAM1,#" + IntText(static_cast<std::int64_t>(passes)));
  StraightCycles(st, sink, pass, kLoopCycles);
  sink.Line("  DJNZ __PARAM1,@$-" + IntText(n));
  // The load (2 cycles) and the last DJNZ falling through (3 instead of 5) even out.
  if (rest >= 1.0) StraightCycles(st, sink, rest, 0);
}

// The value of "whole" "." "fraction" in the source, and whether both texts are numbers. A text
// that is not a number counts by its leading digits (0 when there are none).
struct Decimal {
  double value = 0.0;
  bool valid = true;
};

// The leading digits of text, and whether it holds nothing else.
bool LeadingDigits(const std::string& text, std::string& digits) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    digits += c;
  }
  return true;
}

Decimal ParseDecimal(const std::string& whole, const std::string& fraction) {
  Decimal d;
  std::string digits;
  d.valid = LeadingDigits(whole, digits);
  if (d.valid) {
    digits += '.';
    d.valid = LeadingDigits(fraction, digits);
  }
  if (!digits.empty() && digits != ".") d.value = std::strtod(digits.c_str(), nullptr);
  return d;
}

// --- Operand loads ------------------------------------------------------------------------------

// A constant count with the "-" written before it applied: a negative count waits nothing, as a
// negative CON does, rather than the time of its magnitude.
std::int64_t CountValue(const CompilerState& st, int i) {
  const Operand& op = WordOperand(st, i);
  const std::int64_t v = op.OperandValue();
  return WordPrefix(st, i) == "-" && IsValueKnown(op) ? -v : v;
}

// Word i into __PARAM k: a constant, a byte variable or an element; error 5 for any other kind,
// and the statement goes on. A constant that is no byte is refused with error 8 rather than
// written as a literal the assembler cannot take.
void LoadCountByte(CompilerState& st, CodeSink& sink, int i, int k, bool restore) {
  const Operand& op = WordOperand(st, i);
  const std::string reg = "__PARAM" + IntText(k);
  switch (OperandKind(op)) {
    case kConstant: {
      const bool known = IsValueKnown(op);
      const std::int64_t v = CountValue(st, i);
      if (known && (v > 255 || v < -128)) {
        sink.Report(Err::kInvalidParameter, i);
        break;
      }
      // A value only the assembler knows is taken as its low byte.
      sink.Line("  MOV " + reg + ",#" + (WordPrefix(st, i) == "-" ? "-" : "") + op.OperandText() +
                (known ? "" : " & 255"));
      break;
    }
    case kByteVar:
      if (UpperCaseText(op.OperandText()) != reg) sink.Line("  MOV " + reg + "," + op.OperandText());
      break;
    case kArray: LoadElementByte(st, sink, i, k, false, restore); break;
    default: sink.Report(Err::kByteParameterExpected, i); break;
  }
}

// A one-word count of PAUSE or PAUSEUS, a byte or a word, by the kind of word 2, run in units
// of unitUs; a scale above 1 (PAUSEUS on a slow clock, where unitUs is the scale) divides the
// count by it. Returns false for a kind neither takes.
bool LoadSingleCount(CompilerState& st, CodeSink& sink, double unitUs, int scale) {
  const Operand& op = WordOperand(st, 2);
  switch (OperandKind(op)) {
    case kByteVar: {
      bool loaded = UpperCaseText(op.OperandText()) != "__PARAM1";
      if (loaded) sink.Line("  MOV __PARAM1," + op.OperandText());
      if (scale > 1) {
        ScaledByteLoop(st, sink, scale, Log2(scale), loaded ? 2 : 0);
        return true;
      }
      if (!loaded) sink.Line("  TEST __PARAM1");
      ByteLoop(st, sink, unitUs);
      return true;
    }
    case kArray:
      if (op.OperandElementCount() == 1) {
        int words = LoadElementByte(st, sink, 2, 1, false, true);
        if (scale > 1) {
          ScaledByteLoop(st, sink, scale, Log2(scale), words);
        } else {
          sink.Line("  TEST __PARAM1");
          ByteLoop(st, sink, unitUs);
        }
      } else {
        int words = LoadElementWord(st, sink, 2, 1, false, true);
        if (scale > 1) {
          ScaledWordLoop(st, sink, scale, words, false);
        } else {
          WordCountLoop(st, sink, unitUs);
        }
      }
      return true;
    case kWordVar:
      if (scale > 1) {
        sink.Line("  MOV __PARAM1," + op.OperandText() + "_LSB");
        sink.Line("  MOV __PARAM2," + op.OperandText() + "_MSB");
        ScaledWordLoop(st, sink, scale, 4, false);
      } else {
        WordVarLoop(st, sink, op.OperandText(), unitUs);
      }
      return true;
    default:
      return false;
  }
}

// --- PAUSE ------------------------------------------------------------------------------------

constexpr double kMs = 1000.0;

void PauseConstant(CompilerState& st, CodeSink& sink, const Operand& c) {
  const std::int64_t value = CountValue(st, 2);
  if (IsAssemblerExpression(c)) {
    // The assembler computes the count: the rounds of 256 (the last one holds the low byte, or
    // all 256 when it is 0), the low byte, and nothing at all for 0.
    const std::string& t = c.OperandText();
    int n = UnitWords(st, kMs);
    sink.Line("  MOV __PARAM1,#((((" + t + ")-1) >> 8) + 1) & $FF");
    sink.Line("  MOV __PARAM2,#(" + t + " & $FF)");
    sink.Line("  OR W,__PARAM1");
    sink.Line("  JZ @$+" + IntText(n + 9));
    Unit(st, sink, kMs);
    sink.Line("  DJNZ __PARAM2,@$-" + IntText(n));
    sink.Line("  DJNZ __PARAM1,@$-" + IntText(n + 3));
    return;
  }
  if (value <= 0) {
    sink.Line("");
    return;
  }
  ConstantLoop(st, sink, static_cast<std::int32_t>(value), kMs);
}

}  // namespace

bool CompilePauseStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  if (st.ParamCount == 2) {
    const Operand& op = WordOperand(st, 2);
    std::uint8_t kind = OperandKind(op);
    if (kind == kConstant) {
      // A count above 16 bits has no loop here; it is refused rather than cut.
      if (op.OperandValue() > 65535) {
        ReportError(st, Err::kInvalidParameter, 2);
        return false;
      }
      PauseConstant(st, sink, op);
    } else if (!LoadSingleCount(st, sink, kMs, 1)) {
      ReportError(st, Err::kByteParameterExpected, 2);
    }
    return true;
  }
  if (st.ParamCount != 4) return false;
  const std::string& op3 = WordText(st, 3);
  if (op3 == "," || op3 == "*") {
    bool product = op3 == "*";
    LoadCountByte(st, sink, 2, 1, true);
    LoadCountByte(st, sink, 4, 2, !product);
    if (product) {
      ProductLoop(st, sink, kMs);
    } else {
      WordCountLoop(st, sink, kMs);
    }
    return true;
  }
  if (op3 != "." || OperandKind(WordOperand(st, 2)) != kConstant || OperandKind(WordOperand(st, 4)) != kConstant) return false;
  std::int32_t whole = WordOperand(st, 2).OperandValue();
  if (whole > 65535) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  Decimal fraction = ParseDecimal("0", WordText(st, 4));
  if (!fraction.valid) ReportError(st, Err::kSyntaxError, 0);
  if (WordPrefix(st, 2) == "-") {
    // A negative time waits nothing, as a negative count does.
    sink.Line("");
    return true;
  }
  if (whole > 0) ConstantLoop(st, sink, whole, kMs, true);
  EmitDelay(st, sink, 0, fraction.value * kMs);
  return true;
}

// --- PAUSEUS ------------------------------------------------------------------------------------

namespace {

void PauseUsExpression(CompilerState& st, CodeSink& sink, const std::string& t, int unit) {
  sink.Line("  MOV __PARAM2,#" + HighByteText(t, false, 0));
  sink.Line("  MOV __PARAM1,#(" + t + " & $FF)");
  if (unit > 1) {
    ScaledWordLoop(st, sink, unit, 4, false);
    return;
  }
  sink.Line("  OR W,__PARAM2");
  WordLoop(st, sink, unit);
}

// The multiplication of __PARAM1 by __PARAM2 into __PARAM1 (low) and __PARAM2 (high), in a
// fixed number of cycles (80 cycles).
constexpr int kMultiplyCycles = 80;

void Multiply(CodeSink& sink) {
  sink.Line("  CLR __PARAM4");
  sink.Line("  MOV __PARAM3,#8");
  sink.Line("  MOV W,__PARAM1");
  sink.Line("  CLC");
  sink.Line("  RR __PARAM2");
  sink.Line("  SNC");
  sink.Line("  ADD __PARAM4,W");
  sink.Line("  RR __PARAM4");
  sink.Line("  RR __PARAM2");
  sink.Line("  DJNZ __PARAM3,@$-4");
  sink.Line("  MOV __PARAM1,__PARAM2");
  sink.Line("  MOV __PARAM2,__PARAM4");
}

// a * b with neither a constant, where the clock is too slow for 1-microsecond units: the
// product as a 16-bit count, divided by the unit, less the units the multiplication took.
void SlowProduct(CompilerState& st, CodeSink& sink, int unit) {
  CodeSink counting = CodeSink::Counting();
  Multiply(counting);
  ScaledWordLoop(st, counting, unit, kMultiplyCycles, true);
  const int rest = counting.Words();
  // A factor of 0 skips the multiplication too.
  sink.Line("  TEST __PARAM1");
  sink.Line("  JZ @$+" + IntText(rest + 7));
  sink.Line("  TEST __PARAM2");
  sink.Line("  JZ @$+" + IntText(rest + 3));
  Multiply(sink);
  ScaledWordLoop(st, sink, unit, kMultiplyCycles, true);
}

// a * b with one constant c: c' in __PARAM1, the outer count, as c' rounds of the variable (in
// __PARAM2, the inner count) in units of c / c' microseconds. An even c is 2-microsecond units
// (c' = c / 2); any other c is one round of units of c microseconds, or, where the clock makes
// that unit shorter than its loop, units of c x m for the variable divided by m; a unit longer
// than the delay code makes without __PARAM2 is split into a few rounds.
void ConstantProduct(CompilerState& st, CodeSink& sink, int constWord) {
  int varWord = constWord == 2 ? 4 : 2;
  std::int64_t value = CountValue(st, constWord);
  double perUs = CyclesPerUs(st);
  std::int64_t count = 0;
  double unitUs = static_cast<double>(UsUnit(st));
  int shifts = 0;
  if (value <= 0) {
    count = 0;
  } else if (value % 2 == 0 && value / 2 <= 255 && RoundHalfEven(2.0 * perUs) >= kLoopCycles) {
    count = value / 2;
    unitUs = 2.0;
  } else {
    count = 1;
    unitUs = static_cast<double>(value);
    int m = 1;
    while (m < 256 && RoundHalfEven(perUs * unitUs * m) < kLoopCycles) m *= 2;
    unitUs *= m;
    shifts = Log2(m);
    if (perUs * unitUs > kLongestUnitCycles) {
      double rounds = std::ceil(perUs * unitUs / kLongestUnitCycles);
      if (rounds > 255.0) {
        sink.Report(Err::kInvalidParameter, constWord);
        return;
      }
      count = static_cast<std::int64_t>(rounds);
      unitUs /= rounds;
    }
  }
  if (count == 1) {
    // One round: the variable's count alone, in units of c (x m) microseconds.
    LoadCountByte(st, sink, varWord, 1, true);
    ScaledByteLoop(st, sink, unitUs, shifts, 2);
    return;
  }
  // Word 2 first, with the bank restored after an element; word 4 without (the loop restores it).
  const Operand& var = WordOperand(st, varWord);
  bool varIsParam1 = UpperCaseText(var.OperandText()) == "__PARAM1";
  if (constWord == 2 && !varIsParam1) {
    sink.Line("  MOV __PARAM1,#" + IntText(count));
    LoadCountByte(st, sink, varWord, 2, false);
  } else {
    LoadCountByte(st, sink, varWord, 2, true);
    sink.Line("  MOV __PARAM1,#" + IntText(count));
  }
  HalveByte(sink, "__PARAM2", shifts);
  ProductLoop(st, sink, unitUs);
}

}  // namespace

bool CompilePauseUsStatement(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  int unit = UsUnit(st);
  if (st.ParamCount == 2) {
    const Operand& op = WordOperand(st, 2);
    if (OperandKind(op) == kConstant) {
      if (op.OperandValue() == kExpressionConstant) {
        PauseUsExpression(st, sink, op.OperandText(), unit);
      } else {
        LongDelay(st, sink, static_cast<double>(CountValue(st, 2)));
      }
    } else if (!LoadSingleCount(st, sink, unit, unit)) {
      ReportError(st, Err::kInvalidParameter, 2);
    }
    return true;
  }
  const std::string& op3 = WordText(st, 3);
  if (st.ParamCount != 4 || (op3 != "," && op3 != "*" && op3 != ".")) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  bool const2 = OperandKind(WordOperand(st, 2)) == kConstant;
  bool const4 = OperandKind(WordOperand(st, 4)) == kConstant;
  // A product's factor that only the assembler knows is loaded as a byte, like a variable.
  const bool known2 = const2 && IsValueKnown(WordOperand(st, 2));
  const bool known4 = const4 && IsValueKnown(WordOperand(st, 4));
  if (op3 == ".") {
    if (!const2 || !const4) {
      ReportError(st, Err::kSyntaxError, 0);
      return false;
    }
    Decimal v = ParseDecimal(WordText(st, 2), WordText(st, 4));
    if (!v.valid) ReportError(st, Err::kSyntaxError, 0);
    LongDelay(st, sink, WordPrefix(st, 2) == "-" ? -v.value : v.value);
  } else if (op3 == ",") {
    LoadCountByte(st, sink, 2, 1, true);
    LoadCountByte(st, sink, 4, 2, true);
    if (unit > 1) {
      ScaledWordLoop(st, sink, unit, 4, false);
    } else {
      WordCountLoop(st, sink, unit);
    }
  } else if (known2 && known4) {
    LongDelay(st, sink, static_cast<double>(CountValue(st, 2) * CountValue(st, 4)));
  } else if (known2 || known4) {
    ConstantProduct(st, sink, known2 ? 2 : 4);
  } else if (unit == 1) {
    LoadCountByte(st, sink, 2, 1, true);
    LoadCountByte(st, sink, 4, 2, false);
    ProductLoop(st, sink, 1.0);
  } else {
    LoadCountByte(st, sink, 2, 1, true);
    LoadCountByte(st, sink, 4, 2, true);
    SlowProduct(st, sink, unit);
  }
  return true;
}

}  // namespace vortel
