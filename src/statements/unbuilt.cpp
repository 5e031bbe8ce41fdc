// Statements not built yet: each declines its line, which is then reported as unknown.
#include "core/handlers.hpp"

namespace vortel {

void CompileLookupStatement(CompilerState& /*st*/) {}
void CompileLookdownStatement(CompilerState& /*st*/) {}
void CompileGetStatement(CompilerState& /*st*/) {}
void CompilePutStatement(CompilerState& /*st*/) {}
void CompileStrStatement(CompilerState& /*st*/) {}
void CompileHexStrStatement(CompilerState& /*st*/) {}
void CompileValStatement(CompilerState& /*st*/) {}
void CompileHexValStatement(CompilerState& /*st*/) {}
void CompileDataStatement(CompilerState& /*st*/) {}
void CompileWdataStatement(CompilerState& /*st*/) {}
void CompileReadStatement(CompilerState& /*st*/, int /*unused*/) {}
void CompileCdataStatement(CompilerState& /*st*/) {}
void CompileCreadStatement(CompilerState& /*st*/, int /*unused*/) {}
void CompileRandomStatement(CompilerState& /*st*/) {}
void CompileSeroutStatement(CompilerState& /*st*/) {}
void CompileSerinStatement(CompilerState& /*st*/) {}
void CompileShiftoutStatement(CompilerState& /*st*/) {}
void CompileShiftinStatement(CompilerState& /*st*/) {}
void CompileRctimeStatement(CompilerState& /*st*/) {}
void CompileAnalogInStatement(CompilerState& /*st*/) {}
void CompilePwmStatement(CompilerState& /*st*/) {}
void CompilePulsinStatement(CompilerState& /*st*/) {}
void CompilePulsoutStatement(CompilerState& /*st*/) {}
void CompileCountStatement(CompilerState& /*st*/) {}
void CompileFreqoutStatement(CompilerState& /*st*/) {}
void CompileSoundStatement(CompilerState& /*st*/) {}
void CompileDjnzStatement(CompilerState& /*st*/) {}
void CompileIdStatement(CompilerState& /*st*/) {}
void CompileSwapStatement(CompilerState& /*st*/) {}
void CompileXoutStatement(CompilerState& /*st*/) {}
void CompilePutBitStatement(CompilerState& /*st*/) {}
void CompileGetBitStatement(CompilerState& /*st*/) {}
void CompileI2cStartStatement(CompilerState& /*st*/) {}
void CompileI2cStopStatement(CompilerState& /*st*/) {}
void CompileI2cSendStatement(CompilerState& /*st*/) {}
void CompileI2cRecvStatement(CompilerState& /*st*/) {}
void CompileI2cSpeedStatement(CompilerState& /*st*/) {}
void CompileOwResetStatement(CompilerState& /*st*/) {}
void CompileOwRdBitStatement(CompilerState& /*st*/) {}
void CompileOwRdByteStatement(CompilerState& /*st*/) {}
void CompileOwWrBitStatement(CompilerState& /*st*/) {}
void CompileOwWrByteStatement(CompilerState& /*st*/) {}

}  // namespace vortel
