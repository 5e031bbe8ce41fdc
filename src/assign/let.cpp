// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileLetStatement(CompilerState& /*st*/) {}

}  // namespace vortel
