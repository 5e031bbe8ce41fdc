// The interrupt handler: INTERRUPT (entry, trigger, register save), SUB INTERRUPT (the handler
// as a body) and RETURNINT (register restore and the return that reloads the RTCC).
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/delay.hpp"
#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/operand_building.hpp"
#include "core/output.hpp"
#include "core/stack_release.hpp"
#include "core/symbols.hpp"
#include "program/sub_func.hpp"
#include "program/tasks.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

const std::string& Word(const CompilerState& st, int i) { return WordText(st, i); }

bool IsSaveOption(std::string_view word) { return EqualsUpper(word, "NOPRESERVE") || EqualsUpper(word, "NOCODE"); }

// The external-edge triggers: the word's ending chooses the prescaler, the edge the base value.
struct EdgeEnding {
  std::string_view ending;
  std::int32_t rise;
  std::int32_t fall;
};

constexpr EdgeEnding kEdgeEndings[] = {
    {"", 0xAF, 0xBF},    {"1", 0xAF, 0xBF},    {"2", 0xA0, 0xB0},   {"4", 0xA1, 0xB1},
    {"8", 0xA2, 0xB2},   {"16", 0xA3, 0xB3},   {"32", 0xA4, 0xB4},  {"64", 0xA5, 0xB5},
    {"128", 0xA6, 0xB6}, {"256", 0xA7, 0xB7},
};

// The largest prescaler divides by 256: the count is then computed with ClockFreq shifted right
// by 8 bits.
constexpr int kMaxPrescalerStep = 9;

void DefineIntOption(CompilerState& st) {
  AddConstSymbol(st, "__INTOPTION", st.IntOption);
  EmitLine(st, PadRight("__INTOPTION", 15) + "  EQU  " + HexText(st.IntOption));
}

// EXT_RISE... or EXT_FALL...: true when the word is one (valid or not).
bool CompileEdgeTrigger(CompilerState& st, int last) {
  const std::string word = UpperCaseText(Word(st, last));
  const std::string_view head = std::string_view(word).substr(0, 8);
  const bool rise = head == "EXT_RISE";
  if (!rise && head != "EXT_FALL") return false;
  const std::string_view ending = std::string_view(word).substr(8);
  for (const EdgeEnding& e : kEdgeEndings) {
    if (e.ending != ending) continue;
    st.IntOption = rise ? e.rise : e.fall;
    DefineIntOption(st);
    return true;
  }
  // An ending that names no prescaler would leave the interrupt without a trigger.
  ReportError(st, Err::kInvalidParameter, last);
  return true;
}

// The rate of the line in interrupts per second, or nothing after error 8: a fractional rate is
// written as the three words a . b.
std::optional<double> RateOfLine(CompilerState& st, int last) {
  if (last >= 3 && Word(st, last - 1) == ".") {
    std::string text = Word(st, last - 2) + "." + Word(st, last);
    std::erase(text, '_');
    double rate = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, rate);
    if (ec != std::errc() || ptr != end || !std::isfinite(rate)) {
      ReportError(st, Err::kInvalidParameter, last - 2);
      return std::nullopt;
    }
    if (rate < 0.1) {
      ReportError(st, Err::kInvalidParameter, last - 2);
      return std::nullopt;
    }
    return rate;
  }
  // An integer rate must be a constant: a variable's address or an unknown word is no rate.
  std::optional<std::int64_t> value = IntegerConstantValue(st, last);
  if (!value || *value < 1) {
    ReportError(st, Err::kInvalidParameter, last);
    return std::nullopt;
  }
  return static_cast<double>(*value);
}

// A periodic RTCC interrupt: the count per interrupt (1..255) and the prescaler that make the
// rate. A rate that needs no count, more than 65535 counts or a prescaler beyond 1:256 sets no
// rate at all.
void CompileRateTrigger(CompilerState& st, int last) {
  std::optional<double> rate = RateOfLine(st, last);
  if (!rate) return;
  const double clock = static_cast<double>(st.ClockFreq);
  double n = RoundHalfEven(clock / *rate);
  if (n < 1 || n > 65535) {
    ReportError(st, Err::kInvalidParameter, last);
    return;
  }
  int k = 1;
  while (n > 255) {
    if (++k > kMaxPrescalerStep) {
      ReportError(st, Err::kInvalidParameter, last);
      return;
    }
    n = RoundHalfEven(static_cast<double>(st.ClockFreq >> (k - 1)) / *rate);
  }
  st.IntCount = static_cast<std::int32_t>(n);
  const double real = clock / std::ldexp(1.0, k - 1) / n;
  if (std::fabs(real - *rate) > 0.1) {
    char text[64];
    std::snprintf(text, sizeof text, "%12.3f", real);
    ReportWarningText(st, Warn::kInterruptRate, text);
  }
  st.IntOption = k == 1 ? 0x88 : 0x80 + (k - 2);
  DefineIntOption(st);
}

// The work registers and M (which the statements' port writes select) live in __INTPARAMFSR
// while the handler runs. On the small devices it is a six-byte array in the top bank, which the
// RAM map never hands out, so its bank is selected for the direct moves; on the SX48/52 it is
// reached through IND.
int EmitRegisterSave(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  if (st.IsSmallDevice()) {
    sink.Line("  BANK __INTPARAMFSR ; Use the bank of the save area");
    sink.Line("  MOV __INTPARAMFSR,__PARAM1");
    for (int n = 1; n < 5; ++n) sink.Line("  MOV __INTPARAMFSR+" + IntText(n) + ",__PARAM" + IntText(n + 1));
    sink.Line("  MOV W,M");
    sink.Line("  MOV __INTPARAMFSR+5,W");
  } else {
    sink.Line("  MOV FSR,#__INTPARAMFSR");
    sink.Line("  MOV IND,M");
    for (int n = 1; n <= 5; ++n) {
      sink.Line("  INC FSR");
      sink.Line("  MOV IND,__PARAM" + IntText(n));
    }
  }
  return sink.Words() - before;
}

