/*
 * Searches the stack of open blocks and writes their labels and jumps, keeping the Unreachable
 * flag in step.
 */
#include "flow/blocks.hpp"

#include "core/output.hpp"

namespace vortel {

int InnermostBlock(const CompilerState& st, BlockKind kind) {
  // The cast comes before the subtraction, so an empty stack starts at -1 and skips the loop.
  for (int i = static_cast<int>(st.Flow.Blocks.size()) - 1; i >= 0; --i) {
    if (st.Flow.Blocks[static_cast<std::size_t>(i)].Kind == kind) return i;
  }
  return -1;
}

void WriteBlockLabel(CompilerState& st, const std::string& label) {
  EmitLine(st, label + ":");
  st.Flow.Unreachable = false;
}

void WriteBlockJump(CompilerState& st, const std::string& target) {
  EmitLine(st, "  JMP @" + target);
  st.Flow.Unreachable = true;
}

}  // namespace vortel
