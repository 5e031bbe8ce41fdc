// What the driver appends after the last source line.
#pragma once

#include <span>

#include "core/state.hpp"

namespace vortel {

// A writer of code after the last source line. Each decides from the state whether it has
// anything to write (the task routine only when tasks were declared).
using EndOfRunWriter = void (*)(CompilerState&);

// The writers, in the order the driver runs them after the last line.
std::span<const EndOfRunWriter> EndOfRunWriters();
// The commented map of the variable memory, written straight to the assembler file.
void WriteMemoryMap(CompilerState& st);

}  // namespace vortel
