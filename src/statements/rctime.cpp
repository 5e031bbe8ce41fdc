// RCTIME and ANALOGIN: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileRctimeStatement(CompilerState& /*st*/) { return false; }
bool CompileAnalogInStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
