// IF, ELSE, ELSEIF and ENDIF.
//
// IF jumps to its target when its condition holds: the jump form to the label it names (or, with
// THEN EXIT, to the innermost loop's exit label), the block form to "__ELSE_" n when the written
// condition is false, so the block runs when it is true. A "~" before the left operand negates the
// written condition in both forms. ELSE and ELSEIF end the branch before them with a jump to the
// chain's "__ENDIF_" label and place the "__ELSE_" label the test before them jumps to; ENDIF
// places the labels still missing and closes the whole chain.
#include <cstddef>
#include <string>

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/text.hpp"
#include "flow/blocks.hpp"
#include "flow/conditions.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {

namespace {

bool IsKeyword(const CompilerState& st, int i, std::string_view keyword) {
  return EqualsUpper(LineWord(st, i), keyword);
}

// The chain base of the innermost IF block: below it, ELSEIF blocks are stacked on the IF that
// began the chain. Blocks of loops in between belong to no chain.
int ChainBase(const CompilerState& st, int top) {
  int base = top;
  while (st.Blocks[static_cast<std::size_t>(base)].Chained) {
    int below = base - 1;
    while (below >= 0 && st.Blocks[static_cast<std::size_t>(below)].Kind != BlockKind::kIf) --below;
    if (below < 0) break;
    base = below;
  }
  return base;
}

// ELSE and ELSEIF: the branch before them ends with a jump past the chain, and the test before
// them lands here.
void CloseBranch(CompilerState& st, int top) {
  OpenBlock& entry = st.Blocks[static_cast<std::size_t>(top)];
  EmitLine(st, "  JMP @__ENDIF_" + IntText(st.Blocks[static_cast<std::size_t>(ChainBase(st, top))].Label));
  EmitLine(st, "__ELSE_" + IntText(entry.Label) + ":");
  entry.ElseDone = true;
}

bool CompileIf(CompilerState& st) {
  int n = st.ParamCount;
  // THEN GOTO label is THEN label.
  const bool thenGoto = n >= 3 && IsKeyword(st, n - 2, "THEN") && IsKeyword(st, n - 1, "GOTO");
  std::string target = LineWord(st, n);
  if (thenGoto) --n;
  if (n < 3 || n > 6) {
    ReportError(st, 10, 0);
    return false;
  }
  const bool comparison = n >= 5;
  const bool block = n == 3 || n == 5;
  std::string op = comparison ? LineWord(st, 3) : "<>";
  const bool negated = LinePrefix(st, 2) == "~";
  if (block) {
    ++st.IfLabelCounter;
    OpenBlock entry;
    entry.Kind = BlockKind::kIf;
    entry.Label = st.IfLabelCounter;
    entry.Chained = !IsKeyword(st, 1, "IF");
    st.Blocks.push_back(entry);
    if (!negated) op = InvertedOperator(op);
  } else if (negated) {
    op = InvertedOperator(op);
  }
  // The prefix of the left operand chose the jump's sense; it is no part of its value.
  st.ParamPrefix[2].clear();

  if (IsKeyword(st, n, "EXIT")) {
    if (const std::string* label = UseExitLabel(st)) {
      if (!block) target = *label;
    } else {
      ReportError(st, 28, 0);
    }
  }
  if (!IsKeyword(st, comparison ? 5 : 3, "THEN") && !IsKeyword(st, comparison ? 5 : 3, "GOTO")) {
    ReportError(st, 9, 0);
    return false;
  }
  if (!HasConditionCompiler(LineOperand(st, 2))) {
    ReportError(st, 8, 2);
    return false;
  }
  if (block) target = "__ELSE_" + IntText(st.IfLabelCounter);
  ConditionJump jump;
  jump.op = op;
  jump.bare = !comparison;
  jump.target = "@" + target;
  jump.bareWordTarget = st.JumpPrefix + target;
  CodeSink sink = CodeSink::Writing(st);
  return CompileCondition(st, sink, kIfConditions, jump);
}

}  // namespace

void CompileIfStatement(CompilerState& st) {
  if (CompileIf(st)) st.StatementHandled = true;
}

void CompileElseStatement(CompilerState& st) {
  if (st.ParamCount != 1) {
    ReportError(st, 10, 0);
    return;
  }
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, 26, 1);
    return;
  }
  CloseBranch(st, top);
  st.StatementHandled = true;
}

void CompileElseIfStatement(CompilerState& st) {
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, 26, 1);
    return;
  }
  CloseBranch(st, top);
  CompileIf(st);
  st.StatementHandled = true;
}

void CompileEndIfStatement(CompilerState& st) {
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, 26, 1);
    return;
  }
  const OpenBlock& entry = st.Blocks[static_cast<std::size_t>(top)];
  if (!entry.ElseDone) EmitLine(st, "__ELSE_" + IntText(entry.Label) + ":");
  int base = ChainBase(st, top);
  EmitLine(st, "__ENDIF_" + IntText(st.Blocks[static_cast<std::size_t>(base)].Label) + ":");
  // The chain's IF blocks close; blocks of loops opened inside it stay open.
  for (int i = top; i >= base; --i) {
    if (st.Blocks[static_cast<std::size_t>(i)].Kind == BlockKind::kIf) {
      st.Blocks.erase(st.Blocks.begin() + i);
    }
  }
  st.StatementHandled = true;
}

}  // namespace vortel
