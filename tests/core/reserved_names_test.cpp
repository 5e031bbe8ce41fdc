// The reserved-word files: counted case-blind, whole lines, and read once per run and path.
#include <gtest/gtest.h>

#include <string>

#include "core/reserved_names.hpp"
#include "core/state.hpp"
#include "support/run_vortel.hpp"

namespace vortel {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(ReservedNames, CountsWholeLinesCaseBlind) {
  TempDir tmp;
  const std::string path = (tmp.path() / "INVALID.TXT").string();
  // The lines differ in case, ending and leading space. "mov" counts MOV and the CRLF line, but
  // neither MOVE nor the line that starts with a space.
  WriteFile(path, "MOV\nmov\r\nMOVE\n mov\nJmp\n");
  CompilerState st(true);
  // The empty name counts 0, so the final LF does not add an empty last line.
  const std::pair<const char*, int> cases[] = {{"mov", 2}, {"MOV", 2}, {"move", 1}, {"jmp", 1},
                                               {" mov", 1}, {"mo", 0}, {"", 0}};
  for (const auto& [name, count] : cases) {
    EXPECT_EQ(ReservedNameLines(st, path, name), count) << name;
    // This count takes no state, and it must agree with the one that goes through the run's state.
    EXPECT_EQ(CountReservedNameLines(path, name), count) << name;
  }
  // A file that cannot be found counts as having no reserved names.
  EXPECT_EQ(ReservedNameLines(st, (tmp.path() / "missing.txt").string(), "mov"), 0);
}

TEST(ReservedNames, EachPathIsReadOncePerRun) {
  TempDir tmp;
  const std::string a = (tmp.path() / "a.txt").string();
  const std::string b = (tmp.path() / "b.txt").string();
  WriteFile(a, "ONE\n");
  WriteFile(b, "TWO\n");
  CompilerState st(true);
  EXPECT_EQ(ReservedNameLines(st, a, "one"), 1);
  EXPECT_EQ(ReservedNameLines(st, b, "one"), 0);
  // Rewriting the file after its first read shows whether a later answer comes from the state or
  // from the disk.
  WriteFile(a, "TWO\n");
  EXPECT_EQ(ReservedNameLines(st, a, "one"), 1);  // as first read
  EXPECT_EQ(ReservedNameLines(st, b, "two"), 1);
  CompilerState next(true);
  EXPECT_EQ(ReservedNameLines(next, a, "one"), 0);  // a new run reads the file again
  EXPECT_EQ(ReservedNameLines(next, a, "two"), 1);
}

}  // namespace
}  // namespace vortel
