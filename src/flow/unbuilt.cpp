// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileBranchStatement(CompilerState& /*st*/) {}
void CompileOnStatement(CompilerState& /*st*/) {}
void CompileForStatement(CompilerState& /*st*/) {}
void CompileNextStatement(CompilerState& /*st*/) {}

}  // namespace vortel
