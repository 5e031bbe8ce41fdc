// The busy-wait delay: nested DJNZ loops for an exact number of cycles at Freq.
#pragma once

#include <cstdint>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// Rounds to the nearest integer, a half to the even neighbour (2.5 gives 2, 3.5 gives 4). Every
// timing constant computed from Freq rounds this way.
double RoundHalfEven(double x);

// --- EmitDelay -------------------------------------------------------------------------------
// A busy-wait of us microseconds at Freq, less `overhead` cycles that the caller's own code
// spends, as nested DJNZ loops on __PARAM4 (inner), __PARAM3 and __PARAM2 (outer), then
// "JMP @$+2" (4 cycles) and "NOP" lines for the cycles the loops cannot make. The code takes
// exactly round(Freq / 1e6 * us) - overhead cycles (none when that is below 1). When it takes
// no cycle and a source line is pending, an empty line is written so that the source comment
// stands on a line of its own.
//
// A wait longer than one set of loops can make (about 84 million cycles) repeats the set; a wait
// of more than kMaxDelayRepeats sets reports error 8 "INVALID PARAMETER" and
// emits nothing.
inline constexpr int kMaxDelayRepeats = 64;

// Writes the delay into the sink and returns its words.
int EmitDelay(CompilerState& st, CodeSink& sink, std::int32_t overhead, double us);

}  // namespace vortel
