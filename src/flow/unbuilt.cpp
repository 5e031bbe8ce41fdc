// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileIfStatement(CompilerState& /*st*/) {}
void CompileElseStatement(CompilerState& /*st*/) {}
void CompileElseIfStatement(CompilerState& /*st*/) {}
void CompileEndIfStatement(CompilerState& /*st*/) {}
void CompileDoStatement(CompilerState& /*st*/) {}
void CompileLoopStatement(CompilerState& /*st*/) {}

}  // namespace vortel
