// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

bool CompileIncStatement(CompilerState& /*st*/) { return false; }
bool CompileDecStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
