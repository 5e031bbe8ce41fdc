// Services of the VAR declaration that other declarations share.
#pragma once

#include <string>
#include <string_view>

#include "core/reserved_names.hpp"
#include "core/state.hpp"

namespace vortel {

// The check of VAR and PIN: INVALID.TXT in the program's own folder; error 1 for word 1 once
// per matching line. True when any line matched (the declaration must then stop).
bool ReportReservedVariableName(CompilerState& st);

}  // namespace vortel
