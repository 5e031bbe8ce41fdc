/*
 * Keeps the exit labels of open loops as a stack in the compiler state; the used mark on the top
 * entry tells a conditional LOOP whether to place its label.
 */
#include "flow/exit_labels.hpp"

#include "core/text.hpp"

namespace vortel {

int ExitLabelDepth(const CompilerState& st) { return static_cast<int>(st.Flow.ExitLabels.size()); }

bool PushExitLabel(CompilerState& st, std::string_view label) {
  if (ExitLabelDepth(st) >= kMaxExitLabels) return false;
  // NEXT finds its entry by comparing text cut to 32 characters, so both cuts must agree.
  st.Flow.ExitLabels.push_back(ExitLabel{Cut(label, 32), false});
  return true;
}

const std::string* UseExitLabel(CompilerState& st) {
  if (st.Flow.ExitLabels.empty()) return nullptr;
  ExitLabel& top = st.Flow.ExitLabels.back();
  top.Used = true;
  // Points into the stack entry, so it is good only until that entry is popped or the stack grows.
  return &top.Label;
}

bool ExitLabelUsed(const CompilerState& st) {
  return !st.Flow.ExitLabels.empty() && st.Flow.ExitLabels.back().Used;
}

bool PopExitLabel(CompilerState& st) {
  if (st.Flow.ExitLabels.empty()) return false;
  // The used mark goes with the entry: ask ExitLabelUsed first.
  st.Flow.ExitLabels.pop_back();
  return true;
}

std::string ExitJumpLine(const std::string& label) {
  if (!label.empty() && label.front() == '@') return "  JMP " + label;
  return "  JMP @" + label;
}

}  // namespace vortel
