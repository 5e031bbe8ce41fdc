#include "core/delay.hpp"

#include <cmath>
#include <cstdint>
#include <string>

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
  double exact = static_cast<double>(st.Freq) / 1000000.0 * us;
  if (std::isnan(exact)) exact = 0.0;
  double cycles = RoundHalfEven(exact) - static_cast<double>(overhead);
  if (cycles < 1.0 && !st.SourceLine.empty()) sink.Line("");
  if (cycles < 1.0) return 0;
  if (cycles > static_cast<double>(kMaxDelayRepeats) * static_cast<double>(kThreeLoopsMax)) {
    sink.Report(Err::kInvalidParameter, 0);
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


}  // namespace vortel
