// The output line writer and the four reporters: their exact texts in the assembler file, the
// error file and the console, and what they count.
#include <gtest/gtest.h>

#include "core/output.hpp"
#include "core/state.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

// A state with captured outputs, in the normal console mode, on line 7 of /src/prog.bas.
struct Outputs : testing::StatementRig {
  // Path and line number turn up in the error file's lines, and mode 0 is the one in which the
  // console shows reports.
  Outputs() {
    st.ConsoleMode = 0;
    st.CurrentSourceFile = "/src/prog.bas";
    st.LineNo = 7;
  }
  const std::string& Console() const { return st.Console.Captured(); }
};

// The text must not be longer than 32 characters: the subtraction is unsigned, and a negative
// result would become a huge count.
std::string Pad32(const std::string& s) { return s + std::string(32 - s.size(), ' '); }

// The source line waits in the state until the next emitted line takes it as a comment and clears
// it, so a statement that produces several lines is quoted beside the first one.
TEST(EmitLine, PadsTo32AndAppendsThePendingSourceLineOnce) {
  Outputs o;
  o.st.SourceLine = "x = 1";
  EmitLine(o.st, "  MOV W,#1");
  EmitLine(o.st, "  MOV x,W");
  EXPECT_EQ(o.Src(), Pad32("  MOV W,#1") + " ;x = 1\n" + Pad32("  MOV x,W") + "\n");
  EXPECT_TRUE(o.st.SourceLine.empty());
  EXPECT_EQ(o.st.LinesGenerated, 2);
}

// Padding only fills up to column 32, so 40 characters are followed directly by the comment. The
// cut at 512 counts padding and comment but not the line end: after 32 columns and " ;" there is
// room for 478 characters of source. What is cut off is dropped and does not appear on the next
// line.
TEST(EmitLine, LongTextIsNotPaddedAndLinesAreCutAt512) {
  Outputs o;
  std::string forty(40, 'a');
  o.st.SourceLine = "src";
  EmitLine(o.st, forty);
  o.st.SourceLine = std::string(600, 's');
  EmitLine(o.st, "  NOP");
  EmitLine(o.st, std::string(600, 'b'));
  EXPECT_EQ(o.Src(), forty + " ;src\n" + (Pad32("  NOP") + " ;" + std::string(600, 's')).substr(0, 512) + "\n" +
                         std::string(512, 'b') + "\n");
}

// Empty text still produces a line, which lets a statement without code of its own be quoted in
// the output.
TEST(EmitLine, EmptyTextWritesBlanksAndThePendingSource) {
  Outputs o;
  o.st.SourceLine = "LOAD \"x\"";
  EmitLine(o.st, "");
  EmitLine(o.st, "");
  EXPECT_EQ(o.Src(), std::string(32, ' ') + " ;LOAD \"x\"\n" + std::string(32, ' ') + "\n");
}

// The source is kept from its first apostrophe on, with the apostrophe replaced by " ; ". When the
// text is blank the comment is written without padding, and when there is no apostrophe nothing is
// added.
TEST(EmitLine, NoSourceCommentsKeepsOnlyTheCommentOfTheSourceLine) {
  struct Case {
    std::string source;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"x = 1", "  MOV x,#1", Pad32("  MOV x,#1")},
      {"x = 1 ' a comment", "  MOV x,#1", Pad32("  MOV x,#1") + " ;  a comment"},
      {"' only a comment", "  ", " ;  only a comment"},
      {"'", "  ", " ; "},
      // The quotes of the source language are not considered.
      {"SEROUT \"it's\"", "  NOP", Pad32("  NOP") + " ; s\""},
      {"", "  NOP", Pad32("  NOP")},
  };
  for (const Case& c : cases) {
    Outputs o;
    o.st.NoSourceComments = true;
    o.st.SourceLine = c.source;
    EmitLine(o.st, c.text);
    EXPECT_EQ(o.Src(), c.expected + "\n") << c.source;
    // The pending source is used up even when none of it was written; otherwise it would turn up
    // beside a later line.
    EXPECT_TRUE(o.st.SourceLine.empty());
  }
}

