// One-byte array element destinations: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "assign/let.hpp"

namespace vortel {

bool CompileLetArrayElement(CompilerState& /*st*/) { return false; }

}  // namespace vortel
