// The loop-exit label stack that FOR and DO push, NEXT and LOOP pop, and EXIT reads.
#include <gtest/gtest.h>

#include <string>

#include "core/state.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {
namespace {

TEST(ExitLabels, TheInnermostLoopIsTheTopWhateverItsKind) {
  CompilerState st(true);
  EXPECT_EQ(ExitLabelDepth(st), 0);
  EXPECT_EQ(UseExitLabel(st), nullptr);
  EXPECT_FALSE(ExitLabelUsed(st));

  ASSERT_TRUE(PushExitLabel(st, "__NEXT_i_1"));  // FOR
  ASSERT_TRUE(PushExitLabel(st, "__LOOP_1"));    // DO inside it
  EXPECT_EQ(ExitLabelDepth(st), 2);
  EXPECT_FALSE(ExitLabelUsed(st));
  const std::string* inner = UseExitLabel(st);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(*inner, "__LOOP_1");
  EXPECT_TRUE(ExitLabelUsed(st));

  // After the DO closes, the FOR's label is the target again, not yet used.
  ASSERT_TRUE(PopExitLabel(st));
  EXPECT_FALSE(ExitLabelUsed(st));
  EXPECT_EQ(*UseExitLabel(st), "__NEXT_i_1");
  ASSERT_TRUE(PopExitLabel(st));
  EXPECT_EQ(ExitLabelDepth(st), 0);
  EXPECT_FALSE(PopExitLabel(st));
  EXPECT_EQ(ExitLabelDepth(st), 0);
}

TEST(ExitLabels, ALabelIsCutTo32Characters) {
  CompilerState st(true);
  const std::string name = "__NEXT_" + std::string(40, 'x') + "_1";
  ASSERT_TRUE(PushExitLabel(st, name));
  EXPECT_EQ(*UseExitLabel(st), name.substr(0, 32));
}

TEST(ExitLabels, HoldsAtMost127OpenLoops) {
  CompilerState st(true);
  for (int i = 1; i <= kMaxExitLabels; ++i) ASSERT_TRUE(PushExitLabel(st, "__LOOP_" + std::to_string(i)));
  EXPECT_FALSE(PushExitLabel(st, "__LOOP_128"));
  EXPECT_EQ(ExitLabelDepth(st), kMaxExitLabels);
  EXPECT_EQ(*UseExitLabel(st), "__LOOP_127");
}

TEST(ExitLabels, TheJumpKeepsALabelsOwnPagePrefix) {
  EXPECT_EQ(ExitJumpLine("__NEXT_i_1"), "  JMP @__NEXT_i_1");
  EXPECT_EQ(ExitJumpLine("@__LOOP_3"), "  JMP @__LOOP_3");
}

}  // namespace
}  // namespace vortel