int EmitRegisterRestore(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  if (st.IsSmallDevice()) {
    sink.Line("  BANK __INTPARAMFSR ; Use the bank of the save area");
    sink.Line("  MOV W,__INTPARAMFSR+5");
    sink.Line("  MOV M,W");
    sink.Line("  MOV __PARAM1,__INTPARAMFSR");
    for (int n = 1; n < 5; ++n) sink.Line("  MOV __PARAM" + IntText(n + 1) + ",__INTPARAMFSR+" + IntText(n));
  } else {
    sink.Line("  MOV FSR,#__INTPARAMFSR");
    sink.Line("  MOV M,IND");
    for (int n = 1; n <= 5; ++n) {
      sink.Line("  INC FSR");
      sink.Line("  MOV __PARAM" + IntText(n) + ",IND");
    }
  }
  return sink.Words() - before;
}

}  // namespace

// INTERRUPT [NOPRESERVE | NOCODE] [rate | a . b | EXT_RISEn | EXT_FALLn]
bool CompileInterruptStatement(CompilerState& st) {
  st.InterruptSeen = true;
  st.NoIntSave = false;
  st.IntOption = 0;
  st.IntCount = 0;
  // The handler must start at address 0, where a SUB or FUNC declared earlier has already put
  // its jump-table entry: the two would overlap and the output would not assemble.
  if (!st.SubTable.empty()) ReportError(st, Err::kInvalidParameter, 0);
  EmitLine(st, "ORG $000");
  const int n = st.ParamCount;
  const bool shapeOk = n <= 3 || (n == 4 && Word(st, 3) == ".") || (n == 5 && Word(st, 4) == ".");
  if (!shapeOk) {
    // Four or five words that are no option followed by a rate, or too many words.
    ReportError(st, Err::kInvalidParameterCount, 0);
  } else {
    const bool option = n >= 2 && IsSaveOption(Word(st, 2));
    if (option) st.NoIntSave = true;
    if ((n >= 2 && !option) || (n >= 3 && option)) {
      if (!CompileEdgeTrigger(st, n)) CompileRateTrigger(st, n);
    }
  }
  CodeSink sink = CodeSink::Writing(st);
  if (!st.NoIntSave) EmitRegisterSave(st, sink);
  if (!EqualsUpper(Word(st, 2), "NOCODE")) RestoreBank(st, sink);
  return true;
}

// SUB INTERRUPT [options]: the handler as a body that its ENDSUB closes.
bool CompileInterruptSub(CompilerState& st) {
  if (st.Body.InSub) {
    ReportError(st, Err::kSubOrFuncNested, 1);
    return false;
  }
  SaveSymbolCount(st);
  st.Symbols.LocalBitIndex = 0;
  EnterBody(st, false, false, true);
  // The line then reads INTERRUPT followed by its options.
  RemoveWord(st, 1);
  return CompileInterruptStatement(st);
}

// RETURNINT [value]: restores the work registers and returns; RETIW adds 256 minus the count to
// the RTCC, so the next interrupt comes that many counts after this one, however long the
// handler ran.
bool CompileReturnIntStatement(CompilerState& st) {
  if (st.Body.InSub && st.Body.InInterruptSub) st.Body.ReturnSeen = true;
  CodeSink sink = CodeSink::Writing(st);
  if (!st.NoIntSave) EmitRegisterRestore(st, sink);
  if (st.ParamCount == 2) {
    const Operand& value = *st.Operands[2];
    if (st.IntCount != 0) {
      ReportError(st, Err::kInvalidParameter, 2);
    } else if (OperandKind(value) == kConstant) {
      // 256 counts is the longest period; 0 would need W = 256.
      std::optional<std::int64_t> v = IntegerConstantValue(st, 2);
      if (!v || *v < 1 || *v > 256) {
        ReportError(st, Err::kInvalidParameter, 2);
      } else {
        EmitStackRelease(st, sink);
        sink.Line("  MOV W,#" + IntText(256 - *v));
        sink.Line("  RETIW");
      }
    } else if (OperandKind(value) == kByteVar && !IsWorkRegisterWord(st, 2)) {
      // W = 256 - value, computed in FSR, which RETIW restores.
      RestoreBank(st, sink);
      sink.Line("  MOV W," + value.OperandText());
      sink.Line("  CLR FSR");
      sink.Line("  SUB FSR,W");
      EmitStackRelease(st, sink);
      sink.Line("  MOV W,FSR");
      sink.Line("  RETIW");
    } else {
      ReportError(st, Err::kInvalidParameter, 2);
    }
  } else if (st.IntCount == 0) {
    EmitStackRelease(st, sink);
    sink.Line("  RETI");
  } else {
    EmitStackRelease(st, sink);
    sink.Line("  MOV W,#" + IntText(256 - st.IntCount));
    sink.Line("  RETIW");
  }
  st.Body.ReturnSeen = true;
  st.Flow.Unreachable = true;
  return true;
}

}  // namespace vortel
