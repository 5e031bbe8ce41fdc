// The release of a body's stack bytes, written by every statement that leaves a body (RETURN,
// ENDSUB, ENDFUNC, ENDTASK, RETURNINT).
#pragma once

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// Gives back the stack bytes of the open body (LocalBytes, which stays as it is):
// "  DEC __STACKPTR" for one byte, "  SUB __STACKPTR,#" and the count for more, nothing for
// none. Returns the program words.
int EmitStackRelease(const CompilerState& st, CodeSink& sink);

}  // namespace vortel
