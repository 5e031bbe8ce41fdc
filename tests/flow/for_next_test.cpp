// FOR and NEXT in the compiler's state: what a refused FOR leaves behind, what the records
// keep, and which loop a NEXT closes.
#include <gtest/gtest.h>

#include <string>

#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

void Declare(StatementRig& h) {
  h.Lines({"DEVICE SX28", "i VAR WORD", "b VAR BYTE", "flag VAR BIT", "LIMIT CON 5"});
}

TEST(ForNext, ARefusedForOpensNothingAndTakesNoLoopNumber) {
  const char* refused[] = {
      "FOR i = 1 TO",          "FOR flag = 1 TO 9",    "FOR i = 1 UPTO 9",  "FOR i = 1 TO 9 UP 2",
      "FOR i = 1 TO 9 STEP flag", "FOR b = 0 TO i",    "FOR b = i TO 9",    "FOR i = flag TO 9",
      "FOR i = 0 TO ~9",       "FOR W = 0 TO 9",
  };
  for (const char* line : refused) {
    SCOPED_TRACE(line);
    StatementRig h;
    Declare(h);
    h.Line(line);
    EXPECT_EQ(h.st.ForDepth(), 0);
    EXPECT_TRUE(h.st.Flow.ExitLabels.empty());
    EXPECT_EQ(h.st.Flow.ForLabelCounter, 0);
    EXPECT_EQ(h.st.ErrorCount, 1);
    h.Line("FOR i = 1 TO 9");
    EXPECT_NE(h.Src().find("__FOR_i_1:"), std::string::npos) << h.Src();
  }
}

TEST(ForNext, AnOpenLoopKeepsItsOperandsBeyondItsLine) {
  StatementRig h;
  Declare(h);
  h.Line("FOR i = 10 TO -LIMIT STEP -300");
  ASSERT_EQ(h.st.ForDepth(), 1);
  const ForRecord& r = h.st.Flow.ForStack.back();
  EXPECT_EQ(r.End.OperandText(), "-LIMIT");
  EXPECT_EQ(r.End.OperandValue(), -5);
  EXPECT_EQ(r.Step.OperandText(), "300");
  EXPECT_FALSE(r.StepUp);
  EXPECT_EQ(r.LabelSuffix, "_i_1");
  EXPECT_EQ(h.st.Flow.ExitLabels.back().Label, "__NEXT_i_1");
  // The declared constant keeps its own value.
  EXPECT_EQ(FindSymbol(h.st, "LIMIT")->OperandValue(), 5);
  h.Line("NEXT");
  EXPECT_EQ(h.st.ForDepth(), 0);
  EXPECT_TRUE(h.st.Flow.ExitLabels.empty());
}

TEST(ForNext, NextOfAnOuterLoopRemovesItsRecordAndItsExitLabel) {
  StatementRig h;
  Declare(h);
  h.Lines({"FOR i = 1 TO 3", "FOR b = 1 TO 2", "NEXT i"});
  ASSERT_EQ(h.st.ForDepth(), 1);
  EXPECT_EQ(h.st.Flow.ForStack.back().ControlText, "b");
  ASSERT_EQ(h.st.Flow.ExitLabels.size(), 1u);
  EXPECT_EQ(h.st.Flow.ExitLabels.back().Label, "__NEXT_b_2");
  h.Line("EXIT");
  EXPECT_NE(h.Src().find("JMP @__NEXT_b_2"), std::string::npos) << h.Src();
  h.Line("NEXT j");  // no loop of j: nothing closes
  EXPECT_EQ(h.st.ForDepth(), 1);
  ASSERT_EQ(h.st.Flow.Blocks.size(), 1u);
  EXPECT_EQ(h.st.Flow.Blocks.back().Kind, BlockKind::kFor);
  EXPECT_EQ(h.st.Flow.Blocks.back().Label, 2);
  h.Line("NEXT b");
  EXPECT_EQ(h.st.ForDepth(), 0);
  EXPECT_TRUE(h.st.Flow.ExitLabels.empty());
  EXPECT_TRUE(h.st.Flow.Blocks.empty());
}

TEST(ForNext, LabelsStayWithinTheAssemblersLimitAndKeepTheLoopNumber) {
  StatementRig h;
  h.Lines({"DEVICE SX28", "abcdefghijklmnopqrstuvwxyz1234 VAR BYTE"});
  h.st.Flow.ForLabelCounter = 99999;
  h.Line("FOR abcdefghijklmnopqrstuvwxyz1234 = 1 TO 10");
  ASSERT_EQ(h.st.ForDepth(), 1);
  const std::string& suffix = h.st.Flow.ForStack.back().LabelSuffix;
  EXPECT_EQ(suffix, "_abcdefghijklmnopqr_100000");
  EXPECT_EQ(("__NEXT" + suffix).size(), 32u);
  EXPECT_EQ(h.st.Flow.ExitLabels.back().Label, "__NEXT" + suffix);
}

// The exit-label stack holds 127 open loops; a FOR beyond them is refused rather than opened
// without the label its EXIT and NEXT need.
TEST(ForNext, AForBeyondTheExitStackIsRefused) {
  StatementRig h;
  Declare(h);
  for (int k = 0; k < kMaxExitLabels; ++k) h.Line("FOR b = 1 TO 2");
  EXPECT_EQ(h.st.ErrorCount, 0);
  h.Line("FOR i = 1 TO 2");
  EXPECT_EQ(h.st.ErrorCount, 1);
  EXPECT_EQ(h.st.ForDepth(), kMaxExitLabels);
  EXPECT_EQ(h.st.Flow.ForLabelCounter, kMaxExitLabels);
  for (int k = 0; k < kMaxExitLabels; ++k) h.Line("NEXT");
  EXPECT_EQ(h.st.ForDepth(), 0);
  EXPECT_EQ(h.st.ErrorCount, 1);
}

// The loop's labels are reached by jumps: code after them is reachable again.
TEST(ForNext, TheLoopLabelsMakeCodeReachable) {
  StatementRig h;
  Declare(h);
  h.Line("GOTO Away");
  EXPECT_TRUE(h.st.Flow.Unreachable);
  h.Line("FOR b = 1 TO 2");
  EXPECT_FALSE(h.st.Flow.Unreachable);
  h.Line("EXIT");
  EXPECT_TRUE(h.st.Flow.Unreachable);
  h.Line("NEXT");
  EXPECT_FALSE(h.st.Flow.Unreachable);
}

}  // namespace
}  // namespace vortel
