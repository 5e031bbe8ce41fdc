// The word group: assignments whose destination is a word variable (x_LSB, x_MSB).
#pragma once

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// The group's dispatcher is CompileLetWord (assign/let.hpp). Its form handlers:

// x = F args: the call, then the result into x (a one-byte result clears x_MSB).
bool CompileWordFuncCall(CompilerState& st, CodeSink& sink, int subIndex);
// x = a, for every kind of a; also the first step of most operator forms (x := a, then the
// operator works on x in place).
bool CompileWordCopy(CompilerState& st, CodeSink& sink);
// x = lo , hi.
bool CompileWordFromBytes(CompilerState& st, CodeSink& sink);
// x = ABS a, x = SGN a.
bool CompileWordAbs(CompilerState& st, CodeSink& sink);
bool CompileWordSgn(CompilerState& st, CodeSink& sink);

}  // namespace vortel
