// DO and LOOP.
//
// DO places the loop's top label "__DO_" n and opens its exit label "__LOOP_" n on the loop-exit
// stack; DO WHILE and DO UNTIL test at the top and leave the loop through "__LOOP_" n. LOOP closes
// the innermost open DO: it jumps back to "__DO_" n (always, on its condition, or not at all for
// LOOP NEVER) and places "__LOOP_" n wherever something jumps there.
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

// The three-word forms test one bit variable (word 3): jump when it is set, or with "~" before it
// when it is clear.
bool BitTest(CompilerState& st, bool jumpWhenSet, const std::string& target) {
  const Operand& bit = WordOperand(st, 3);
  if (OperandKind(bit) != kBitVar) {
    ReportError(st, Err::kInvalidParameter, 3);
    return false;
  }
  if (WordPrefix(st, 3) == "~") jumpWhenSet = !jumpWhenSet;
  EmitLine(st, (jumpWhenSet ? "  JB " : "  JNB ") + bit.OperandText() + "," + target);
  return true;
}

// The five-word forms: "a op b" in words 3 to 5; jumpWhen is the operator the jump is taken on.
// Whether the left operand has a condition compiler, which then compiled the test: `accepted`
// tells whether it also took the operands.
bool CompareTest(CompilerState& st, const std::string& jumpWhen, const std::string& target, bool& accepted) {
  accepted = false;
  if (!HasConditionCompiler(WordOperand(st, 3))) {
    ReportError(st, Err::kInvalidParameter, 3);
    return false;
  }
  ConditionJump jump;
  jump.op = jumpWhen;
  jump.target = target;
  CodeSink sink = CodeSink::Writing(st);
  accepted = CompileCondition(st, sink, kLoopConditions, jump);
  return true;
}

// The operator as written, or inverted when `invert`; a text outside the six stays as written and
// the compare refuses it.
std::string Operator(const CompilerState& st, bool invert) {
  const std::string& op = WordText(st, 4);
  return invert && IsCompareOperator(op) ? InvertedOperator(op) : op;
}

}  // namespace

bool CompileDoStatement(CompilerState& st) {
  const std::int32_t n = st.Flow.DoLabelCounter + 1;
  const std::string exitLabel = "__LOOP_" + IntText(n);
  if (!PushExitLabel(st, exitLabel)) {
    // As many loops open as EXIT can tell apart: this one would leave through an outer one.
    ReportError(st, Err::kInvalidParameter, 0);
    return false;
  }
  st.Flow.DoLabelCounter = n;
  OpenBlock entry;
  entry.Kind = BlockKind::kDo;
  entry.Label = n;
  st.Flow.Blocks.push_back(entry);
  WriteBlockLabel(st, "__DO_" + IntText(n));
  const std::string target = "@" + exitLabel;
  bool tested = false;
  bool taken = true;
  switch (st.ParamCount) {
    case 1:
      break;
    case 3:
      tested = BitTest(st, IsKeyword(st, 2, "UNTIL"), target);
      break;
    case 5: {
      const bool whileForm = IsKeyword(st, 2, "WHILE");
      if (whileForm) st.Flow.Blocks.back().CondFlag = true;
      if (!whileForm && !IsKeyword(st, 2, "UNTIL")) {
        ReportError(st, Err::kSyntaxError, 0);
        return false;
      }
      tested = CompareTest(st, Operator(st, whileForm), target, taken);
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameterCount, 0);
      return false;
  }
  // The test at the top leaves through the exit label, so LOOP must place it whatever its form.
  if (tested) UseExitLabel(st);
  return taken;
}

bool CompileLoopStatement(CompilerState& st) {
  const int top = InnermostBlock(st, BlockKind::kDo);
  if (top < 0) {
    ReportError(st, Err::kLoopWithoutDo, 1);
    return false;
  }
  const OpenBlock entry = st.Flow.Blocks[static_cast<std::size_t>(top)];
  const std::string n = IntText(entry.Label);
  const std::string target = "@__DO_" + n;
  const std::string exitLabel = "__LOOP_" + n;
  const int words = st.ParamCount;
  bool taken = false;
  if (words == 1) {
    WriteBlockJump(st, "__DO_" + n);
    WriteBlockLabel(st, exitLabel);
    taken = true;
  } else if (words == 2) {
    if (IsKeyword(st, 2, "NEVER")) {
      WriteBlockLabel(st, exitLabel);
      taken = true;
    } else {
      ReportError(st, Err::kSyntaxError, 0);
    }
  } else if (words == 3) {
    if (BitTest(st, IsKeyword(st, 2, "WHILE"), target) && ExitLabelUsed(st)) WriteBlockLabel(st, exitLabel);
    taken = true;
  } else if (entry.CondFlag || words != 5) {
    ReportError(st, Err::kInvalidParameterCount, 0);
  } else {
    const bool untilForm = IsKeyword(st, 2, "UNTIL");
    if (!untilForm && !IsKeyword(st, 2, "WHILE")) {
      ReportError(st, Err::kSyntaxError, 0);
    } else if (CompareTest(st, Operator(st, untilForm), target, taken) && ExitLabelUsed(st)) {
      WriteBlockLabel(st, exitLabel);
    }
  }
  // A LOOP closes the innermost loop whatever its errors.
  st.Flow.Blocks.erase(st.Flow.Blocks.begin() + top);
  PopExitLabel(st);
  return taken;
}

}  // namespace vortel
