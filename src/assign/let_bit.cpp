// Bit and indirect-bit destinations: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "assign/let.hpp"

namespace vortel {

void CompileLetBit(CompilerState& /*st*/) {}
void CompileLetIndirectBit(CompilerState& /*st*/) {}

}  // namespace vortel
