// Words held in arrays: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "assign/let.hpp"

namespace vortel {

bool CompileLetArrayWord(CompilerState& /*st*/) { return false; }

}  // namespace vortel
