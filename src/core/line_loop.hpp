// The per-file compiler: reads a source file line by line and compiles each line.
#pragma once

#include <string>

#include "core/state.hpp"

namespace vortel {

// Compiles one source file; re-entrant (LOAD calls it nested with the same state).
void CompileSourceFile(CompilerState& st, const std::string& path);
// Compiles a source held in memory as if it were the file at path (for tests and fuzzing).
void CompileSourceText(CompilerState& st, const std::string& path, std::string text);
// Compiles one line already read into LineBuf and SourceLine (the steps after reading it).
// Returns whether something took the line (a line nothing took is an unknown command).
bool CompileLine(CompilerState& st);
// Releases the operands made for the current line.
void ReleaseLineOperands(CompilerState& st);
void EmitLabelLine(CompilerState& st, const std::string& trimmed);

}  // namespace vortel
