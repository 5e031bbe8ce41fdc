// The conditional-compilation directives, compiled line by line in a fresh state.
//
// A line "\ NAME" is an assembler line: when it is compiled it writes NAME into the assembler
// file, when it lies in a part that is not compiled it becomes a comment line. Compiled()
// lists the NAMEs that reached the file, so each case shows which parts were compiled.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "core/name_tables.hpp"
#include "support/statement_rig.hpp"

namespace {

using vortel::testing::StatementRig;

std::string Compiled(const std::string& src) {
  std::string names;
  std::istringstream in(src);
  for (std::string line; std::getline(in, line);) {
    // Three blanks followed by something else mark a compiled assembler line. The length test
    // comes first because it makes line[3] valid. A source line echoed behind an empty code field
    // has a blank in the fourth column and is passed over.
    if (line.size() > 3 && line.compare(0, 3, "   ") == 0 && line[3] != ' ') {
      // Takes the text up to the next blank. Without one, find gives npos, the length becomes
      // huge, and substr stops at the end of the line.
      names += line.substr(3, line.find(' ', 3) - 3);
    }
  }
  return names;
}

// "E9@4 W4@5": kind, number and line of each report in the error file.
std::string Reports(const std::string& err) {
  std::string out;
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);) {
    std::size_t kind = line.find(", Error ");
    bool warning = kind == std::string::npos;
    if (warning) kind = line.find(", Warning ");
    // Neither an error nor a warning, so the line is no report.
    if (kind == std::string::npos) continue;
    std::size_t open = line.find('(');
    // 8 and 10 are the lengths of ", Error " and ", Warning ". What follows is the number, which
    // the next line cuts at its comma.
    std::string number = line.substr(kind + (warning ? 10 : 8));
    number.resize(number.find(','));
    if (!out.empty()) out += ' ';
    // The line number is what stands between the first pair of brackets, so the file name itself
    // must not contain any.
    out += (warning ? "W" : "E") + number + "@" + line.substr(open + 1, line.find(')') - open - 1);
  }
  return out;
}

struct ConditionCase {
  const char* name;
  // Compiled from the first line of a fresh rig, so the line numbers in reports count from 1
  // within this list.
  std::vector<std::string> lines;
  // The names in the order in which they reach the file, without separators. This works because
  // each name is a single letter.
  const char* compiled;
  // An empty text means that the error file must contain no report.
  const char* reports;
};

class Conditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(Conditions, CompileTheRightParts) {
  const ConditionCase& c = GetParam();
  StatementRig h;
  h.Lines(c.lines);
  // The whole output is printed on failure, since the string of letters alone does not show where
  // a level went wrong.
  EXPECT_EQ(Compiled(h.Src()), c.compiled) << h.Src();
  EXPECT_EQ(Reports(h.Err()), c.reports) << h.Err();
}

