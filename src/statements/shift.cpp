// SHIFTOUT and SHIFTIN: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileShiftoutStatement(CompilerState& /*st*/) { return false; }
bool CompileShiftinStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
