// The assignment statement: the entry that picks the destination's compiler, the mode-register
// destination, and the dispatchers of the six destination groups.
#pragma once

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// Hands the line to the compiler of its destination (word 2) by the destination's kind.
// (Declared for the keyword dispatch in core/handlers.hpp.)
bool CompileLetStatement(CompilerState& st);

// x = a into a register reached through MODE (PLP_A, WKPND_B, M, OPTION, ...).
bool CompileLetModeRegister(CompilerState& st);
bool EmitLetModeRegister(CompilerState& st, CodeSink& sink);

// The destination groups, one dispatcher each (assign/assign_common.hpp); each returns whether
// it took the line.
bool CompileLetWord(CompilerState& st);          // word variable
bool CompileLetByte(CompilerState& st);          // byte variable or W
bool CompileLetBit(CompilerState& st);           // bit variable
bool CompileLetIndirectBit(CompilerState& st);   // bit reached through FSR
bool CompileLetArrayElement(CompilerState& st);  // one-byte array element, local byte
bool CompileLetArrayWord(CompilerState& st);     // 16-bit value held in an array

}  // namespace vortel
