// The subroutine, task, $USES and define tables.
#pragma once

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// 1-based index of the first entry whose stored (upper-case) name equals the sought name
// upper-cased, 0 when none. The sought name is not cut, so one longer than 32 is never found.
int FindSub(const CompilerState& st, std::string_view name);
int FindTask(const CompilerState& st, std::string_view name);
int FindInUsesList(const CompilerState& st, std::string_view name);
SubEntry& SubAt(CompilerState& st, int index);
TaskEntry& TaskAt(CompilerState& st, int index);

// Defines a name, reusing an entry that matches it regardless of case. A new name is refused
// (false) once the table holds 512 names ($DEFINE reports that itself before calling), unless
// evenWhenFull: the device's own name is always defined, so that $IFDEF of the chip holds however
// many names the program defined first (one such name per device kind at most).
bool AddDefine(CompilerState& st, std::string_view name, bool evenWhenFull = false);
void RemoveDefine(CompilerState& st, std::string_view name);
bool IsDefined(const CompilerState& st, std::string_view name);

}  // namespace vortel
