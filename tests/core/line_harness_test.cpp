/*
 * One unrecognised statement goes through a fresh harness, and the assembler text, the error file
 * and the error count must agree.
 */
#include <gtest/gtest.h>

#include "support/line_harness.hpp"

namespace {

TEST(LineHarness, UnknownStatementIsReportedWithItsFirstWord) {
  vortel::testing::LineHarness h;
  h.Line("FROB 1, 2");
  EXPECT_EQ(h.Src(), " ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB 1, 2\n\n");
  EXPECT_EQ(h.Err(), "test.bas(1) Line 1, Error 16, Pass 1: UNKNOWN COMMAND \"FROB\"\n");
  EXPECT_EQ(h.st.ErrorCount, 1);
}

}  // namespace
