// The keyword dispatch: its 113 rows in their fixed order, and which rows take which lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/dispatch.hpp"
#include "core/handlers.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using R = MatchRule;

// What one row of the dispatch table must contain. The position in kExpected is what counts in the
// comparison, so a new statement must be entered at the same place here and in the table.
struct Row {
  // Counts from 1, one more than the index in the table. It is printed with a failure and not
  // compared, so it has to be renumbered by hand when a row is inserted.
  int number;
  // Which word of the line is tested, 1 or 2. It keeps apart the rows that share a keyword: "x
  // FUNC 1" has FUNC as word 2 and takes row 6, "FUNC x" has it as word 1 and takes row 18.
  int word;
  const char* keyword;
  // SUB as word 1 stands in two rows, and this field separates them: kSubInterrupt for "SUB
  // INTERRUPT" and kSubOther for the remaining SUB lines.
  MatchRule rule;
  bool (*handler)(CompilerState&);  // nullptr where the row passes an argument or adds a step
};

// The order in which lines are offered to the statement compilers.
const Row kExpected[] = {
      {1, 2, "VAR", R::kKeyword, CompileVarDeclaration},
      {2, 1, "\\", R::kExact, PassAsmLine},
      {3, 2, "PIN", R::kKeyword, CompilePinDeclaration},
      {4, 2, "CON", R::kKeyword, CompileConDeclaration},
      {5, 2, "WCON", R::kKeyword, CompileWconDeclaration},
      {6, 2, "FUNC", R::kKeyword, CompileFuncDeclaration},
      {7, 2, "TASK", R::kKeyword, CompileTaskDeclaration},
      {8, 1, "TASK", R::kKeyword, BeginTaskBody},
      {9, 1, "ENDTASK", R::kKeyword, CompileEndTask},
      {10, 1, "INTERRUPT", R::kKeyword, CompileInterruptStatement},
      {11, 2, "SUB", R::kKeyword, CompileSubDeclaration},
      {12, 1, "SUB", R::kSubInterrupt, CompileInterruptSub},
      {13, 1, "SUB", R::kSubOther, BeginSubBody},
      {14, 1, "BANK", R::kKeyword, CompileBankStatement},
      {15, 1, "ASM", R::kKeyword, BeginAsmBlock},
      {16, 1, "ENDASM", R::kKeyword, EndAsmBlock},
      {17, 1, "REM", R::kKeyword, CompileRemStatement},
      {18, 1, "FUNC", R::kKeyword, BeginFuncBody},
      {19, 1, "ENDSUB", R::kKeyword, nullptr},
      {20, 1, "ENDFUNC", R::kKeyword, CompileEndFunc},
      {21, 1, "STACK", R::kKeyword, CompileStackDeclaration},
      {22, 1, "BRANCH", R::kKeyword, CompileBranchStatement},
      {23, 1, "LOOKUP", R::kKeyword, CompileLookupStatement},
      {24, 1, "LOOKDOWN", R::kKeyword, CompileLookdownStatement},
      {25, 1, "GET", R::kKeyword, CompileGetStatement},
      {26, 1, "PUT", R::kKeyword, CompilePutStatement},
      {27, 1, "STR", R::kKeyword, CompileStrStatement},
      {28, 1, "HEXSTR", R::kKeyword, CompileHexStrStatement},
      {29, 1, "VAL", R::kKeyword, CompileValStatement},
      {30, 1, "HEXVAL", R::kKeyword, CompileHexValStatement},
      {31, 1, "DEVICE", R::kKeyword, CompileDeviceStatement},
      {32, 1, "PROGRAM", R::kKeyword, CompileProgramStatement},
      {33, 1, "INCLUDE", R::kKeyword, CompileIncludeStatement},
      {34, 1, "LOAD", R::kKeyword, CompileLoadStatement},
      {35, 1, "RETURNINT", R::kKeyword, CompileReturnIntStatement},
      {36, 1, "PAUSE", R::kKeyword, CompilePauseStatement},
      {37, 1, "PAUSEUS", R::kKeyword, CompilePauseUsStatement},
      {38, 1, "PAUSETICKS", R::kKeyword, CompilePauseTicksStatement},
      {39, 1, "END", R::kKeyword, CompileEndStatement},
      {40, 1, "INC", R::kKeyword, CompileIncStatement},
      {41, 1, "DEC", R::kKeyword, CompileDecStatement},
      {42, 1, "HIGH", R::kKeyword, CompileHighStatement},
      {43, 1, "LOW", R::kKeyword, CompileLowStatement},
      {44, 1, "TOGGLE", R::kKeyword, CompileToggleStatement},
      {45, 1, "GOTO", R::kKeyword, CompileGotoStatement},
      {46, 1, "GOSUB", R::kKeyword, CompileGosubStatement},
      {47, 1, "RETURN", R::kKeyword, CompileReturnStatement},
      {48, 1, "SLEEP", R::kKeyword, CompileSleepStatement},
      {49, 1, "LET", R::kKeyword, CompileLetStatement},
      {50, 1, "IF", R::kKeyword, CompileIfStatement},
      {51, 1, "ELSE", R::kKeyword, CompileElseStatement},
      {52, 1, "ELSEIF", R::kKeyword, CompileElseIfStatement},
      {53, 1, "ENDIF", R::kKeyword, CompileEndIfStatement},
      {54, 1, "DO", R::kKeyword, CompileDoStatement},
      {55, 1, "LOOP", R::kKeyword, CompileLoopStatement},
      {56, 1, "FOR", R::kKeyword, CompileForStatement},
      {57, 1, "NEXT", R::kKeyword, CompileNextStatement},
      {58, 1, "RESETWDT", R::kKeyword, CompileResetWdtStatement},
      {59, 1, "ADDRESS", R::kKeyword, CompileAddressStatement},
      {60, 1, "DATA", R::kKeyword, CompileDataStatement},
      {61, 1, "WDATA", R::kKeyword, CompileWdataStatement},
      {62, 1, "READ", R::kKeyword, nullptr},
      {63, 1, "READINC", R::kKeyword, nullptr},
      {64, 1, "CDATA", R::kKeyword, CompileCdataStatement},
      {65, 1, "CREAD", R::kKeyword, nullptr},
      {66, 1, "CREADINC", R::kKeyword, nullptr},
      {67, 1, "RANDOM", R::kKeyword, CompileRandomStatement},
      {68, 1, "FREQ", R::kKeyword, CompileFreqStatement},
      {69, 1, "SEROUT", R::kKeyword, CompileSeroutStatement},
      {70, 1, "SERIN", R::kKeyword, CompileSerinStatement},
      {71, 1, "SHIFTOUT", R::kKeyword, CompileShiftoutStatement},
      {72, 1, "SHIFTIN", R::kKeyword, CompileShiftinStatement},
      {73, 1, "RCTIME", R::kKeyword, CompileRctimeStatement},
      {74, 1, "PWM", R::kKeyword, CompilePwmStatement},
      {75, 1, "PULSIN", R::kKeyword, CompilePulsinStatement},
      {76, 1, "PULSOUT", R::kKeyword, CompilePulsoutStatement},
      {77, 1, "INPUT", R::kKeyword, CompileInputStatement},
      {78, 1, "OUTPUT", R::kKeyword, CompileOutputStatement},
      {79, 1, "REVERSE", R::kKeyword, CompileReverseStatement},
      {80, 1, "FREQOUT", R::kKeyword, CompileFreqoutStatement},
      {81, 1, "SOUND", R::kKeyword, CompileSoundStatement},
      {82, 1, "IRC_CAL", R::kKeyword, CompileIrcCalStatement},
      {83, 1, "BREAK", R::kKeyword, CompileBreakStatement},
      {84, 1, "WATCH", R::kKeyword, CompileWatchStatement},
      {85, 1, "DJNZ", R::kKeyword, CompileDjnzStatement},
      {86, 1, "ID", R::kKeyword, CompileIdStatement},
      {87, 1, "SWAP", R::kKeyword, CompileSwapStatement},
      {88, 1, "I2CSTART", R::kKeyword, CompileI2cStartStatement},
      {89, 1, "I2CSTOP", R::kKeyword, CompileI2cStopStatement},
      {90, 1, "I2CSEND", R::kKeyword, CompileI2cSendStatement},
      {91, 1, "I2CRECV", R::kKeyword, CompileI2cRecvStatement},
      {92, 1, "I2CSPEED", R::kKeyword, CompileI2cSpeedStatement},
      {93, 1, "OWRESET", R::kKeyword, CompileOwResetStatement},
      {94, 1, "OWRDBIT", R::kKeyword, CompileOwRdBitStatement},
      {95, 1, "OWRDBYTE", R::kKeyword, CompileOwRdByteStatement},
      {96, 1, "OWWRBIT", R::kKeyword, CompileOwWrBitStatement},
      {97, 1, "OWWRBYTE", R::kKeyword, CompileOwWrByteStatement},
      {98, 1, "EXIT", R::kKeyword, CompileExitStatement},
      {99, 1, "COUNT", R::kKeyword, CompileCountStatement},
      {100, 1, "ON", R::kKeyword, CompileOnStatement},
      {101, 1, "TIMER1", R::kKeyword, nullptr},
      {102, 1, "TIMER2", R::kKeyword, nullptr},
      {103, 1, "COMPARE", R::kKeyword, CompileCompareStatement},
      {104, 1, "PULLUP", R::kKeyword, CompilePullupStatement},
      {105, 1, "SCHMITT", R::kKeyword, CompileSchmittStatement},
      {106, 1, "CMOS", R::kKeyword, CompileCmosStatement},
      {107, 1, "TTL", R::kKeyword, CompileTtlStatement},
      {108, 1, "NOP", R::kKeyword, CompileNopStatement},
      {109, 1, "ANALOGIN", R::kKeyword, CompileAnalogInStatement},
      {110, 1, "XOUT", R::kKeyword, CompileXoutStatement},
      {111, 1, "PUTBIT", R::kKeyword, CompilePutBitStatement},
      {112, 1, "GETBIT", R::kKeyword, CompileGetBitStatement},
      {113, 1, "TASKS", R::kKeyword, CompileTasksStatement},
};

