#include "core/codegen.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "core/loaders.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double below = std::floor(x);
  double fraction = x - below;
  if (fraction > 0.5) return below + 1.0;
  if (fraction < 0.5) return below;
  return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

// --- EmitDelay -------------------------------------------------------------------------------

namespace {

// Cycle costs of the delay loops. A "DJNZ r,@t" takes 5 cycles when it jumps (PAGE, DECSZ, JMP)
// and 3 when it falls through (PAGE, then DECSZ skipping the JMP). A counter loaded with v
// (1 to 256, 256 written as #0) makes its DJNZ jump v - 1 times. The middle and the outer DJNZ
// jump back to the inner DJNZ, whose counter is 0 by then, so every later round of a loop runs
// the loops inside it in full.
constexpr std::int64_t kInnerFull = 5 * 256 - 2;                      // inner loop from 0: 1278
constexpr std::int64_t kMiddleRound = 5 + kInnerFull;                 // 1283
constexpr std::int64_t kMiddleFull = kInnerFull + 255 * kMiddleRound + 3;  // 328446
constexpr std::int64_t kOuterRound = 5 + kMiddleFull;                 // 328451

// So a set of loops with the counters a (inner), b (middle) and c (outer) takes
//   the inner loop alone:  5a                                 (load 2, then 5a - 2)
//   two loops:             5a + 1283 (b - 1) + 5              (two loads, the middle's last DJNZ)
//   three loops:           5a + 1283 (b - 1) + 328451 (c - 1) + 10
// cycles, and padding adds what no counter value makes.
constexpr std::int64_t kTwoLoopsFixed = 5;
constexpr std::int64_t kThreeLoopsFixed = 10;

// The longest wait of the inner loop alone, and of the inner and middle loops, that a few
// "JMP @$+2"/"NOP" lines of padding still beat using one loop more.
constexpr std::int64_t kOneLoopMax = 5 * 256 + 12;
constexpr std::int64_t kInnerMiddleMax = 255 * kMiddleRound + 5 * 256 + 4;  // rounds plus inner
constexpr std::int64_t kTwoLoopsMax = kTwoLoopsFixed + kInnerMiddleMax + 11;
constexpr std::int64_t kThreeLoopsMax = kThreeLoopsFixed + 255 * kOuterRound + kInnerMiddleMax;

// One set of loops: the counter values (0 = loop not used) and the cycles left for padding.
struct DelayLoops {
  int outer = 0;
  int middle = 0;
  int inner = 0;
  std::int64_t pad = 0;
};

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The inner counter for r cycles of inner passes and padding.
void FitInner(std::int64_t r, DelayLoops& loops) {
  std::int64_t a = r / 5;
  if (a > 256) a = 256;
  loops.inner = static_cast<int>(a);
  loops.pad = r - 5 * a;
}

// The middle and inner counters for r cycles of middle rounds, inner passes and padding: the
// fewest middle rounds that leave at most a full inner loop, but at least one inner pass.
void FitMiddleInner(std::int64_t r, DelayLoops& loops) {
  std::int64_t rounds = CeilDiv(r - (5 * 256 + 4), kMiddleRound);
  if (rounds > 255) rounds = 255;
  if (rounds > 0 && r - rounds * kMiddleRound < 5) --rounds;
  loops.middle = static_cast<int>(rounds + 1);
  FitInner(r - rounds * kMiddleRound, loops);
}

DelayLoops PlanDelay(std::int64_t cycles) {
  DelayLoops loops;
  if (cycles < 5) {
    loops.pad = cycles;
  } else if (cycles <= kOneLoopMax) {
    FitInner(cycles, loops);
  } else if (cycles <= kTwoLoopsMax) {
    FitMiddleInner(cycles - kTwoLoopsFixed, loops);
  } else {
    std::int64_t r = cycles - kThreeLoopsFixed;
    std::int64_t rounds = CeilDiv(r - kInnerMiddleMax, kOuterRound);
    if (rounds < 1) rounds = 1;
    if (rounds > 1 && r - rounds * kOuterRound < 5) --rounds;
    loops.outer = static_cast<int>(rounds + 1);
    FitMiddleInner(r - rounds * kOuterRound, loops);
  }
  return loops;
}

std::string CounterLoad(const char* reg, int value) {
  return std::string("  MOV ") + reg + (value == 256 ? std::string(",#0") : ",#" + IntText(value));
}

void EmitLoops(CodeSink& sink, const DelayLoops& loops) {
  if (loops.outer > 0) sink.Line(CounterLoad("__PARAM2", loops.outer));
  if (loops.middle > 0) sink.Line(CounterLoad("__PARAM3", loops.middle));
  if (loops.inner > 0) {
    sink.Line(CounterLoad("__PARAM4", loops.inner));
    sink.Line("  DJNZ __PARAM4,@$");
    if (loops.middle > 0) sink.Line("  DJNZ __PARAM3,@$-3");
    if (loops.outer > 0) sink.Line("  DJNZ __PARAM2,@$-6");
  }
  std::int64_t pad = loops.pad;
  while (pad > 3) {
    sink.Line("  JMP @$+2");
    pad -= 4;
  }
  while (pad > 0) {
    sink.Line("  NOP");
    --pad;
  }
}

}  // namespace

