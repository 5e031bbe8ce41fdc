// What the driver appends after the last source line.
#pragma once

#include "core/state.hpp"

namespace vortel {

// The main-level half of the task kernel, after TASKS INIT or TASKS RUN.
void WriteRunTasksRoutine(CompilerState& st);
// The commented map of the variable memory, written straight to the assembler file.
void WriteMemoryMap(CompilerState& st);

}  // namespace vortel