// The skipping cases rest on one rule: a level inside a skipped part stays off in both its parts.
// In LevelInsideSkippedPartStaysSkipped, $IFNDEF NONE is true by itself, but the outer $IFDEF NONE
// is not, so A and B are out along with C. The outer $ELSE then lets D in. A second $ELSE does not
// switch back, so SecondElseGivesTheSameValue has both B and C.
const ConditionCase kConditionCases[] = {
    {"IfDefIgnoresCase",
     {"'{$DEFINE FAST}", "'{$IFDEF fast}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}", "\\ C"},
     "AC", ""},
    {"IfNDefSkipsToElse",
     {"'{$DEFINE FAST}", "'{$IFNDEF FAST}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}", "\\ C"},
     "BC", ""},
    {"IfDefOfUndefinedName", {"'{$IFDEF SLOW}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}"}, "B", ""},
    {"DefineTakesTheLeadingNameOnly",
     {"'{$DEFINE FAST LOW}", "'{$IFDEF FAST}", "\\ A", "'{$ENDIF}", "'{$IFDEF LOW}", "\\ B", "'{$ENDIF}",
      "'{$DEFINE   _X1+2}", "'{$IFDEF _x1}", "\\ C", "'{$ENDIF}"},
     "AC", ""},
    {"DefineWithoutName", {"'{$DEFINE -x}", "'{$DEFINE }", "'{$DEFINE   }"}, "", "E10@1 E10@2 E10@3"},
    {"UndefineRemovesTheName",
     {"'{$DEFINE A1}", "'{$DEFINE B2}", "'{$UNDEFINE a1 and more}", "'{$IFDEF A1}", "\\ A", "'{$ENDIF}",
      "'{$IFDEF B2}", "\\ B", "'{$ENDIF}", "'{$UNDEFINE NEVER}", "'{$UNDEFINE (}"},
     "B", "E10@11"},
    {"LevelInsideSkippedPartStaysSkipped",
     {"'{$IFDEF NONE}", "'{$IFNDEF NONE}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}", "\\ C", "'{$ELSE}", "\\ D",
      "'{$ENDIF}", "\\ E"},
     "DE", ""},
    {"DirectivesInSkippedPartDoNothing",
     {"'{$IFDEF NONE}", "'{$DEFINE Y}", "'{$WARNING w}", "'{$ERROR e}", "'{$USES Beep}", "'{$IFFREQ 5}",
      "'{$IFDEF -}", "'{$ENDIF}", "'{$ENDIF}", "'{$ENDIF}", "'{$IFDEF Y}", "\\ A", "'{$ENDIF}", "'{$IFUSED BEEP}", "\\ B",
      "'{$ENDIF}", "\\ C"},
     "C", ""},
    {"UndefineInSkippedPartDoesNothing",
     {"'{$DEFINE Y}", "'{$IFDEF NONE}", "'{$UNDEFINE Y}", "'{$ENDIF}", "'{$IFDEF Y}", "\\ A", "'{$ENDIF}"},
     "A", ""},
    {"ElseAndEndIfWithoutLevel", {"'{$ELSE}", "\\ A", "'{$ENDIF}", "\\ B", "'{$ELSE}", "\\ C"}, "ABC", ""},
    {"SecondElseGivesTheSameValue",
     {"'{$IFDEF NONE}", "\\ A", "'{$ELSE}", "\\ B", "'{$ELSE}", "\\ C", "'{$ENDIF}"},
     "BC", ""},
    {"NestedLevelsRestoreTheirParent",
     {"'{$DEFINE X}", "'{$IFDEF X}", "\\ A", "'{$IFDEF NONE}", "\\ B", "'{$ENDIF}", "\\ C", "'{$ELSE}", "\\ D",
      "'{$IFNDEF NONE}", "\\ E", "'{$ENDIF}", "\\ F", "'{$ENDIF}", "\\ G"},
     "ACG", ""},
    // A faulty $IF... compiles its first part and not its $ELSE part, whatever an earlier level
    // at the same depth left behind.
    {"FaultyIfDefIgnoresEarlierLevel",
     {"'{$IFDEF NONE}", "'{$ENDIF}", "'{$IFDEF -}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}", "\\ C"},
     "AC", "E10@3"},
    {"FaultyIfFreqIgnoresEarlierLevel",
     {"'{$IFDEF NONE}", "'{$ENDIF}", "'{$IFFREQ 4000000}", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}", "\\ C"},
     "AC", "E9@3"},
    {"FaultyIfNDefIsNotInverted", {"'{$IFNDEF }", "\\ A", "'{$ELSE}", "\\ B", "'{$ENDIF}"}, "A", "E10@1"},
};

