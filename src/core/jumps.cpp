// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileEndStatement(CompilerState& /*st*/) {}
void CompileGotoStatement(CompilerState& /*st*/) {}
void CompileGosubStatement(CompilerState& /*st*/) {}
void CompileReturnStatement(CompilerState& /*st*/) {}
void CompileExitStatement(CompilerState& /*st*/) {}

}  // namespace vortel
