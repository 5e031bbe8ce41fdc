// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileBankStatement(CompilerState& /*st*/) {}
void CompileRemStatement(CompilerState& /*st*/) {}
void CompileSleepStatement(CompilerState& /*st*/) {}
void CompileResetWdtStatement(CompilerState& /*st*/) {}
void CompileAddressStatement(CompilerState& /*st*/) {}
void CompileIrcCalStatement(CompilerState& /*st*/) {}
void CompileBreakStatement(CompilerState& /*st*/) {}
void CompileWatchStatement(CompilerState& /*st*/) {}
void CompileNopStatement(CompilerState& /*st*/) {}

}  // namespace vortel