int EmitDelay(CompilerState& st, CodeSink& sink, std::int32_t overhead, double us) {
  double exact = static_cast<double>(st.Freq) / 1000000.0 * std::fabs(us);
  if (std::isnan(exact)) exact = 0.0;
  double cycles = RoundHalfEven(exact) - static_cast<double>(overhead);
  if (cycles < 1.0 && !st.SourceLine.empty()) EmitLine(st, "");
  if (cycles < 1.0) return 0;
  if (cycles > static_cast<double>(kMaxDelayRepeats) * static_cast<double>(kThreeLoopsMax)) {
    if (sink.IsWriting()) ReportError(st, Err::kInvalidParameter, 0);
    return 0;
  }
  int start = sink.Words();
  auto left = static_cast<std::int64_t>(cycles);
  // A wait beyond one set of loops repeats full sets; the last one makes the rest.
  while (left > kThreeLoopsMax) {
    EmitLoops(sink, PlanDelay(kThreeLoopsMax));
    left -= kThreeLoopsMax;
  }
  EmitLoops(sink, PlanDelay(left));
  return sink.Words() - start;
}

int EmitDelay(CompilerState& st, std::int32_t overhead, double us) {
  CodeSink sink = us < 0 ? CodeSink::Counting() : CodeSink::Writing(st);
  return EmitDelay(st, sink, overhead, us);
}

int EmitDelaySize(CompilerState& st, std::int32_t overhead, double us) {
  CodeSink sink = CodeSink::Counting();
  return EmitDelay(st, sink, overhead, us);
}

// --- RestoreBank -----------------------------------------------------------------------------

int RestoreBank(CompilerState& st, CodeSink& sink) {
  const Operand* bank = st.symbols.CurrentBank;
  if (bank == nullptr) {
    // Before DEVICE has set it, the bank is the constant $00.
    return sink.Line(st.IsBigDevice() ? "  CLR FSR" : "  BANK $00");
  }
  if (OperandKind(*bank) != kConstant) return sink.Line("  MOV FSR,#" + bank->OperandText());
  if (st.IsBigDevice()) {
    if (bank->OperandAddress() == 0) return sink.Line("  CLR FSR");
    return sink.Line("  MOV FSR,#" + bank->OperandText());
  }
  return sink.Line("  BANK " + bank->OperandText());
}

int RestoreBank(CompilerState& st) {
  CodeSink sink = CodeSink::Writing(st);
  return RestoreBank(st, sink);
}

int RestoreBankSize(CompilerState& st) {
  CodeSink sink = CodeSink::Counting();
  return RestoreBank(st, sink);
}

// --- LoadSubArguments ------------------------------------------------------------------------

