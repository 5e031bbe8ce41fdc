#include "flow/blocks.hpp"

namespace vortel {

int InnermostBlock(const CompilerState& st, BlockKind kind) {
  for (int i = static_cast<int>(st.Blocks.size()) - 1; i >= 0; --i) {
    if (st.Blocks[static_cast<std::size_t>(i)].Kind == kind) return i;
  }
  return -1;
}

}  // namespace vortel
