// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

bool CompileIfStatement(CompilerState& /*st*/) { return false; }
bool CompileElseStatement(CompilerState& /*st*/) { return false; }
bool CompileElseIfStatement(CompilerState& /*st*/) { return false; }
bool CompileEndIfStatement(CompilerState& /*st*/) { return false; }
bool CompileDoStatement(CompilerState& /*st*/) { return false; }
bool CompileLoopStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