namespace {

constexpr int kLastParam = 5;  // __PARAM5; there is no __PARAM6

enum ArgType : std::uint8_t { kUntyped = 0, kByteArg = 1, kWordArg = 2 };

// How an argument is loaded.
enum class ArgForm {
  kWord,            // word variable, 2 registers
  kWordFirstByte,   // word variable passed as a BYTE: its low byte
  kByte,            // byte variable
  kByteAsWord,      // byte variable passed as a WORD: widened
  kElement,         // array, element or local: as many bytes as the type asks
  kBit,
  kBitAsWord,
  kArrayBit,        // bit of an element or a local, through FSR
  kArrayBitAsWord,
  kText,            // a quoted text placed in the code; its address is passed
  kByteConstant,
  kWordConstant,
  kWordConstantLowByte,  // negative or "-" constant passed as a BYTE: the low byte of its 16 bits
  kByteConstantAsWord,
  kFraction,        // 4 bytes, most significant first
  kSymbolValue,     // any other word: its text as a 16-bit value
};

std::string Param(int n) { return "__PARAM" + IntText(n); }

int DeclaredType(const CompilerState& st, int subIndex, int k) {
  if (subIndex < 1 || subIndex > static_cast<int>(st.SubTable.size())) return kUntyped;
  int entry = k / 2 - 1;
  if (entry < 1 || entry > 5) return kUntyped;
  return st.SubTable[static_cast<std::size_t>(subIndex - 1)].ArgType[static_cast<std::size_t>(entry)];
}

ArgForm FormOf(const CompilerState& st, const Operand& op, int k, int type) {
  const std::string& prefix = st.ParamPrefix[static_cast<std::size_t>(k)];
  switch (OperandKind(op)) {
    case kWordVar: return type == kByteArg ? ArgForm::kWordFirstByte : ArgForm::kWord;
    case kByteVar: return type == kWordArg ? ArgForm::kByteAsWord : ArgForm::kByte;
    case kArray: return ArgForm::kElement;
    case kBitVar: return type == kWordArg ? ArgForm::kBitAsWord : ArgForm::kBit;
    // A bit of an element passes its value, as a bit variable does, not its byte's address.
    case kArrayBit: return type == kWordArg ? ArgForm::kArrayBitAsWord : ArgForm::kArrayBit;
    case kConstant: {
      if (IsTextWord(st, k)) return ArgForm::kText;
      std::int32_t value = op.OperandAddress();
      // A negative value or a "-" needs its high byte too, unless the argument is declared a
      // byte: then only the low byte goes, and the call passes the one byte it was declared to.
      if (value > 255 || value < 0 || prefix == "-") {
        return type == kByteArg ? ArgForm::kWordConstantLowByte : ArgForm::kWordConstant;
      }
      if (op.OperandElementCount() < 2 && type != kWordArg) return ArgForm::kByteConstant;
      // Two bytes of a constant: "~" complements both of them.
      if (prefix == "~") return ArgForm::kWordConstant;
      return ArgForm::kByteConstantAsWord;
    }
    case kFloatConstant: return ArgForm::kFraction;
    default: return ArgForm::kSymbolValue;
  }
}

// Bytes of an element argument: one per byte of the operand when untyped.
int ElementBytes(const Operand& op, int type) {
  if (type == kByteArg) return 1;
  if (type == kWordArg) return 2;
  return op.OperandElementCount() > 1 ? op.OperandElementCount() : 1;
}

int Registers(ArgForm form, const Operand& op, int type) {
  switch (form) {
    case ArgForm::kWordFirstByte:
    case ArgForm::kByte:
    case ArgForm::kBit:
    case ArgForm::kArrayBit:
    case ArgForm::kByteConstant:
    case ArgForm::kWordConstantLowByte:
      return 1;
    case ArgForm::kElement: return ElementBytes(op, type);
    case ArgForm::kFraction: return 4;
    default: return 2;
  }
}

void LoadArgument(CompilerState& st, CodeSink& sink, ArgForm form, const Operand& op, int k, int type,
                  int r) {
  const std::string& prefix = st.ParamPrefix[static_cast<std::size_t>(k)];
  std::string high = Param(r + 1);
  switch (form) {
    case ArgForm::kWord:
      LoadWordVarToParams(st, sink, k, r);
      break;
    case ArgForm::kWordFirstByte:
    case ArgForm::kByte:
      LoadByteVarToParam(st, sink, k, r);
      break;
    case ArgForm::kByteAsWord:
      LoadByteVarToParam(st, sink, k, r);
      if (prefix == "-") {
        // The 16-bit negative: the high byte is $FF unless the value was 0, which the INC of
        // the load left in Z.
        sink.Line("  MOV " + high + ",#$FF");
        sink.Line("  SNZ");
      }
      sink.Line("  CLR " + high);
      break;
    case ArgForm::kElement: {
      int bytes = ElementBytes(op, type);
      if (type == kWordArg) {
        EmitElementWordLoad(st, sink, op, prefix, r, false, true);
      } else {
        EmitElementBytesLoad(st, sink, op, prefix, r, bytes, false, true);
      }
      break;
    }
    case ArgForm::kBit:
      LoadBitVarToParam(st, sink, k, r);
      break;
    case ArgForm::kBitAsWord:
    case ArgForm::kArrayBitAsWord:
      if (form == ArgForm::kBitAsWord) {
        LoadBitVarToParam(st, sink, k, r);
      } else {
        LoadArrayBitToParam(st, sink, k, r);
      }
      // 0 and 1 widen with a clear high byte; the 0 or -1 of "-" copies its low byte.
      sink.Line(prefix == "-" ? "  MOV " + high + "," + Param(r) : "  CLR " + high);
      break;
    case ArgForm::kArrayBit:
      LoadArrayBitToParam(st, sink, k, r);
      break;
    case ArgForm::kText:
      LoadTextAddressParams(st, sink, k, r);
      break;
    case ArgForm::kByteConstant:
      LoadConstantParam(st, sink, k, r);
      break;
    case ArgForm::kWordConstant:
      LoadWordConstantParams(st, sink, k, r);
      break;
    case ArgForm::kWordConstantLowByte:
      LoadConstantLowByteParam(st, sink, k, r);
      break;
    case ArgForm::kByteConstantAsWord:
      LoadConstantParam(st, sink, k, r);
      sink.Line("  CLR " + high);
      break;
    case ArgForm::kFraction:
      LoadFractionParams(st, sink, k, r);
      break;
    case ArgForm::kSymbolValue:
      LoadSymbolValueParams(st, sink, k, r);
      break;
  }
}

}  // namespace

