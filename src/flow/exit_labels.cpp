#include "flow/exit_labels.hpp"

#include "core/text.hpp"

namespace vortel {

int ExitLabelDepth(const CompilerState& st) { return static_cast<int>(st.ExitLabels.size()); }

bool PushExitLabel(CompilerState& st, std::string_view label) {
  if (ExitLabelDepth(st) >= kMaxExitLabels) return false;
  st.ExitLabels.push_back(ExitLabel{Cut(label, 32), false});
  return true;
}

const std::string* UseExitLabel(CompilerState& st) {
  if (st.ExitLabels.empty()) return nullptr;
  ExitLabel& top = st.ExitLabels.back();
  top.Used = true;
  return &top.Label;
}

bool ExitLabelUsed(const CompilerState& st) {
  return !st.ExitLabels.empty() && st.ExitLabels.back().Used;
}

bool PopExitLabel(CompilerState& st) {
  if (st.ExitLabels.empty()) return false;
  st.ExitLabels.pop_back();
  return true;
}

std::string ExitJumpLine(const std::string& label) {
  if (!label.empty() && label.front() == '@') return "  JMP " + label;
  return "  JMP @" + label;
}

}  // namespace vortel
