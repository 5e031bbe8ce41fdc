// The reserved-word files (INVALID.TXT): one name per line, compared whole and upper-cased (a
// trailing CR ends the line and is no part of the name).
#pragma once

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// Returns how many lines of the file at path equal the name; 0 when the file cannot be opened.
int CountReservedNameLines(const std::string& path, std::string_view name);

// The same count, from the file as it was read the first time this run asked for that path:
// each file is read once however many declarations are checked against it.
int ReservedNameLines(CompilerState& st, const std::string& path, std::string_view name);

}  // namespace vortel
