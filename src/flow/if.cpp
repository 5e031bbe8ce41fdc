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
#include "core/words.hpp"
#include "flow/blocks.hpp"
#include "flow/conditions.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {

namespace {

bool IsKeyword(const CompilerState& st, int i, std::string_view keyword) {
  return EqualsUpper(WordText(st, i), keyword);
}

// The chain base of the innermost IF block: below it, ELSEIF blocks are stacked on the IF that
// began the chain. Blocks of loops in between belong to no chain.
int ChainBase(const CompilerState& st, int top) {
  int base = top;
  while (st.Flow.Blocks[static_cast<std::size_t>(base)].Chained) {
    int below = base - 1;
    while (below >= 0 && st.Flow.Blocks[static_cast<std::size_t>(below)].Kind != BlockKind::kIf) --below;
    if (below < 0) break;
    base = below;
  }
  return base;
}

// ELSE and ELSEIF: the branch before them ends with a jump past the chain, and the test before
// them lands here.
void CloseBranch(CompilerState& st, int top) {
  WriteBlockJump(st, "__ENDIF_" + IntText(st.Flow.Blocks[static_cast<std::size_t>(ChainBase(st, top))].Label));
  OpenBlock& entry = st.Flow.Blocks[static_cast<std::size_t>(top)];
  WriteBlockLabel(st, "__ELSE_" + IntText(entry.Label));
  entry.ElseDone = true;
}

bool CompileIf(CompilerState& st) {
  int n = st.ParamCount;
  // THEN GOTO label is THEN label.
  const bool thenGoto = n >= 3 && IsKeyword(st, n - 2, "THEN") && IsKeyword(st, n - 1, "GOTO");
  std::string target = WordText(st, n);
  if (thenGoto) --n;
  if (n < 3 || n > 6) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  const bool comparison = n >= 5;
  const bool block = n == 3 || n == 5;
  std::string op = comparison ? WordText(st, 3) : "<>";
  const bool negated = WordPrefix(st, 2) == "~";
  if (block) {
    ++st.Flow.IfLabelCounter;
    OpenBlock entry;
    entry.Kind = BlockKind::kIf;
    entry.Label = st.Flow.IfLabelCounter;
    entry.Chained = !IsKeyword(st, 1, "IF");
    st.Flow.Blocks.push_back(entry);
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
      ReportError(st, Err::kExitOutsideLoop, 0);
    }
  }
  if (!IsKeyword(st, comparison ? 5 : 3, "THEN") && !IsKeyword(st, comparison ? 5 : 3, "GOTO")) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  if (!HasConditionCompiler(WordOperand(st, 2))) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  if (block) target = "__ELSE_" + IntText(st.Flow.IfLabelCounter);
  ConditionJump jump;
  jump.op = op;
  jump.bare = !comparison;
  jump.target = "@" + target;
  jump.bareWordTarget = st.JumpPrefix + target;
  CodeSink sink = CodeSink::Writing(st);
  return CompileCondition(st, sink, kIfConditions, jump);
}

}  // namespace

bool CompileIfStatement(CompilerState& st) { return CompileIf(st); }

bool CompileElseStatement(CompilerState& st) {
  if (st.ParamCount != 1) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, Err::kElseWithoutIf, 1);
    return false;
  }
  CloseBranch(st, top);
  return true;
}

// ELSEIF ends the branch before it whatever its own condition does, so it always takes the line.
bool CompileElseIfStatement(CompilerState& st) {
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, Err::kElseWithoutIf, 1);
    return false;
  }
  CloseBranch(st, top);
  CompileIf(st);
  return true;
}

bool CompileEndIfStatement(CompilerState& st) {
  int top = InnermostBlock(st, BlockKind::kIf);
  if (top < 0) {
    ReportError(st, Err::kElseWithoutIf, 1);
    return false;
  }
  const OpenBlock& entry = st.Flow.Blocks[static_cast<std::size_t>(top)];
  if (!entry.ElseDone) WriteBlockLabel(st, "__ELSE_" + IntText(entry.Label));
  int base = ChainBase(st, top);
  WriteBlockLabel(st, "__ENDIF_" + IntText(st.Flow.Blocks[static_cast<std::size_t>(base)].Label));
  // The chain's IF blocks close; blocks of loops opened inside it stay open.
  for (int i = top; i >= base; --i) {
    if (st.Flow.Blocks[static_cast<std::size_t>(i)].Kind == BlockKind::kIf) {
      st.Flow.Blocks.erase(st.Flow.Blocks.begin() + i);
    }
  }
  return true;
}

}  // namespace vortel
