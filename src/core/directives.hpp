// The conditional-compilation directives, written as comments that begin "'{$".
#pragma once

#include <string>

#include "core/state.hpp"

namespace vortel {

void HandleElseDirective(CompilerState& st);
void HandleEndIfDirective(CompilerState& st);
// Each of these returns whether it took the line: true unless it reported a fault or, for the
// messages and an undeclared $USES name, leaves the line to the usual end of line.
bool HandleDefineDirective(CompilerState& st, const std::string& argument);
bool HandleUndefineDirective(CompilerState& st, const std::string& argument);
bool HandleWarningDirective(CompilerState& st, const std::string& argument);
bool HandleErrorDirective(CompilerState& st, const std::string& argument);
bool HandleUsesDirective(CompilerState& st, const std::string& argument);
bool HandleIfDefDirective(CompilerState& st, const std::string& argument);
bool HandleIfNDefDirective(CompilerState& st, const std::string& argument);
bool HandleIfFreqDirective(CompilerState& st, const std::string& argument);
bool HandleIfUsedDirective(CompilerState& st, const std::string& argument);
bool HandleIfNUsedDirective(CompilerState& st, const std::string& argument);

}  // namespace vortel
