// PULSIN, PULSOUT, PWM and COUNT: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompilePulsinStatement(CompilerState& /*st*/) { return false; }
bool CompilePulsoutStatement(CompilerState& /*st*/) { return false; }
bool CompilePwmStatement(CompilerState& /*st*/) { return false; }
bool CompileCountStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
