// The I2C master: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileI2cStartStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cStopStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cSendStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cRecvStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cSpeedStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
