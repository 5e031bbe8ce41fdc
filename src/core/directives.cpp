// Not built yet: every directive is accepted and does nothing.
#include "core/directives.hpp"

namespace vortel {

void HandleElseDirective(CompilerState& /*st*/) {}
void HandleEndIfDirective(CompilerState& /*st*/) {}
void HandleDefineDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleUndefineDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleWarningDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleErrorDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleUsesDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleIfDefDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleIfNDefDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleIfFreqDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleIfUsedDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}
void HandleIfNUsedDirective(CompilerState& /*st*/, const std::string& /*argument*/) {}

}  // namespace vortel
