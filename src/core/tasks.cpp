// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/end_of_run.hpp"
#include "core/handlers.hpp"

namespace vortel {

void CompileTaskDeclaration(CompilerState& /*st*/) {}
void BeginTaskBody(CompilerState& /*st*/) {}
void CompileEndTask(CompilerState& /*st*/) {}
void CompileTasksStatement(CompilerState& /*st*/) {}
void CompilePauseTicksStatement(CompilerState& /*st*/) {}

void WriteRunTasksRoutine(CompilerState& /*st*/) {}

}  // namespace vortel
