// LOAD and INCLUDE in a fresh state, with the loaded and included files in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "core/platform.hpp"
#include "support/statement_rig.hpp"
#include "support/run_vortel.hpp"

namespace {

using vortel::testing::StatementRig;
using vortel::testing::TempDir;
using vortel::testing::WriteFile;

// The folder is declared before the rig, so it is created first and destroyed after it.
class LoadInclude : public ::testing::Test {
 protected:
  // Writing the same name again replaces the text. The self-loading tests use this: the first call
  // yields the path, the second writes a file that quotes it.
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = (dir.path() / name).string();
    WriteFile(path, text);
    return path;
  }
  int CountInErr(const std::string& needle) const {
    int n = 0;
    for (std::size_t p = h.Err().find(needle); p != std::string::npos; p = h.Err().find(needle, p + 1)) ++n;
    return n;
  }
  TempDir dir;
  StatementRig h;
};

TEST_F(LoadInclude, LoadRestoresTheCallersFileAndLine) {
  std::string lib = Write("lib.bas", "' one\n'{$DEFINE FROM_LIB}\nASM\n");
  h.Line("' first line");
  h.Line("LOAD \"" + lib + "\"");
  EXPECT_EQ(h.st.CurrentSourceFile, "test.bas");
  EXPECT_EQ(h.st.LineNo, 2);
  // Two lines of the caller and three of the loaded file; LineNo above counts the caller's lines
  // alone.
  EXPECT_EQ(h.st.LinesRead, 5);
  EXPECT_EQ(h.st.LoadDepth, 0);
  EXPECT_EQ(h.st.ErrorLine, -1);
  // Everything else carries over: the define and the open ASM block.
  EXPECT_EQ(h.st.DefineTable, (std::vector<std::string>{"FROM_LIB"}));
  EXPECT_TRUE(h.st.AsmBlock);
  EXPECT_EQ(h.Err(), "");
}

TEST_F(LoadInclude, LoadLeavesNoWordPointingIntoTheLoadedFile) {
  std::string lib = Write("lib.bas", "UNKNOWN_A UNKNOWN_B, 3\n");
  h.Line("LOAD \"" + lib + "\"");
  // The loaded line fills operand slots with words that no symbol is declared for. Back in the
  // caller, each slot must refer to Temp and be marked as not owned, or a later line could use or
  // release an operand that is gone.
  for (std::size_t i = 0; i < h.st.Operands.size(); ++i) {
    EXPECT_EQ(h.st.Operands[i], h.st.Temp) << "word " << i;
    EXPECT_EQ(h.st.OperandOwned[i], 0) << "word " << i;
  }
  EXPECT_TRUE(h.st.LineOperands.empty());
}

TEST_F(LoadInclude, FilesLoadingEachOtherSeveralTimesStopAtTheRunsTotal) {
  // Each copy loads itself twice: without a bound on the total the nesting limit alone would
  // still leave 2^32 compilations.
  std::string self = Write("twice.bas", "");
  Write("twice.bas", "LOAD \"" + self + "\"\nLOAD \"" + self + "\"\n");
  vortel::CompileSourceFile(h.st, self);
  EXPECT_EQ(h.st.LoadCount, vortel::kMaxLoadsPerRun);
  EXPECT_EQ(h.st.LoadDepth, 0);
  // The refused loads are the sole source of errors here.
  EXPECT_EQ(CountInErr(", Error 38,"), h.st.ErrorCount);
  EXPECT_GT(h.st.ErrorCount, 0);
  // The outermost file is not among the counted loads, hence the + 1, and a copy has two lines to
  // read.
  EXPECT_LE(h.st.LinesRead, 2 * (vortel::kMaxLoadsPerRun + 1));
}

TEST_F(LoadInclude, NestingStopsAtThirtyTwoLoadedFiles) {
  std::string self = Write("self.bas", "");
  Write("self.bas", "LOAD \"" + self + "\"\n");
  h.Line("LOAD \"" + self + "\"");
  // The innermost copy's own LOAD is the one refused, so one error appears, located in self.bas.
  EXPECT_EQ(h.st.LoadCount, vortel::kMaxLoadDepth);
  EXPECT_EQ(h.st.LinesRead, 1 + vortel::kMaxLoadDepth);
  EXPECT_EQ(h.Err(), self + "(1) Line 1, Error 38, Pass 1: COULD NOT READ SOURCE FILE  \"" + self + "\"\n");
}

TEST_F(LoadInclude, EmptyNameIsTheCurrentFolderAndRefused) {
  std::string folder = vortel::platform::JoinPath(vortel::platform::CurrentFolder(), "");
  h.Line("LOAD \"\"");
  // An unquoted word gets the message of the line before, while INCLUDE quotes its word as
  // written.
  h.Line("LOAD x");
  h.Line("INCLUDE \"\"");
  EXPECT_EQ(h.Err(),
            "test.bas(1) Line 1, Error 38, Pass 1: COULD NOT READ SOURCE FILE  \"" + folder + "\"\n"
            "test.bas(2) Line 2, Error 38, Pass 1: COULD NOT READ SOURCE FILE  \"" + folder + "\"\n"
            "test.bas(3) Line 3, Error 38, Pass 1: COULD NOT READ SOURCE FILE  \"\"\"\"\n");
  EXPECT_EQ(h.st.LoadCount, 0);
}

TEST_F(LoadInclude, IncludeCopiesEveryLineAndCountsIt) {
  std::string frag = Write("frag.inc", "  MOV W,#1\r\n\n\tRET   ");
  h.Line("INCLUDE \"" + frag + "\" ' fragment");
  const std::string comment = std::string(32, ' ') + " ;INCLUDE \"" + frag + "\" ' fragment\n";
  // The carriage return is dropped, trailing blanks stay, and the unterminated last line gains a
  // newline.
  EXPECT_EQ(h.Src(), comment + "  MOV W,#1\n\n\tRET   \n\n");
  EXPECT_EQ(h.st.LinesGenerated, 4);
  EXPECT_EQ(h.st.LinesRead, 1);
  EXPECT_EQ(h.Err(), "");
}

}  // namespace