// The case name becomes the test name. GoogleTest needs it to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Directives, Conditions, ::testing::ValuesIn(kConditionCases),
                         [](const ::testing::TestParamInfo<ConditionCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------------------------

struct FreqCase {
  // What stands between "$IFFREQ " and the closing brace, blanks included.
  const char* text;
  std::int64_t freq;
  // Independent of syntaxError: "=4000000Hz" at 50000000 reports the error and is still false.
  bool active;
  bool syntaxError;
};

class IfFreq : public ::testing::TestWithParam<FreqCase> {};

// Sets the clock directly in the state and compiles a single $IFFREQ line. The level is left open,
// so CondActive shows the result of the comparison itself.
TEST_P(IfFreq, ComparesTheClock) {
  const FreqCase& c = GetParam();
  StatementRig h;
  h.st.Freq = c.freq;
  h.Line(std::string("'{$IFFREQ ") + c.text + "}");
  EXPECT_EQ(h.st.CondActive, c.active) << c.text << " at " << c.freq;
  EXPECT_EQ(Reports(h.Err()), c.syntaxError ? "E9@1" : "") << c.text;
  // A level is opened even after a syntax error, so that the $ENDIF that follows has something to
  // close.
  EXPECT_EQ(h.st.CondDepth, 1);
}

// The value at which a number too large for 64 bits saturates. With the clock set to it,
// "=99999999999999999999" is true.
constexpr std::int64_t kMaxFreq = std::numeric_limits<std::int64_t>::max();

// Two tests in one line must both hold: for >=4_000_000 <20_000_000 the clock 3999999 fails the
// first and 20000000 the second. Underscores and blanks between digits are skipped. The clocks sit
// on a limit or one beside it, to tell < from <= and > from >=.
const FreqCase kFreqCases[] = {
    {">=4_000_000 <20_000_000", 4000000, true, false},
    {">=4_000_000 <20_000_000", 3999999, false, false},
    {">=4_000_000 <20_000_000", 19999999, true, false},
    {">=4_000_000 <20_000_000", 20000000, false, false},
    {"=50_000_000", 50000000, true, false},
    {"  = 50 000 000", 50000000, true, false},
    {"=50000000", 50000001, false, false},
    {"<>50000000", 50000000, false, false},
    {"<>50000000", 4000000, true, false},
    {">50000000", 50000000, false, false},
    {">50000000", 50000001, true, false},
    {"<50000000", 50000000, false, false},
    {"<50000000", 49999999, true, false},
    {"<=50000000", 50000000, true, false},
    {"<=50000000", 50000001, false, false},
    {">=50000000", 49999999, false, false},
    {">=4000000<=4000000", 4000000, true, false},
    {"=", 0, true, false},                             // no digits read as 0
    {"<99999999999999999999999", 50000000, true, false},  // a number too large saturates
    {"=99999999999999999999", kMaxFreq, true, false},
    {">99999999999999999999", 50000000, false, false},
    // Without an operator first: error 9, and the lines go on being compiled.
    {"4000000", 50000000, true, true},
    {"", 50000000, true, true},
    {"x=4000000", 4000000, true, true},
    // Garbage after the first test: error 9, and only the first test counts.
    {"=50000000Hz", 50000000, true, true},
    {"=4000000Hz", 50000000, false, true},
    {">=4000000 and <5", 50000000, true, true},
};

INSTANTIATE_TEST_SUITE_P(Directives, IfFreq, ::testing::ValuesIn(kFreqCases));

// ---------------------------------------------------------------------------------------------

std::vector<std::string> Repeat(const std::string& line, int times) { return std::vector<std::string>(times, line); }

// Joins the parts into one program, so a reported line number counts through all of them.
std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(DirectiveNesting, LevelBeyondCapacityIsRefusedAndStillPaired) {
  // Levels 1..31 compiled, level 32 not; the 33rd level is refused, and its $ENDIF must close
  // it and not level 32, so B stays out until level 32's $ELSE.
  StatementRig h;
  h.Lines(Concat({Repeat("'{$IFNDEF NONE}", 31),
                  {"'{$IFDEF NONE}", "'{$IFNDEF NONE}", "\\ A", "'{$ENDIF}", "\\ B", "'{$ELSE}", "\\ C"},
                  Repeat("'{$ENDIF}", 32),
                  {"\\ D"}}));
  EXPECT_EQ(Compiled(h.Src()), "CD");
  EXPECT_EQ(Reports(h.Err()), "E9@33");
  // The 32 $ENDIF lines at the end close the 32 real levels. If the refused level had not been
  // paired, the depth would be off.
  EXPECT_EQ(h.st.CondDepth, 0);
}

TEST(DirectiveNesting, RefusedLevelsLeaveTheCompiledPartAsItIs) {
  StatementRig h;
  h.Lines(Concat({Repeat("'{$IFNDEF NONE}", 32),
                  {"'{$IFDEF NONE}", "\\ A", "'{$IFNDEF NONE}", "'{$ELSE}", "\\ B", "'{$ENDIF}", "'{$ELSE}", "\\ C",
                   "'{$ENDIF}", "\\ D", "'{$ELSE}", "\\ E", "'{$ENDIF}", "\\ F"},
                  Repeat("'{$ENDIF}", 31),
                  {"\\ G"}}));
  EXPECT_EQ(Compiled(h.Src()), "ABCDFG");
  EXPECT_EQ(Reports(h.Err()), "E9@33 E9@35");
  EXPECT_EQ(h.st.CondDepth, 0);
  EXPECT_TRUE(h.st.CondActive);
}

TEST(DirectiveNesting, ThirtyTwoLevelsFit) {
  StatementRig h;
  // The 32nd level is the last that fits, and its $ELSE works as usual: A is out, B is in.
  h.Lines(Concat({Repeat("'{$IFNDEF NONE}", 31), {"'{$IFDEF NONE}", "\\ A", "'{$ELSE}", "\\ B"},
                  Repeat("'{$ENDIF}", 32)}));
  EXPECT_EQ(Compiled(h.Src()), "B");
  EXPECT_EQ(h.Err(), "");
}

// ---------------------------------------------------------------------------------------------

class Uses : public ::testing::Test {
 protected:
  // One unused and one used entry for routines and for tasks alike. The tests address the unused
  // ones by index 0. The names are in upper case, while the directives spell them in several ways.
  void SetUp() override {
    h.st.SubTable.push_back(Sub("BEEP", 0));
    h.st.SubTable.push_back(Sub("CALLED", 1));
    h.st.TaskTable.push_back(vortel::TaskEntry{"BLINK", 0});
    h.st.TaskTable.push_back(vortel::TaskEntry{"RUNNING", 1});
  }
  static vortel::SubEntry Sub(const char* name, std::uint8_t used) {
    vortel::SubEntry e;
    e.Name = name;
    e.Used = used;
    return e;
  }
  // Which of the given names $IFUSED takes as used, and whether $IFNUSED says the opposite.
  std::string UsedNames(const std::vector<std::string>& names) {
    // Each probe closes its level again, so the depth is back where it was before the next name.
    // Probing changes no flag, so it can be repeated after the list or the flags have changed. The
    // result keeps the spelling of the question, not that of the table.
    std::string used;
    for (const std::string& n : names) {
      h.Line("'{$IFUSED " + n + "}");
      bool ifUsed = h.st.CondActive;
      h.Line("'{$ENDIF}");
      h.Line("'{$IFNUSED " + n + "}");
      EXPECT_NE(h.st.CondActive, ifUsed) << n;
      // The $ELSE of $IFNUSED must give the same answer as $IFUSED.
      h.Line("'{$ELSE}");
      EXPECT_EQ(h.st.CondActive, ifUsed) << n;
      h.Line("'{$ENDIF}");
      if (ifUsed) used += (used.empty() ? "" : " ") + n;
    }
    return used;
  }
  // GoogleTest builds a new fixture for each test, so flags and list entries do not carry over.
  StatementRig h;
};

TEST_F(Uses, IfUsedReadsTheUsedFlagsAndTheList) {
  EXPECT_EQ(UsedNames({"Beep", "called", "blink", "Running", "Other"}), "called Running");
  h.st.UsesList.push_back("BEEP");
  EXPECT_EQ(UsedNames({"beep"}), "beep");  // listed counts even for a declared routine
  EXPECT_EQ(h.Err(), "");
}

TEST_F(Uses, UsesMarksDeclaredRoutinesAndTasks) {
  h.Lines({"'{$USES beep}", "'{$USES Blink}"});
  EXPECT_EQ(h.st.SubTable[0].Used, 1);
  EXPECT_EQ(h.st.TaskTable[0].Used, 1);
  // A declared name gets its flag set and takes no place in the list.
  EXPECT_TRUE(h.st.UsesList.empty());
  EXPECT_EQ(UsedNames({"BEEP", "BLINK"}), "BEEP BLINK");
}

TEST_F(Uses, UsesListsUndeclaredNamesEachTimeUpperCasedAndCut) {
  const std::string longName(40, 'q');
  h.Lines({"'{$USES Later}", "'{$USES later}", "'{$USES " + longName + "}"});
  // The same name is listed twice, since duplicates are not filtered, and the 40 letters are cut
  // to 32.
  EXPECT_EQ(h.st.UsesList, (std::vector<std::string>{"LATER", "LATER", std::string(32, 'Q')}));
  EXPECT_EQ(UsedNames({"LATER", "Later", "Sooner"}), "LATER Later");
  EXPECT_EQ(h.Err(), "");
}

TEST_F(Uses, FullListRefusesNewNamesButStillMarksDeclaredOnes) {
  h.st.UsesList.assign(126, "X");
  h.Lines({"'{$USES Extra}", "'{$USES Beep}"});
  EXPECT_EQ(Reports(h.Err()), "E25@1");
  EXPECT_EQ(h.st.UsesList.size(), 126u);
  EXPECT_EQ(h.st.SubTable[0].Used, 1);
}

// ---------------------------------------------------------------------------------------------

TEST(Define, FullTableRefusesEvenKnownNames) {
  StatementRig h;
  for (int i = 1; i <= 512; ++i) h.st.DefineTable.push_back("D" + std::to_string(i));
  h.Lines({"'{$DEFINE D1}", "'{$DEFINE NEW}", "'{$UNDEFINE D5}", "'{$DEFINE NEW}", "'{$IFDEF new}", "\\ A",
           "'{$ENDIF}", "'{$IFDEF D5}", "\\ B", "'{$ENDIF}"});
  EXPECT_EQ(Reports(h.Err()), "E32@1 E32@2");
  EXPECT_EQ(h.st.DefineTable.size(), 512u);
  EXPECT_EQ(Compiled(h.Src()), "A");
}

TEST(Define, LongNameIsOneDefineThatCanBeTestedAndRemoved) {
  StatementRig h;
  const std::string longName = "A_VERY_LONG_CONFIGURATION_NAME_OF_FORTY_";
  ASSERT_EQ(longName.size(), 40u);
  h.Lines({"'{$DEFINE " + longName + "}", "'{$DEFINE " + longName + "}"});
  // Both lines are cut to the same 32 characters and leave one entry. Test and removal must cut
  // the name in the same way, or the full 40 characters would never match it.
  EXPECT_EQ(h.st.DefineTable, (std::vector<std::string>{longName.substr(0, 32)}));
  h.Lines({"'{$IFDEF " + longName + "}", "\\ A", "'{$ENDIF}", "'{$UNDEFINE " + longName + "}"});
  EXPECT_EQ(Compiled(h.Src()), "A");
  EXPECT_TRUE(h.st.DefineTable.empty());
}

TEST(DirectiveMessages, WarningAndErrorCarryTheirText) {
  StatementRig h;
  h.Lines({"  '{$WARNING Check the Clock}", "'{$ERROR no such board} trailing", "'{$WARNING }"});
  // The empty code field in front of an echoed source line.
  const std::string blanks(32, ' ');
  // Each directive writes its message line and then its source line. The message ends at the
  // closing brace, so "trailing" shows up in the echo but not between the quotes. An empty text
  // still gives a message with empty quotes.
  EXPECT_EQ(h.Src(),
            "; WARNING  4  DIRECTIVE WARNING: \"Check the Clock\"  ;   '{$WARNING Check the Clock}\n" + blanks +
                " ;  '{$WARNING Check the Clock}\n"
                " ERROR 40  DIRECTIVE ERROR: \"no such board\" ; '{$ERROR no such board} trailing\n" +
                blanks + " ;'{$ERROR no such board} trailing\n"
                "; WARNING  4  DIRECTIVE WARNING: \"\"  ; '{$WARNING }\n" + blanks + " ;'{$WARNING }\n");
  EXPECT_EQ(h.Err(),
            "test.bas(1) Line 1, Warning 4, Pass 1: DIRECTIVE WARNING: \"Check the Clock\"\n"
            "test.bas(2) Line 2, Error 40, Pass 1: DIRECTIVE ERROR: \"no such board\"\n"
            "test.bas(3) Line 3, Warning 4, Pass 1: DIRECTIVE WARNING: \"\"\n");
  EXPECT_EQ(h.st.WarningCount, 2);
  EXPECT_EQ(h.st.ErrorCount, 1);
}

}  // namespace
