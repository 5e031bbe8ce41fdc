// Words held in arrays: not built yet.
// Each handler declines its line, which then ends as an unknown command.
#include "assign/let.hpp"

namespace vortel {

void CompileLetArrayWord(CompilerState& /*st*/) {}

}  // namespace vortel