int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord) {
  int filled = 0;
  bool tooMany = false;
  // The loads of the other arguments go through W, so W's own value is loaded first, into the
  // registers that its place in the list gives it; the second pass loads the rest.
  for (const bool wPass : {true, false}) {
    int r = 1;
    for (int k = firstWord; k >= 1 && k <= st.ParamCount; k += 2) {
      const Operand* op = st.Operands[static_cast<std::size_t>(k)];
      if (op == nullptr) op = st.Temp;
      if (op == nullptr) continue;
      int type = DeclaredType(st, subIndex, k);
      ArgForm form = FormOf(st, *op, k, type);
      int registers = Registers(form, *op, type);
      if (r + registers - 1 > kLastParam) {
        tooMany = true;
      } else if (IsWorkRegisterWord(st, k) == wPass) {
        LoadArgument(st, sink, form, *op, k, type, r);
      }
      r += registers;
    }
    filled = r - 1;
  }
  if (tooMany && subIndex == 0) ReportError(st, Err::kInvalidParameterCount, 0);
  return filled;
}

int LoadSubArguments(CompilerState& st, int subIndex, int firstWord) {
  CodeSink sink = CodeSink::Writing(st);
  return LoadSubArguments(st, sink, subIndex, firstWord);
}

}  // namespace vortel
