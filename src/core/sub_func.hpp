// Services of the SUB and FUNC bodies that the statements which leave a body share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// Gives back the stack bytes of the open body (LocalBytes, which stays as it is):
// "  DEC __STACKPTR" for one byte, "  SUB __STACKPTR,#" and the count for more, nothing for
// none. Returns the program words.
int EmitStackRelease(const CompilerState& st, CodeSink& sink);

// Opens a SUB, FUNC or TASK body once its checks have passed: writes the body's label and sets
// the body state (InSub, the kind of body, no stack bytes, no RETURN yet).
void OpenBody(CompilerState& st, const std::string& label, bool isFunc, bool isTask);

}  // namespace vortel
