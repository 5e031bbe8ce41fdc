// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

bool CompileSeroutStatement(CompilerState& /*st*/) { return false; }
bool CompileSerinStatement(CompilerState& /*st*/) { return false; }
bool CompileShiftoutStatement(CompilerState& /*st*/) { return false; }
bool CompileShiftinStatement(CompilerState& /*st*/) { return false; }
bool CompileRctimeStatement(CompilerState& /*st*/) { return false; }
bool CompileAnalogInStatement(CompilerState& /*st*/) { return false; }
bool CompilePwmStatement(CompilerState& /*st*/) { return false; }
bool CompilePulsinStatement(CompilerState& /*st*/) { return false; }
bool CompilePulsoutStatement(CompilerState& /*st*/) { return false; }
bool CompileCountStatement(CompilerState& /*st*/) { return false; }
bool CompileFreqoutStatement(CompilerState& /*st*/) { return false; }
bool CompileSoundStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cStartStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cStopStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cSendStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cRecvStatement(CompilerState& /*st*/) { return false; }
bool CompileI2cSpeedStatement(CompilerState& /*st*/) { return false; }
bool CompileOwResetStatement(CompilerState& /*st*/) { return false; }
bool CompileOwRdBitStatement(CompilerState& /*st*/) { return false; }
bool CompileOwRdByteStatement(CompilerState& /*st*/) { return false; }
bool CompileOwWrBitStatement(CompilerState& /*st*/) { return false; }
bool CompileOwWrByteStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
