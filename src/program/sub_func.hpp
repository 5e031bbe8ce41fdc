// Services of the SUB, FUNC and TASK bodies that the declarations share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// Sets the body state for a body that opens now: its kind, no stack bytes, no RETURN yet, and
// its start reachable.
void EnterBody(CompilerState& st, bool isFunc, bool isTask, bool isInterrupt);

// Opens a SUB, FUNC or TASK body once its checks have passed: writes the body's label and sets
// the body state (InSub, the kind of body, no stack bytes, no RETURN yet).
void OpenBody(CompilerState& st, const std::string& label, bool isFunc, bool isTask);

}  // namespace vortel
