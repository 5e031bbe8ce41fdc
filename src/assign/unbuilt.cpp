// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileIncStatement(CompilerState& /*st*/) {}
void CompileDecStatement(CompilerState& /*st*/) {}

}  // namespace vortel
