// SEROUT and SERIN: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileSeroutStatement(CompilerState& /*st*/) { return false; }
bool CompileSerinStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
