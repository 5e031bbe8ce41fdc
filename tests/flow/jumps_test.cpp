// GOTO, GOSUB, RETURN, EXIT and END: the lines they write for each form and their errors.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/declaration_harness.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {
namespace {

using testing::DeclarationHarness;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Declarations every case may use: globals, a stack, routines with fixed and varying counts.
const std::vector<std::string> kDeclarations{
    "STACK 8",          "b VAR BYTE",         "cv VAR BYTE",      "wv VAR WORD",
    "fl VAR BIT",       "arr VAR BYTE(4)",    "pair VAR BYTE(2)", "big CON 1000",
    "wc WCON 5",        "Fixed SUB 2",        "Vary SUB 0, 2",   "Calc FUNC 2, 1, 3, WORD",
};

struct JumpCase {
  std::vector<std::string> before;
  const char* line;
  Lines src;
  std::vector<int> errors;
  bool handled = true;
};

void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.line; }

class Jump : public ::testing::TestWithParam<JumpCase> {};

TEST_P(Jump, WritesItsLines) {
  const JumpCase& c = GetParam();
  DeclarationHarness d;
  d.Lines(kDeclarations);
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.src, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.handled, c.handled);
}

INSTANTIATE_TEST_SUITE_P(
    GotoEnd, Jump,
    ::testing::Values(
        JumpCase{{}, "GOTO Again", {"  JMP @Again"}, {}},
        JumpCase{{}, "goto Again extra words", {"  JMP @Again"}, {}},
        JumpCase{{"'{$NOAUTOPAGE}"}, "GOTO Again", {"  JMP Again"}, {}},
        JumpCase{{"'{$NOAUTOPAGE}", "'{$AUTOPAGE}"}, "GOTO Again", {"  JMP @Again"}, {}},
        JumpCase{{}, "GOTO", {}, {10}, false},
        JumpCase{{}, "END", {"  JMP @$"}, {}},
        JumpCase{{"'{$NOAUTOPAGE}"}, "END", {"  JMP $"}, {}},
        JumpCase{{}, "END now", {"  JMP @$"}, {9}}));

INSTANTIATE_TEST_SUITE_P(
    Gosub, Jump,
    ::testing::Values(
        JumpCase{{}, "GOSUB Fixed, 1, b", {"  MOV __PARAM1,#1", "  MOV __PARAM2,b", "  CALL @__Fixed"}, {}},
        JumpCase{{}, "Fixed 1, 2", {"  MOV __PARAM1,#1", "  MOV __PARAM2,#2", "  CALL @__Fixed"}, {}},
        // A varying count is passed in __PARAMCNT.
        JumpCase{{}, "GOSUB Vary", {"  CLR __PARAMCNT", "  CALL @__Vary"}, {}},
        JumpCase{{}, "vary", {"  CLR __PARAMCNT", "  CALL @__vary"}, {}},
        JumpCase{{}, "GOSUB Vary, b", {"  MOV __PARAM1,b", "  MOV __PARAMCNT,#1", "  CALL @__Vary"}, {}},
        JumpCase{{}, "GOSUB Calc, wv", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB", "  MOV __PARAMCNT,#2",
                                        "  CALL @__Calc"}, {}},
        // A wrong count leaves the loads and calls nothing.
        JumpCase{{}, "GOSUB Fixed, 1", {"  MOV __PARAM1,#1"}, {10}},
        JumpCase{{}, "GOSUB Vary, wv, b", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB", "  MOV __PARAM3,b"}, {10}},
        JumpCase{{}, "GOSUB Calc", {}, {10}},
        // An odd word count is reported, the call still made.
        JumpCase{{}, "GOSUB Vary b", {"  CLR __PARAMCNT", "  CALL @__Vary"}, {10}},
        JumpCase{{}, "GOSUB", {}, {10}, false},
        // Any other name is called directly, with the count.
        JumpCase{{}, "GOSUB Somewhere", {"  CLR __PARAMCNT", "  CALL @Somewhere"}, {}},
        JumpCase{{}, "GOSUB Somewhere, b, 300", {"  MOV __PARAM1,b", "  MOV __PARAM2,#300 & 255",
                                                 "  MOV __PARAM3,#300 >> 8", "  MOV __PARAMCNT,#3",
                                                 "  CALL @Somewhere"}, {}},
        // A fifth byte would sit in __PARAMCNT and be overwritten by the count.
        JumpCase{{}, "GOSUB Somewhere, wv, wv, b", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB",
                                                    "  MOV __PARAM3,wv_LSB", "  MOV __PARAM4,wv_MSB",
                                                    "  MOV __PARAM5,b"}, {10}}));

