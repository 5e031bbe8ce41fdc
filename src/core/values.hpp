// Value placement: operands into the work registers __PARAM1 to __PARAM5.
#pragma once

#include <cstdint>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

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
int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord);

}  // namespace vortel
