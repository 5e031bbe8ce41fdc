// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

bool CompileLookupStatement(CompilerState& /*st*/) { return false; }
bool CompileLookdownStatement(CompilerState& /*st*/) { return false; }
bool CompileGetStatement(CompilerState& /*st*/) { return false; }
bool CompilePutStatement(CompilerState& /*st*/) { return false; }
bool CompileStrStatement(CompilerState& /*st*/) { return false; }
bool CompileHexStrStatement(CompilerState& /*st*/) { return false; }
bool CompileValStatement(CompilerState& /*st*/) { return false; }
bool CompileHexValStatement(CompilerState& /*st*/) { return false; }
bool CompilePauseStatement(CompilerState& /*st*/) { return false; }
bool CompilePauseUsStatement(CompilerState& /*st*/) { return false; }
bool CompileHighStatement(CompilerState& /*st*/) { return false; }
bool CompileLowStatement(CompilerState& /*st*/) { return false; }
bool CompileToggleStatement(CompilerState& /*st*/) { return false; }
bool CompileInputStatement(CompilerState& /*st*/) { return false; }
bool CompileOutputStatement(CompilerState& /*st*/) { return false; }
bool CompileReverseStatement(CompilerState& /*st*/) { return false; }
bool CompileDataStatement(CompilerState& /*st*/) { return false; }
bool CompileWdataStatement(CompilerState& /*st*/) { return false; }
bool CompileReadStatement(CompilerState& /*st*/, int /*unused*/) { return false; }
bool CompileCdataStatement(CompilerState& /*st*/) { return false; }
bool CompileCreadStatement(CompilerState& /*st*/, int /*unused*/) { return false; }
bool CompileRandomStatement(CompilerState& /*st*/) { return false; }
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
bool CompileTimerStatement(CompilerState& /*st*/, int /*unused*/) { return false; }
bool CompileCompareStatement(CompilerState& /*st*/) { return false; }
bool CompilePullupStatement(CompilerState& /*st*/) { return false; }
bool CompileSchmittStatement(CompilerState& /*st*/) { return false; }
bool CompileCmosStatement(CompilerState& /*st*/) { return false; }
bool CompileTtlStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