// Compares the table with kExpected row by row, first the fields and then the handler. Where
// kExpected has no handler to name, it is checked that there is one and that no two of these rows
// share it.
TEST(Dispatch, TheTableHasTheDocumentedRowsInOrder) {
  auto table = DispatchTable();
  // Both size checks are ASSERTs, because the loop uses one index for both tables. The fixed 113
  // also catches a row added or removed in both places at once.
  ASSERT_EQ(table.size(), std::size(kExpected));
  ASSERT_EQ(table.size(), 113u);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Row& e = kExpected[i];
    EXPECT_EQ(table[i].word, e.word) << "row " << e.number;
    EXPECT_EQ(table[i].keyword, e.keyword) << "row " << e.number;
    EXPECT_EQ(table[i].rule, e.rule) << "row " << e.number;
    ASSERT_NE(table[i].handler, nullptr) << "row " << e.number;
    // Seven rows have nullptr here: ENDSUB, READ, READINC, CREAD, CREADINC, TIMER1 and TIMER2. For
    // them the check above, that a handler exists, is all that can be said about a single row.
    if (e.handler != nullptr) {
      EXPECT_EQ(table[i].handler, e.handler) << "row " << e.number;
    }
  }
  // The rows that pass an argument each have a handler of their own.
  std::vector<bool (*)(CompilerState&)> wrapped;
  // Collects the handlers of those rows. If READINC were entered with the handler of READ, the
  // fields compared above would still be right, and this part is where the mistake shows.
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (kExpected[i].handler == nullptr) wrapped.push_back(table[i].handler);
  }
  // std::unique drops equal neighbours only, so equal pointers have to be brought together first.
  std::sort(wrapped.begin(), wrapped.end());
  // std::unique gives back the old end when it has dropped nothing, which means that all the
  // pointers differ.
  EXPECT_EQ(std::unique(wrapped.begin(), wrapped.end()), wrapped.end());
}

