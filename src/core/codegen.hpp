// Code generators shared by many statements: the busy-wait delay, the bank restore after FSR
// was moved, and the loading of a call's arguments into the work registers.
//
// Each generator is written once against a CodeSink (core/output.hpp); the plain forms write
// through EmitLine and the ...Size forms only count, so a caller can size a jump before it emits
// the code it jumps over.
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
// stands on a line of its own; this happens when only counting, too.
//
// A wait longer than one set of loops can make (about 84 million cycles) repeats the set; a wait
// of more than kMaxDelayRepeats sets reports error 8 "INVALID PARAMETER" (when writing) and
// emits nothing.
inline constexpr int kMaxDelayRepeats = 64;

// Writes the delay and returns its words; a negative us only counts (its magnitude is the time).
int EmitDelay(CompilerState& st, std::int32_t overhead, double us);
// The same code into any sink (the sign of us is ignored).
int EmitDelay(CompilerState& st, CodeSink& sink, std::int32_t overhead, double us);
// The words EmitDelay(st, overhead, us) would emit; writes only the flush line described above.
int EmitDelaySize(CompilerState& st, std::int32_t overhead, double us);

// --- RestoreBank -----------------------------------------------------------------------------
// Re-selects CurrentBank after FSR was used: "  BANK b" on the SX18/20/28; "  CLR FSR" for bank
// 0 or "  MOV FSR,#b" on the SX48/52; "  MOV FSR,#v" on every device when BANK named a variable.
// Before any DEVICE the bank is the constant $00.
int RestoreBank(CompilerState& st);
int RestoreBank(CompilerState& st, CodeSink& sink);
int RestoreBankSize(CompilerState& st);

// --- LoadSubArguments ------------------------------------------------------------------------
// Loads the arguments of a call, words firstWord, firstWord + 2, ... up to ParamCount, into
// __PARAM1 onward by their kind and the routine's declared argument types, and returns the
// number of work registers they fill. subIndex is the routine's 1-based index in SubTable; 0 (a
// GOSUB to a label that is no declared routine) loads every argument as untyped. A type past
// the fifth argument counts as not given.
//
// Only __PARAM1 to __PARAM5 exist: an argument that does not fit in them is not loaded but still
// counted, so that the caller's check against the routine's limits reports it; with subIndex 0
// there is no such check and error 10 "INVALID NUMBER OF PARAMETERS" is reported here.
int LoadSubArguments(CompilerState& st, int subIndex, int firstWord);
int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord);

}  // namespace vortel
