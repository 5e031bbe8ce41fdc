// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileFuncDeclaration(CompilerState& /*st*/) {}
void CompileSubDeclaration(CompilerState& /*st*/) {}
void BeginSubBody(CompilerState& /*st*/) {}
void BeginFuncBody(CompilerState& /*st*/) {}
void CompileEndSub(CompilerState& /*st*/) {}
void CompileEndFunc(CompilerState& /*st*/) {}
void CompileStackDeclaration(CompilerState& /*st*/) {}

}  // namespace vortel