// The assembler file and the console get the same line for an error, but a warning starts with ";"
// in the assembler file, so that the assembler reads it as a comment. The error file has its own
// form with path, line number and pass, and without the source text. The blanks before the final
// ";" differ too: two after a quoted word, one after an error's free text.
TEST(Reporters, ExactLinesInTheThreePlaces) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing.
    void (*report)(CompilerState&);
    std::string src;
    std::string err;
    std::string console;
  };
  const std::string tail = " ; x = #1.x";
  const Case cases[] = {
      {"error with a word", [](CompilerState& st) { ReportError(st, Err::kInvalidParameter, 3); },
       " ERROR  8  INVALID PARAMETER \"#1\"  ; x = #1.x",
       "/src/prog.bas(7) Line 7, Error 8, Pass 1: INVALID PARAMETER \"#1\"",
       " ERROR  8  INVALID PARAMETER \"#1\"  ; x = #1.x"},
      {"error without a word", [](CompilerState& st) { ReportError(st, Err::kInvalidParameterCount, 0); },
       " ERROR 10  INVALID NUMBER OF PARAMETERS" + tail,
       "/src/prog.bas(7) Line 7, Error 10, Pass 1: INVALID NUMBER OF PARAMETERS",
       " ERROR 10  INVALID NUMBER OF PARAMETERS" + tail},
      {"error with a free text", [](CompilerState& st) { ReportErrorText(st, Err::kCannotReadSourceFile, "/a/b.bas"); },
       " ERROR 38  COULD NOT READ SOURCE FILE  \"/a/b.bas\"" + tail,
       "/src/prog.bas(7) Line 7, Error 38, Pass 1: COULD NOT READ SOURCE FILE  \"/a/b.bas\"",
       " ERROR 38  COULD NOT READ SOURCE FILE  \"/a/b.bas\"" + tail},
      {"error with an empty free text", [](CompilerState& st) { ReportErrorText(st, Err::kDuplicateVariableName, ""); },
       " ERROR  2  DUPLICATE VARIABLE NAME \"\"" + tail,
       "/src/prog.bas(7) Line 7, Error 2, Pass 1: DUPLICATE VARIABLE NAME \"\"",
       " ERROR  2  DUPLICATE VARIABLE NAME \"\"" + tail},
      {"warning with a word", [](CompilerState& st) { ReportWarning(st, Warn::kInternalClock, 1); },
       "; WARNING  1  NOT RECOMMENDED WITH INTERNAL CLOCK \"x\"  ; x = #1.x",
       "/src/prog.bas(7) Line 7, Warning 1, Pass 1: NOT RECOMMENDED WITH INTERNAL CLOCK \"x\"",
       " WARNING  1  NOT RECOMMENDED WITH INTERNAL CLOCK \"x\"  ; x = #1.x"},
      {"warning with a free text keeps two blanks", [](CompilerState& st) { ReportWarningText(st, Warn::kInterruptRate, "1000 Hz"); },
       "; WARNING  2  INTERRUPT RATE WILL BE  \"1000 Hz\"  ; x = #1.x",
       "/src/prog.bas(7) Line 7, Warning 2, Pass 1: INTERRUPT RATE WILL BE  \"1000 Hz\"",
       " WARNING  2  INTERRUPT RATE WILL BE  \"1000 Hz\"  ; x = #1.x"},
  };
  for (const Case& c : cases) {
    Outputs o;
    // The words are set by hand as they stand after a line is split; a reporter gets a word's
    // index and quotes its text, so index 3 gives "#1".
    o.st.ParamText[1] = "x";
    o.st.ParamText[2] = "=";
    o.st.ParamText[3] = "#1";
    o.st.SourceLine = "x = #1.x";
    c.report(o.st);
    EXPECT_EQ(o.Src(), c.src + "\n") << c.what;
    EXPECT_EQ(o.Err(), c.err + "\n") << c.what;
    EXPECT_EQ(o.Console(), c.console + "\n") << c.what;
    // Warnings record the line here just as errors do.
    EXPECT_EQ(o.st.ErrorLine, 7) << c.what;
    EXPECT_EQ(o.st.SourceLine, "x = #1.x") << "a report does not clear the pending source: " << c.what;
    // Reports bypass the count of generated lines, which is meant for emitted code.
    EXPECT_EQ(o.st.LinesGenerated, 0) << c.what;
  }
}

TEST(Reporters, CountErrorsAndWarningsApart) {
  Outputs o;
  ReportError(o.st, Err::kSyntaxError, 0);
  ReportErrorText(o.st, Err::kDirectiveError, "x");
  ReportWarning(o.st, Warn::kEndFuncWithoutReturn, 0);
  EXPECT_EQ(o.st.ErrorCount, 2);
  EXPECT_EQ(o.st.WarningCount, 1);
}

// The console output depends on the mode alone, and a wait needs both the normal mode and
// PauseAtEnd. There is one wait for each report, so the error and the warning together make two.
TEST(Reporters, ConsoleLinesAndWaitsOnlyInTheNormalMode) {
  for (std::uint8_t mode : {0, 1, 2}) {
    for (bool pause : {false, true}) {
      Outputs o;
      o.st.ConsoleMode = mode;
      o.st.PauseAtEnd = pause;
      ReportError(o.st, Err::kSyntaxError, 0);
      ReportWarning(o.st, Warn::kNotWithNoPreserve, 0);
      bool shown = mode == 0;
      EXPECT_EQ(o.Console().empty(), !shown) << int(mode);
      EXPECT_EQ(o.st.Console.Waits(), shown && pause ? 2 : 0) << int(mode) << pause;
      // The files get the lines whatever the console shows.
      EXPECT_NE(o.Src().find(" ERROR  9  SYNTAX ERROR ; "), std::string::npos);
      EXPECT_NE(o.Err().find(", Warning 5, Pass 1: NOT COMPATIBLE WITH NOPRESERVE"), std::string::npos);
    }
  }
}

