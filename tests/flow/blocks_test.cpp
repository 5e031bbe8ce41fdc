// The open IF and DO blocks: they nest as deep as the program does, each closing statement finds
// the innermost block of its own kind, and the label numbers run on over the whole run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using Lines = std::vector<std::string>;

TEST(Blocks, NestBeyondThirtyTwoLevels) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"x VAR BYTE"});
  const int depth = 40;
  for (int k = 1; k <= depth; ++k) {
    EXPECT_EQ(d.Line("DO").code, Lines{"__DO_" + std::to_string(k) + ":"});
    EXPECT_EQ(d.Line("IF x THEN").code, (Lines{"  TEST x", "  JZ @__ELSE_" + std::to_string(k)}));
  }
  for (int k = depth; k >= 1; --k) {
    const std::string n = std::to_string(k);
    EXPECT_EQ(d.Line("ENDIF").code, (Lines{"__ELSE_" + n + ":", "__ENDIF_" + n + ":"}));
    EXPECT_EQ(d.Line("LOOP").code, (Lines{"  JMP @__DO_" + n, "__LOOP_" + n + ":"}));
  }
  EXPECT_TRUE(d.st.Flow.Blocks.empty());
  EXPECT_EQ(d.Line("LOOP").errors, std::vector<int>{27});
  EXPECT_EQ(d.Line("ENDIF").errors, std::vector<int>{26});
}

TEST(Blocks, EachClosingStatementFindsItsOwnKind) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"x VAR BYTE", "DO", "IF x THEN"});
  // The LOOP closes the DO, although the IF opened after it is still open.
  EXPECT_EQ(d.Line("LOOP").code, (Lines{"  JMP @__DO_1", "__LOOP_1:"}));
  EXPECT_EQ(d.Line("ELSE").code, (Lines{"  JMP @__ENDIF_1", "__ELSE_1:"}));
  // A loop opened in a chain's branch stays open when the chain ends.
  d.Lines({"IF x THEN", "ELSEIF x = 2 THEN", "DO"});
  EXPECT_EQ(d.Line("ENDIF").code, (Lines{"__ELSE_3:", "__ENDIF_2:"}));
  EXPECT_EQ(d.Line("ENDIF").code, (Lines{"__ENDIF_1:"}));
  EXPECT_EQ(d.Line("LOOP").code, (Lines{"  JMP @__DO_2", "__LOOP_2:"}));
  EXPECT_TRUE(d.st.Flow.Blocks.empty());
}

TEST(Blocks, ASecondElseWritesItsLinesAgain) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"x VAR BYTE", "IF x THEN", "ELSE"});
  EXPECT_EQ(d.Line("ELSE").code, (Lines{"  JMP @__ENDIF_1", "__ELSE_1:"}));
  EXPECT_EQ(d.Line("ENDIF").code, (Lines{"__ENDIF_1:"}));
}

TEST(Blocks, ATopTestedLoopAlwaysPlacesItsExitLabel) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"x VAR BYTE", "flag VAR BIT", "DO WHILE flag"});
  EXPECT_EQ(d.Line("LOOP UNTIL x = 3").code, (Lines{"  CJNE x,#3,@__DO_1", "__LOOP_1:"}));
  // Without a test at the top, only an EXIT makes LOOP place it.
  d.Lines({"DO"});
  EXPECT_EQ(d.Line("LOOP UNTIL x = 3").code, (Lines{"  CJNE x,#3,@__DO_2"}));
}

// The labels the blocks write are where jumps land: code after them can be reached again, so a
// body's end after them needs its own return.
TEST(Blocks, TheirLabelsMakeTheCodeAfterThemReachable) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"x VAR BYTE", "IF x THEN", "GOTO Away"});
  ASSERT_TRUE(d.st.Flow.Unreachable);
  d.Line("ELSE");
  EXPECT_FALSE(d.st.Flow.Unreachable);
  d.Lines({"GOTO Away", "ENDIF"});
  EXPECT_FALSE(d.st.Flow.Unreachable);
  d.Lines({"DO", "GOTO Away", "LOOP"});
  EXPECT_FALSE(d.st.Flow.Unreachable);
  // A conditional jump back leaves the flag as the code before it left it.
  d.Lines({"DO", "GOTO Away"});
  d.Line("LOOP UNTIL x = 1");
  EXPECT_TRUE(d.st.Flow.Unreachable);
  d.Lines({"DO", "GOTO Away"});
  d.Line("LOOP NEVER");
  EXPECT_FALSE(d.st.Flow.Unreachable);
}

// EXIT tells loops apart by the exit-label stack, which holds 127 loops: a DO beyond them is
// refused rather than left to exit through an outer loop's label.
TEST(Blocks, ADoBeyondTheExitLabelStackIsRefused) {
  StatementRig d{Listing::kCodeOnly};
  for (int k = 1; k <= 127; ++k) d.Line("DO");
  testing::LineResult r = d.Line("DO");
  EXPECT_EQ(r.errors, std::vector<int>{8});
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.Line("EXIT").code, Lines{"  JMP @__LOOP_127"});
  EXPECT_EQ(d.Line("LOOP").code, (Lines{"  JMP @__DO_127", "__LOOP_127:"}));
  // The loop numbers go on from the last loop opened.
  EXPECT_EQ(d.Line("DO").code, Lines{"__DO_128:"});
}

}  // namespace
}  // namespace vortel
