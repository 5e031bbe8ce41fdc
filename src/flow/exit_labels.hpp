// The stack of loop-exit labels: the label just after the end of each open FOR or DO loop.
// FOR and DO push it when they open a loop, NEXT and LOOP pop it when they close one, and EXIT
// and IF ... THEN EXIT jump to the label of the innermost loop, whichever kind it is.
#pragma once

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// Number of loops open now.
int ExitLabelDepth(const CompilerState& st);

// Opens a loop's exit label (cut to 32 characters, not yet used). With kMaxExitLabels loops
// already open nothing is pushed and the result is false: the caller refuses its loop.
bool PushExitLabel(CompilerState& st, std::string_view label);

// The innermost loop's exit label, now marked used; nullptr when no loop is open (the caller
// reports error 28 then).
const std::string* UseExitLabel(CompilerState& st);

// Whether an EXIT has jumped to the innermost loop's label (false when no loop is open).
bool ExitLabelUsed(const CompilerState& st);

// Closes the innermost loop; false when none is open (nothing changes then).
bool PopExitLabel(CompilerState& st);

// The jump to an exit label: "  JMP " and the label when it carries its own "@", else "  JMP @".
std::string ExitJumpLine(const std::string& label);

}  // namespace vortel
