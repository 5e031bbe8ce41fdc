// The stack of open IF and DO blocks (CompilerState::Blocks). Each statement that closes a block
// finds the innermost block of its own kind, so an IF and a loop that overlap close as the source
// names them.
#pragma once

#include <string>

#include "core/state.hpp"

namespace vortel {

// The position in Blocks of the innermost open block of this kind, or -1 when none is open.
int InnermostBlock(const CompilerState& st, BlockKind kind);

// A block's label: jumps land there, so the code after it can be reached.
void WriteBlockLabel(CompilerState& st, const std::string& label);
// A block's unconditional jump ("  JMP @" and the target): the code right after it cannot be
// reached until a label.
void WriteBlockJump(CompilerState& st, const std::string& target);

}  // namespace vortel