// The numbers of the rows whose test takes the line.
std::vector<int> Takers(testing::StatementRig& h, const std::string& line) {
  // Prepare brings the state to the point where the rows can be tested against the line. No
  // handler is called, so a line can be tried without being compiled.
  h.Prepare(line);
  std::vector<int> rows;
  auto table = DispatchTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    // Goes on after the first match, so the result lists all rows that would take the line, in
    // table order. The + 1 turns the index into the row number used in kExpected.
    if (RowMatches(h.st, table[i])) rows.push_back(static_cast<int>(i) + 1);
  }
  return rows;
}

TEST(Dispatch, WhichRowsTakeALine) {
  // One rig serves all lines, since each call of Takers prepares its own line anew.
  testing::StatementRig h;
  // A keyword is taken in any mixture of cases and as a whole word: "pauses 1" takes no row, and
  // PAUSEUS does not take the row of PAUSE. "VAR" alone takes none either, as its row looks at
  // word 2. Two lines take two rows. For "TASK TASK" rows 7 and 8 both match, and for "SUB FUNC"
  // rows 6 and 13, so there the order of the table decides.
  const std::pair<std::string, std::vector<int>> cases[] = {
      {"PAUSE 10", {36}},
      {"pause 10", {36}},
      {"PaUsE 10", {36}},
      {"PAUSEUS 10", {37}},
      {"PAUSETICKS 1", {38}},
      {"READ x", {62}},
      {"readinc x", {63}},
      {"CREAD x", {65}},
      {"CREADINC x", {66}},
      {"TIMER1 x", {101}},
      {"TIMER2 x", {102}},
      // A declaration is named by word 2 ...
      {"x VAR byte", {1}},
      {"x var BYTE", {1}},
      {"x FUNC 1", {6}},
      {"x TASK", {7}},
      {"x SUB", {11}},
      // ... and a body begins with its keyword as word 1; the word-2 test comes first.
      {"FUNC x", {18}},
      {"TASK x", {8}},
      {"TASK TASK", {7, 8}},
      {"SUB FUNC", {6, 13}},
      {"SUB INTERRUPT", {12}},
      {"sub interrupt 1000", {12}},
      {"SUB x", {13}},
      {"SUB", {13}},
      {"\\ NOP", {2}},
      {"ENDASM", {16}},
      {"ENDSUB", {19}},
      {"pauses 1", {}},
      {"VAR", {}},
  };
  for (const auto& [line, rows] : cases) EXPECT_EQ(Takers(h, line), rows) << line;

  // A declared name in front of WCON, FUNC, TASK or SUB gets the implied LET and goes to LET.
  AddByteVarSymbol(h.st, "x", 0x10);
  // The same line took row 6 in the cases above. With x declared, LET comes in front as word 1,
  // FUNC is no longer word 2, and row 49 is the one left.
  EXPECT_EQ(Takers(h, "x FUNC 1"), std::vector<int>{49});
  // VAR gets no implied LET, so a second declaration of x still reaches the row for declarations.
  EXPECT_EQ(Takers(h, "x VAR byte"), std::vector<int>{1});
}

// Calls the ENDSUB handler directly with the flags of an open interrupt body. kExpected has no
// handler for this row, so its extra step is tested here.
TEST(Dispatch, EndSubClosesAnInterruptBodyWithItsReturn) {
  testing::StatementRig h;
  // Runs with and without a return seen before ENDSUB. The result must be the same: the return
  // counts as seen, and the interrupt body is closed.
  for (bool returnSeen : {false, true}) {
    // Set again in each round, because the handler clears it.
    h.st.Body.InInterruptSub = true;
    h.st.Body.ReturnSeen = returnSeen;
    h.Prepare("ENDSUB");
    // Index 18 is row 19, ENDSUB. The index must move along if a row is inserted before it.
    DispatchTable()[18].handler(h.st);
    EXPECT_TRUE(h.st.Body.ReturnSeen);
    EXPECT_FALSE(h.st.Body.InInterruptSub);
  }
}

}  // namespace
}  // namespace vortel
