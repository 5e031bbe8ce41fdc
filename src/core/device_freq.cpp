// Not built yet: each statement here declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileDeviceStatement(CompilerState& /*st*/) {}
void CompileFreqStatement(CompilerState& /*st*/) {}

}  // namespace vortel
