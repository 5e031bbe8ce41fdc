// Bit and indirect-bit destinations: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "assign/let.hpp"

namespace vortel {

bool CompileLetBit(CompilerState& /*st*/) { return false; }
bool CompileLetIndirectBit(CompilerState& /*st*/) { return false; }

}  // namespace vortel
