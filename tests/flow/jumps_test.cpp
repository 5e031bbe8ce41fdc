// GOTO, GOSUB, RETURN, EXIT and END: the lines they write for each form and their errors.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "flow/exit_labels.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Declarations every case may use: globals, a stack, routines with fixed and varying counts.
const std::vector<std::string> kDeclarations{
    "STACK 8",          "b VAR BYTE",         "cv VAR BYTE",      "wv VAR WORD",
    "fl VAR BIT",       "arr VAR BYTE(4)",    "pair VAR BYTE(2)", "big CON 1000",
    "wc WCON 5",        "Fixed SUB 2",        "Vary SUB 0, 2",   "Calc FUNC 2, 1, 3, WORD",
    "five VAR BYTE(5)", "six VAR BYTE(6)",  "Take5 SUB 5",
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
  StatementRig d{Listing::kCodeOnly};
  d.Lines(kDeclarations);
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.taken, c.handled);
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
        // Arguments that are work registers get the values they had before the call.
        JumpCase{{}, "Fixed __PARAM2, __PARAM1", {"  MOV __PARAM3,__PARAM2", "  MOV __PARAM2,__PARAM1",
                                                  "  MOV __PARAM1,__PARAM3", "  CALL @__Fixed"}, {}},
        JumpCase{{}, "Fixed __PARAM2, 9", {"  MOV __PARAM1,__PARAM2", "  MOV __PARAM2,#9", "  CALL @__Fixed"}, {}},
        JumpCase{{}, "Fixed 5, arr(__PARAM1)", {"  MOV W,#arr", "  ADD W,__PARAM1", "  MOV FSR,W",
                                                "  MOV __PARAM2,IND", "  BANK $00", "  MOV __PARAM1,#5",
                                                "  CALL @__Fixed"}, {}},
        JumpCase{{}, "Fixed -W, W", {"  MOV __PARAM2,W", "  NOT W", "  MOV __PARAM1,W", "  INC __PARAM1",
                                     "  CALL @__Fixed"}, {}},
        // A rotation of all five work registers leaves none to carry a value over.
        JumpCase{{}, "Take5 __PARAM2, __PARAM3, __PARAM4, __PARAM5, __PARAM1", {"  CALL @__Take5"}, {10}},
        JumpCase{{}, "Take5 __PARAM2, __PARAM1, __PARAM3, __PARAM5, __PARAM4", {"  CALL @__Take5"}, {10}},
        JumpCase{{}, "Take5 __PARAM1, __PARAM2, __PARAM4, __PARAM3, 7", {"  MOV __PARAM5,__PARAM4",
                                                                         "  MOV __PARAM4,__PARAM3",
                                                                         "  MOV __PARAM3,__PARAM5",
                                                                         "  MOV __PARAM5,#7", "  CALL @__Take5"}, {}},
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
        // A whole array gives all its bytes, as an argument does; more than the five work
        // registers hold is refused rather than cut.
        JumpCase{{}, "RETURN five", {"  MOV FSR,#five", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND",
                                     "  INC FSR", "  MOV __PARAM3,IND", "  INC FSR", "  MOV __PARAM4,IND", "  INC FSR",
                                     "  MOV __PARAM5,IND", "  BANK $00", "  RETP"}, {}},
        JumpCase{{}, "RETURN six", {"  RETP"}, {10}},
        JumpCase{{}, "RETURN arr", {"  MOV FSR,#arr", "  MOV __PARAM1,IND", "  INC FSR", "  MOV __PARAM2,IND",
                                    "  INC FSR", "  MOV __PARAM3,IND", "  INC FSR", "  MOV __PARAM4,IND", "  BANK $00",
                                    "  RETP"}, {}},
        JumpCase{{}, "RETURN fl", {"  CLR __PARAM1", "  ADDB __PARAM1,fl", "  RETP"}, {}},
        JumpCase{{}, "RETURN arr(1).6", {"  MOV FSR,#arr+1", "  CLR __PARAM1", "  SNB IND.6", "  INC __PARAM1",
                                         "  BANK $00", "  RETP"}, {}},
        JumpCase{{}, "RETURN 7", {"  MOV __PARAM1,#7", "  RETP"}, {}},
        JumpCase{{}, "RETURN big", {"  MOV __PARAM1,#big & 255", "  MOV __PARAM2,#big >> 8", "  RETP"}, {}},
        // A small word constant goes as its byte and a clear high byte, as an argument does.
        JumpCase{{}, "RETURN wc", {"  MOV __PARAM1,#wc", "  CLR __PARAM2", "  RETP"}, {}},
        // Work registers given back are read before they are written: a swap goes through a
        // register no value uses.
        JumpCase{{}, "RETURN __PARAM2, __PARAM1", {"  MOV __PARAM3,__PARAM2", "  MOV __PARAM2,__PARAM1",
                                                   "  MOV __PARAM1,__PARAM3", "  RETP"}, {}},
        JumpCase{{}, "RETURN 5, __PARAM1", {"  MOV __PARAM2,__PARAM1", "  MOV __PARAM1,#5", "  RETP"}, {}},
        // W is read before any load goes through it, also as an index.
        JumpCase{{}, "RETURN b, arr(W)", {"  MOV FSR,W", "  ADD FSR,#arr", "  MOV __PARAM2,IND", "  BANK $00",
                                          "  MOV __PARAM1,b", "  RETP"}, {}},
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
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"Fixed SUB 1", "Other SUB", "Never SUB"});
  d.Line("Fixed 3");
  EXPECT_EQ(d.st.SubTable[0].Used, 1);
  EXPECT_EQ(d.st.SubTable[1].Used, 0);
  // A call with a wrong count marks it too.
  EXPECT_EQ(d.Line("GOSUB Other, 1, 2, 3, 4, 5").errors, std::vector<int>{10});
  EXPECT_EQ(d.st.SubTable[1].Used, 1);
  EXPECT_EQ(d.st.SubTable[2].Used, 0);
}

TEST(Jump, ReturnReleasesTheSameBytesEachTime) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"STACK 8", "Beep SUB", "SUB Beep", "a VAR WORD"});
  EXPECT_EQ(d.Line("RETURN").code, (Lines{"  SUB __STACKPTR,#2", "  RETP"}));
  EXPECT_EQ(d.Line("RETURN").code, (Lines{"  SUB __STACKPTR,#2", "  RETP"}));
  EXPECT_EQ(d.st.Body.LocalBytes, 2);
  EXPECT_TRUE(d.st.Body.ReturnSeen);
  EXPECT_EQ(d.Line("ENDSUB").code, (Lines{"  SUB __STACKPTR,#2", "  RETP", ""}));
}

TEST(Jump, ExitJumpsToTheInnermostLoopAndMarksIt) {
  StatementRig d{Listing::kCodeOnly};
  LineResult outside = d.Line("EXIT");
  EXPECT_EQ(outside.errors, std::vector<int>{28});
  EXPECT_TRUE(outside.code.empty());
  EXPECT_TRUE(outside.taken);

  PushExitLabel(d.st, "__NEXT_i_1");
  PushExitLabel(d.st, "@__LOOP_2");
  EXPECT_EQ(d.Line("EXIT").code, Lines{"  JMP @__LOOP_2"});
  EXPECT_TRUE(ExitLabelUsed(d.st));
  PopExitLabel(d.st);
  EXPECT_FALSE(ExitLabelUsed(d.st));
  EXPECT_EQ(d.Line("exit now").code, Lines{"  JMP @__NEXT_i_1"});
  EXPECT_TRUE(ExitLabelUsed(d.st));
}

}  // namespace
}  // namespace vortel
