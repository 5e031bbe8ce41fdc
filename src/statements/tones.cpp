// FREQOUT and SOUND: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileFreqoutStatement(CompilerState& /*st*/) { return false; }
bool CompileSoundStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
