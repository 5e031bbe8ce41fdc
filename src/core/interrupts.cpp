// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileInterruptStatement(CompilerState& /*st*/) {}
void CompileInterruptSub(CompilerState& /*st*/) {}
void CompileReturnIntStatement(CompilerState& /*st*/) {}

}  // namespace vortel
