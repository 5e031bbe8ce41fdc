// The rig the statement tests share: what a compiled line wrote, read the same way in both
// listings, and what a generator run directly wrote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/output.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::LineResult;
using testing::Listing;
using testing::StatementRig;

TEST(StatementRig, UnknownStatementIsReportedWithItsFirstWord) {
  StatementRig h;
  h.Line("FROB 1, 2");
  EXPECT_EQ(h.Src(), " ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB 1, 2\n\n");
  EXPECT_EQ(h.Err(), "test.bas(1) Line 1, Error 16, Pass 1: UNKNOWN COMMAND \"FROB\"\n");
  EXPECT_EQ(h.st.ErrorCount, 1);
}

// Both listings give the same lines for a statement: the source comment and the empty line
// after the statement are not code.
TEST(StatementRig, ReadsTheSameCodeInBothListings) {
  for (Listing listing : {Listing::kWithSourceComments, Listing::kCodeOnly}) {
    StatementRig rig(listing, "DEVICE SX28", {"x VAR BYTE", "y VAR BYTE"});
    const LineResult r = rig.Line("x = y");
    EXPECT_TRUE(r.taken);
    EXPECT_EQ(r.code, (std::vector<std::string>{"  MOV x,y"}));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_TRUE(r.reports.empty());
  }
}

// Each report once among the numbers and once as "number word" (no word: the number alone);
// a line nothing took is not taken.
TEST(StatementRig, ShapesEveryReport) {
  StatementRig rig(Listing::kCodeOnly);
  const LineResult unknown = rig.Line("FROB 1");
  EXPECT_FALSE(unknown.taken);
  EXPECT_TRUE(unknown.code.empty());
  EXPECT_EQ(unknown.errors, std::vector<int>{16});
  EXPECT_EQ(unknown.reports, std::vector<std::string>{"16 FROB"});

  const LineResult count = rig.Line("GOTO");
  EXPECT_EQ(count.errors, std::vector<int>{10});
  EXPECT_EQ(count.reports, std::vector<std::string>{"10"});

  rig.Lines({"F FUNC 1", "FUNC F"});
  const LineResult end = rig.Line("ENDFUNC");
  EXPECT_TRUE(end.taken);
  EXPECT_TRUE(end.errors.empty());
  EXPECT_EQ(end.warnings, std::vector<int>{3});
  ASSERT_EQ(end.reports.size(), 1u);
  EXPECT_EQ(end.reports[0].rfind("W3 ", 0), 0u) << end.reports[0];
}

// A generator run on a rig built by hand: Take gives what was written since the last Take.
TEST(StatementRig, TakesWhatAGeneratorWrote) {
  StatementRig rig(testing::kSX28);
  EmitLine(rig.st, "  NOP");
  EmitLine(rig.st, "");
  ReportError(rig.st, Err::kSyntaxError, 0);
  const LineResult first = rig.Take();
  EXPECT_EQ(first.code, (std::vector<std::string>{"  NOP", ""}));
  EXPECT_EQ(first.errors, std::vector<int>{9});
  EmitLine(rig.st, "  CLR W");
  EXPECT_EQ(rig.Take().code, std::vector<std::string>{"  CLR W"});
  EXPECT_TRUE(rig.Take().code.empty());
}

}  // namespace
}  // namespace vortel
