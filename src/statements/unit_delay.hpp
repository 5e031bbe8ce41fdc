// The unit delay of the measuring and pulsing loops (PULSIN, PULSOUT, RCTIME), for loops that
// keep a 16-bit count in __PARAM1 and __PARAM2.
//
// The busy-wait delay counts in __PARAM4, __PARAM3 and, for a wait beyond about 328,000 cycles,
// __PARAM2 too, which would overwrite the high byte of such a count. A longer unit is therefore
// a few equal rounds of a shorter one, counted in __PARAM5, and the cycles the rounds cannot
// share out evenly follow them.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/delay.hpp"
#include "core/output.hpp"
#include "core/state.hpp"
#include "core/text.hpp"

namespace vortel {

// The longest wait the delay makes with __PARAM4 and __PARAM3 alone (with some room).
inline constexpr double kLongestTwoCounterWait = 300000.0;

// A wait of us microseconds less `overhead` cycles that never writes __PARAM1 or __PARAM2.
inline int UnitDelayKeepingCount(CompilerState& st, CodeSink& sink, std::int32_t overhead, double us) {
  const double perUs = static_cast<double>(st.Freq) / 1000000.0;
  const double cycles = RoundHalfEven(perUs * us) - static_cast<double>(overhead);
  if (!(cycles > kLongestTwoCounterWait) || perUs <= 0.0) return EmitDelay(st, sink, overhead, us);
  // Each round is its delay and a DJNZ (5 cycles, 3 on the last round); the load takes 2.
  const double rounds = std::ceil(cycles / kLongestTwoCounterWait);
  if (rounds > 255.0) {
    sink.Report(Err::kInvalidParameter, 0);
    return 0;
  }
  const double body = cycles - 5.0 * rounds;
  const double each = std::floor(body / rounds);
  const double rest = body - each * rounds;
  CodeSink counting = CodeSink::Counting();
  const int eachWords = EmitDelay(st, counting, 0, each / perUs);
  int words = sink.Line("  MOV __PARAM5,#" + IntText(static_cast<std::int64_t>(rounds)));
  words += EmitDelay(st, sink, 0, each / perUs);
  words += sink.Line("  DJNZ __PARAM5,@$-" + IntText(eachWords));
  if (rest >= 1.0) words += EmitDelay(st, sink, 0, rest / perUs);
  return words;
}

inline int UnitDelayKeepingCountWords(CompilerState& st, std::int32_t overhead, double us) {
  CodeSink counting = CodeSink::Counting();
  return UnitDelayKeepingCount(st, counting, overhead, us);
}

}  // namespace vortel
