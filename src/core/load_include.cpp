// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileIncludeStatement(CompilerState& /*st*/) {}
void CompileLoadStatement(CompilerState& /*st*/) {}

}  // namespace vortel
