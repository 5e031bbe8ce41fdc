// The 1-Wire bus: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "core/handlers.hpp"

namespace vortel {

bool CompileOwResetStatement(CompilerState& /*st*/) { return false; }
bool CompileOwRdBitStatement(CompilerState& /*st*/) { return false; }
bool CompileOwRdByteStatement(CompilerState& /*st*/) { return false; }
bool CompileOwWrBitStatement(CompilerState& /*st*/) { return false; }
bool CompileOwWrByteStatement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
