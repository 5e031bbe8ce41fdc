// The byte group: assignments whose destination is a byte variable or W.
#pragma once

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// The group's dispatcher is CompileLetByte (assign/let.hpp). Its handlers:

// x = F args: the call, then the result's low byte into x.
bool CompileByteFuncCall(CompilerState& st, CodeSink& sink, int subIndex);
// x = a, for every kind of a.
bool CompileByteCopy(CompilerState& st, CodeSink& sink);

}  // namespace vortel
