// Services of the VAR declaration that other declarations share.
#pragma once

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// The reserved-word file: one name per line, compared whole and upper-cased (a trailing CR
// ends the line and is no part of the name). Returns how many lines equal the name; 0 when
// the file cannot be opened.
int CountReservedNameLines(const std::string& path, std::string_view name);

// The check of VAR and PIN: INVALID.TXT in the program's own folder; error 1 for word 1 once
// per matching line. True when any line matched (the declaration must then stop).
bool ReportReservedVariableName(CompilerState& st);

}  // namespace vortel