INSTANTIATE_TEST_SUITE_P(
    Return, Jump,
    ::testing::Values(
        JumpCase{{}, "RETURN", {"  RETP"}, {}},
        JumpCase{{}, "RETURN wv, b", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB", "  MOV __PARAM3,b", "  RETP"}, {}},
        JumpCase{{}, "RETURN arr(2), b", {"  MOV FSR,#arr+2", "  MOV __PARAM1,IND", "  BANK $00", "  MOV __PARAM2,b",
                                          "  RETP"}, {}},
        JumpCase{{}, "RETURN pair", {"  MOV FSR,#pair", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND",
                                     "  BANK $00", "  RETP"}, {}},
        // A whole array gives at most four bytes.
        JumpCase{{}, "RETURN arr", {"  MOV FSR,#arr", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND",
                                    "  INC FSR", "  MOV __PARAM3,IND", "  INC FSR", "  MOV __PARAM4,IND", "  BANK $00",
                                    "  RETP"}, {}},
        JumpCase{{}, "RETURN fl", {"  CLR __PARAM1", "  ADDB __PARAM1,fl", "  RETP"}, {}},
        JumpCase{{}, "RETURN arr(1).6", {"  MOV FSR,#arr+1", "  CLR __PARAM1", "  SNB IND.6", "  INC __PARAM1",
                                         "  BANK $00", "  RETP"}, {}},
        JumpCase{{}, "RETURN 7", {"  MOV __PARAM1,#7", "  RETP"}, {}},
        JumpCase{{}, "RETURN big", {"  MOV __PARAM1,#big & 255", "  MOV __PARAM2,#big >> 8", "  RETP"}, {}},
        JumpCase{{}, "RETURN wc", {"  MOV __PARAM1,#wc & 255", "  MOV __PARAM2,#wc >> 8", "  RETP"}, {}},
        // A negative value is a word: its high byte counts.
        JumpCase{{}, "RETURN -1", {"  MOV __PARAM1,#(-1) & 255", "  MOV __PARAM2,#(-1) >> 8", "  RETP"}, {}},
        JumpCase{{}, "RETURN #1.5, b", {"  MOV __PARAM1,#$3F", "  MOV __PARAM2,#$C0", "  MOV __PARAM3,#$00",
                                        "  MOV __PARAM4,#$00", "  MOV __PARAM5,b", "  RETP"}, {}},
        JumpCase{{}, "RETURN -#2.0", {"  MOV __PARAM1,#$C0", "  MOV __PARAM2,#$00", "  MOV __PARAM3,#$00",
                                      "  MOV __PARAM4,#$00", "  RETP"}, {}},
        JumpCase{{}, "RETURN \"Hello\"", {"  JMP @$+8", "  DW \"Hello\",0", "  MOV __PARAM1,#($-6) & $FF",
                                          "  MOV __PARAM2,#($-8) >> 8", "  RETP"}, {}},
        JumpCase{{}, "RETURN There", {"  MOV __PARAM1,#There & $FF", "  MOV __PARAM2,#There >> 8", "  RETP"}, {}},
        // In a WORD function a single byte is widened; a word is not.
        JumpCase{{"FUNC Calc"}, "RETURN b", {"  MOV __PARAM1,b", "  CLR __PARAM2", "  RETP"}, {}},
        JumpCase{{"FUNC Calc"}, "RETURN wv", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB", "  RETP"}, {}},
        JumpCase{{"FUNC Calc", "t VAR BYTE", "u VAR BYTE"}, "RETURN t",
                 {"  MOV W,#t", "  ADD W,__STACKPTR", "  MOV FSR,W", "  MOV __PARAM1,IND", "  BANK $00",
                  "  CLR __PARAM2", "  SUB __STACKPTR,#2", "  RETP"}, {}},
        JumpCase{{"SUB Fixed", "t VAR BYTE"}, "RETURN", {"  DEC __STACKPTR", "  RETP"}, {}},
        // Errors: the count, a missing comma, more values than work registers.
        JumpCase{{}, "RETURN b,", {"  MOV __PARAM1,b", "  RETP"}, {10}},
        JumpCase{{}, "RETURN b + cv", {"  MOV __PARAM1,b", "  MOV __PARAM2,cv", "  RETP"}, {17}},
        JumpCase{{}, "RETURN wv, wv, b, cv", {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB", "  MOV __PARAM3,wv_LSB",
                                             "  MOV __PARAM4,wv_MSB", "  MOV __PARAM5,b", "  RETP"}, {10}}));

TEST(Jump, GosubMarksTheRoutineUsed) {
  DeclarationHarness d;
  d.Lines({"Fixed SUB 1", "Other SUB", "Never SUB"});
  d.Line("Fixed 3");
  EXPECT_EQ(d.h.st.SubTable[0].Used, 1);
  EXPECT_EQ(d.h.st.SubTable[1].Used, 0);
  // A call with a wrong count marks it too.
  EXPECT_EQ(d.Line("GOSUB Other, 1, 2, 3, 4, 5").errors, std::vector<int>{10});
  EXPECT_EQ(d.h.st.SubTable[1].Used, 1);
  EXPECT_EQ(d.h.st.SubTable[2].Used, 0);
}

TEST(Jump, ReturnReleasesTheSameBytesEachTime) {
  DeclarationHarness d;
  d.Lines({"STACK 8", "Beep SUB", "SUB Beep", "a VAR WORD"});
  EXPECT_EQ(d.Line("RETURN").src, (Lines{"  SUB __STACKPTR,#2", "  RETP"}));
  EXPECT_EQ(d.Line("RETURN").src, (Lines{"  SUB __STACKPTR,#2", "  RETP"}));
  EXPECT_EQ(d.h.st.Body.LocalBytes, 2);
  EXPECT_TRUE(d.h.st.Body.ReturnSeen);
  EXPECT_EQ(d.Line("ENDSUB").src, (Lines{"  SUB __STACKPTR,#2", "  RETP", ""}));
}

TEST(Jump, ExitJumpsToTheInnermostLoopAndMarksIt) {
  DeclarationHarness d;
  LineResult outside = d.Line("EXIT");
  EXPECT_EQ(outside.errors, std::vector<int>{28});
  EXPECT_TRUE(outside.src.empty());
  EXPECT_TRUE(outside.handled);

  PushExitLabel(d.h.st, "__NEXT_i_1");
  PushExitLabel(d.h.st, "@__LOOP_2");
  EXPECT_EQ(d.Line("EXIT").src, Lines{"  JMP @__LOOP_2"});
  EXPECT_TRUE(ExitLabelUsed(d.h.st));
  PopExitLabel(d.h.st);
  EXPECT_FALSE(ExitLabelUsed(d.h.st));
  EXPECT_EQ(d.Line("exit now").src, Lines{"  JMP @__NEXT_i_1"});
  EXPECT_TRUE(ExitLabelUsed(d.h.st));
}

}  // namespace
}  // namespace vortel