// Index 5 lies behind the only word, as when a statement ends before an expected comma. The
// reporter must then quote an empty word instead of failing or leaving the quotes out.
TEST(Reporters, AWordIndexPastTheLineQuotesAnEmptyWord) {
  Outputs o;
  o.st.ParamCount = 1;
  o.st.ParamText[1] = "FROB";
  o.st.SourceLine = "FROB";
  ReportError(o.st, Err::kCommaExpected, 5);
  EXPECT_EQ(o.Src(), " ERROR 17  COMMA EXPECTED \"\"  ; FROB\n");
}

// Message numbers start at 1 while the arrays start at 0, hence n - 1. Numbers outside the tables
// give an empty string and not a null pointer. Some texts end in a blank on purpose, which is
// where the second blank before a quoted free text comes from.
TEST(Messages, TheFixedTables) {
  const char* const errors[] = {
      "INVALID VARIABLE NAME",
      "DUPLICATE VARIABLE NAME",
      "VARIABLE EXCEED AVAILABLE RAM",
      "CONSTANT EXPECTED",
      "BYTE PARAMETER EXPECTED",
      "INVALID UNARY OPERATOR",
      "INVALID REGISTER OPERATION",
      "INVALID PARAMETER",
      "SYNTAX ERROR",
      "INVALID NUMBER OF PARAMETERS",
      "BYTE VARIABLE EXPECTED",
      "NOT A \"FOR\" CONTROL VARIABLE",
      "BIT VARIABLE EXPECTED",
      "BAUDRATE IS TOO LOW",
      "BAUDRATE IS TOO HIGH",
      "UNKNOWN COMMAND",
      "COMMA EXPECTED",
      "EXPECTED A VALUE BETWEEN 0 AND 7",
      "BIT IS NOT A HARDWARE PIN",
      "BIT CONSTANT EXPECTED",
      "INTERRUPT MUST BE USED BEFORE 'PROGRAM'",
      "FOR WITHOUT NEXT",
      "NEXT WITHOUT FOR",
      "UNKNOWN VARIABLE NAME",
      "TOO MANY SUBS DEFINED",
      "ELSE OR ENDIF WITHOUT IF",
      "LOOP WITHOUT DO",
      "EXIT NOT IN FOR-NEXT OR DO-LOOP",
      "FREQUENCY DIFFERENT FROM DEVICE SETTING",
      "NOT ALLOWED ON THIS DEVICE",
      "NO \"PROGRAM\" COMMAND USED",
      "TOO MANY DEFINES",
      "INVALID LOCAL VARIABLE",
      "NOT IN A SUB OR FUNC",
      "SUB OR FUNC CANNOT BE NESTED",
      "STACK MUST BE USED BEFORE VARIABLES ARE DEFINED",
      "NOT VALID INSIDE SUB",
      "COULD NOT READ SOURCE FILE ",
      "CANNOT CREATE LOCAL VARIABLE, STACK NOT DECLARED",
      "DIRECTIVE ERROR:",
      "NO FREQ SPECIFIED",
  };
  const char* const warnings[] = {
      "NOT RECOMMENDED WITH INTERNAL CLOCK", "INTERRUPT RATE WILL BE ", "ENDFUNC USED WITHOUT RETURN",
      "DIRECTIVE WARNING:", "NOT COMPATIBLE WITH NOPRESERVE",
  };
  // Must hold before the loop runs, because the loop reads 41 entries of this array.
  ASSERT_EQ(std::size(errors), 41u);
  for (int n = 1; n <= 41; ++n) EXPECT_STREQ(ErrorMessage(n), errors[n - 1]) << n;
  for (int n = 1; n <= 5; ++n) EXPECT_STREQ(WarningMessage(n), warnings[n - 1]) << n;
  EXPECT_STREQ(ErrorMessage(0), "");
  EXPECT_STREQ(ErrorMessage(42), "");
  EXPECT_STREQ(WarningMessage(6), "");
}

// One generator can run against both kinds of sink, so the size of a piece of code can be learned
// without writing it. The count is in program words and not in lines: MOV with a constant takes
// two, JMP with "@" two and NOP one, which makes 5.
TEST(CodeSink, WritingAndCountingGiveTheSameWords) {
  auto generate = [](CodeSink& sink) {
    sink.Line("  MOV __PARAM1,#5");
    sink.Line("  JMP @__LOOP_1");
    sink.Line("  NOP");
    return sink.Words();
  };
  Outputs o;
  CodeSink writing = CodeSink::Writing(o.st);
  CodeSink counting = CodeSink::Counting();
  EXPECT_EQ(generate(writing), 5);
  EXPECT_EQ(generate(counting), 5);
  // Three lines and not six: the counting sink has no state to write to and leaves this count
  // alone.
  EXPECT_EQ(o.st.LinesGenerated, 3);
  EXPECT_TRUE(writing.IsWriting());
  EXPECT_FALSE(counting.IsWriting());
}

}  // namespace
}  // namespace vortel
