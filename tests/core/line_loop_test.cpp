// The per-file line loop: what comment, label, empty, directive, ASM-block and "\" lines write,
// when "UNKNOWN COMMAND" is reported, the echo, and the file's placeholder for unknown words.
#include <gtest/gtest.h>

#include <string>

#include "core/line_loop.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

// The size test comes first because size() is unsigned: 32 minus a larger size would wrap to a
// huge count. "main:" gets 27 blanks; text of 32 or more characters stays uncut.
std::string Pad32(const std::string& s) { return s + std::string(s.size() < 32 ? 32 - s.size() : 0, ' '); }
const std::string kBlank32(32, ' ');

struct LineCase {
  std::string line;
  std::string src;  // everything the line writes to the assembler file
};

void Expect(const std::vector<LineCase>& cases, bool noSourceComments = false) {
  for (const LineCase& c : cases) {
    StatementRig h;
    h.st.NoSourceComments = noSourceComments;
    h.Line(c.line);
    EXPECT_EQ(h.Src(), c.src) << "\"" << c.line << "\"";
  }
}

// A label line is followed by an empty line, a comment line is not. The label with a blank in it
// is reported and still written, so one bad label costs one error line in front of the usual
// output.
TEST(LineLoop, CommentLabelAndEmptyLines) {
  Expect({
      {"", "\n"},
      {"   \t ", "\n"},
      {"' a comment", kBlank32 + " ;' a comment\n"},
      {"   ' indented comment", kBlank32 + " ;   ' indented comment\n"},
      {"main:", Pad32("main:") + " ;main:\n\n"},
      {"  main: ' the start", Pad32("main:") + " ;  main: ' the start\n\n"},
      {"my label:", " ERROR  9  SYNTAX ERROR ; my label:\n" + Pad32("my label:") + " ;my label:\n\n"},
      // A label followed by a statement is no label line.
      {"main: FROB", " ERROR 16  UNKNOWN COMMAND \"main:\"  ; main: FROB\n\n"},
      {"FROB 1, 2 ' why", " ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB 1, 2 ' why\n\n"},
  });
  // Without source comments the echo of the source goes, but the text behind an apostrophe is kept
  // as an assembler comment. Error lines still quote the source.
  Expect(
      {
          {"", "\n"},
          {"' a comment", " ;  a comment\n"},
          {"main: ' start", Pad32("main:") + " ;  start\n"},
          {"main:", Pad32("main:") + "\n"},
          {"FROB", " ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB\n"},
      },
      true);
}

// A directive is echoed like a comment whether or not its name is known. A missing closing brace
// adds a syntax error in front of that echo.
TEST(LineLoop, DirectiveLines) {
  Expect({
      {"'{$AUTOPAGE}", kBlank32 + " ;'{$AUTOPAGE}\n"},
      {"  '{$noautopage} trailing", kBlank32 + " ;  '{$noautopage} trailing\n"},
      {"'{$AUTOPAGE", " ERROR  9  SYNTAX ERROR ; '{$AUTOPAGE\n" + kBlank32 + " ;'{$AUTOPAGE\n"},
      {"'{$", " ERROR  9  SYNTAX ERROR ; '{$\n" + kBlank32 + " ;'{$\n"},
      {"'{$UNKNOWN}", kBlank32 + " ;'{$UNKNOWN}\n"},
  });
  // One rig serves all three lines because the setting has to outlast its line. JumpPrefix follows
  // AutoPage: empty when off, "@" when on.
  StatementRig h;
  h.Line("'{$NOAUTOPAGE}");
  EXPECT_FALSE(h.st.AutoPage);
  EXPECT_EQ(h.st.JumpPrefix, "");
  h.Line("'{$autopage}");
  EXPECT_TRUE(h.st.AutoPage);
  EXPECT_EQ(h.st.JumpPrefix, "@");
  // The name run together with more text matches nothing.
  h.Line("'{$NOAUTOPAGEX}");
  // AutoPage was switched on just before, so matching the start of NOAUTOPAGEX would show here as
  // false.
  EXPECT_TRUE(h.st.AutoPage);
}

TEST(LineLoop, InactiveLinesBecomeCommentLines) {
  StatementRig h;
  h.st.CondActive = false;
  h.Lines({"FROB 1", "'{$NOAUTOPAGE}", "x:"});
  EXPECT_EQ(h.Src(), kBlank32 + " ;FROB 1\n" + kBlank32 + " ;'{$NOAUTOPAGE}\n" + kBlank32 + " ;x:\n");
  // The skipped directive would have cleared this, so inactive lines are echoed without being
  // interpreted.
  EXPECT_TRUE(h.st.AutoPage);
  EXPECT_EQ(h.st.ErrorCount, 0);
}

// Inside a block an apostrophe comment turns into a ";" comment, but an apostrophe between double
// quotes stays. The substitution replaces just the word MYOP, so the rest of the line lands behind
// its text: "NOP ; mine 1". The directive gives two lines, its echo and a blank padded one.
TEST(LineLoop, AsmBlocks) {
  StatementRig h;
  AddTextSubstitution(h.st, "MYOP", "NOP ; mine");
  h.Lines({
      "  ASM ignored words",
      "  mov w,#1 ' load it",
      "label  DW \"it's\" ' text",
      "MYOP 1",
      "'{$AUTOPAGE}",
      "",
      "  EndAsm ' done",
  });
  EXPECT_EQ(h.Src(), Pad32("  ; ASM") + " ;  ASM ignored words\n\n" +   //
                         Pad32("  mov w,#1 ; load it") + "\n" +          //
                         Pad32("label  DW \"it's\" ; text") + "\n" +     //
                         Pad32("NOP ; mine 1") + "\n" +                  //
                         kBlank32 + " ;'{$AUTOPAGE}\n" + kBlank32 + "\n" +  //
                         kBlank32 + "\n" +                               //
                         Pad32("  ; ENDASM") + " ;  EndAsm ' done\n\n");
  EXPECT_FALSE(h.st.AsmBlock);
  EXPECT_EQ(h.st.ErrorCount, 0);
  // The text holds ten line ends but eight are counted: the empty lines after ASM and ENDASM are
  // left out, while lines of 32 blanks count.
  EXPECT_EQ(h.st.LinesGenerated, 8);
}

TEST(LineLoop, AnyLineStartingWithEndasmEndsTheBlock) {
  StatementRig h;
  h.Lines({"ASM", "ENDASMX"});
  EXPECT_FALSE(h.st.AsmBlock);
  // The line then goes on like any other and nothing takes it.
  EXPECT_NE(h.Src().find(" ERROR 16  UNKNOWN COMMAND \"ENDASMX\"  ; ENDASMX\n"), std::string::npos);
  // ENDASM outside a block adds no error; the count stays at the 1 from ENDASMX.
  h.Line("ENDASM");
  EXPECT_EQ(h.st.ErrorCount, 1);
}

// An inactive line keeps its place in the block as an echo plus a padded blank line, the same pair
// a directive gives there; CLR W itself is not emitted.
TEST(LineLoop, InactiveLinesInsideAnAsmBlock) {
  StatementRig h;
  h.Line("ASM");
  h.st.CondActive = false;
  h.Line("  CLR W");
  EXPECT_EQ(h.Src(), Pad32("  ; ASM") + " ;ASM\n\n" + kBlank32 + " ;  CLR W\n" + kBlank32 + "\n");
}

TEST(LineLoop, BackslashLines) {
  Expect({
      {"\\ NOP ' hi", Pad32("   NOP") + " ;\\ NOP ' hi\n\n"},
      {"  \\MOV W,#1 ; its own", Pad32("  MOV W,#1") + " ;  \\MOV W,#1 ; its own\n\n"},
      {"\\ DW \"a'b\" ' c", Pad32("   DW \"a'b\"") + " ;\\ DW \"a'b\" ' c\n\n"},
      {"\\ MOV W,#1.5", Pad32("   MOV W,#1.5") + " ;\\ MOV W,#1.5\n\n"},
      {"\\", kBlank32 + " ;\\\n\n"},
  });
}

TEST(LineLoop, UnknownCommandOnlyWithoutAnEarlierReportOnTheLine) {
  StatementRig h;
  h.Line("FROB #1.x");
  // The one error counted is a different report, which keeps the loop from adding its own for
  // FROB.
  EXPECT_EQ(h.st.ErrorCount, 1);
  EXPECT_EQ(h.Src().find("UNKNOWN COMMAND"), std::string::npos);

  // A report on an earlier line with the same number (another file's) suppresses it too, and
  // so does a warning.
  StatementRig g;
  g.st.ErrorLine = 1;
  g.Line("FROB");
  EXPECT_EQ(g.st.ErrorCount, 0);
  g.Line("FROB");
  EXPECT_EQ(g.st.ErrorCount, 1);
  EXPECT_EQ(g.st.ErrorLine, 2);
  EXPECT_EQ(g.Err(), "test.bas(2) Line 2, Error 16, Pass 1: UNKNOWN COMMAND \"FROB\"\n");
}

// Two counters run here: LinesRead goes on from 9 to 13 and numbers the echo, while LineNo
// restarts and gives 1 to 4 in the error file. CR LF counts as one line end, and the last line
// needs none. Of the two open FOR records the first, "idx", is reported once.
TEST(LineLoop, SourceFileEchoCountsAndOpenFor) {
  CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.ErrFile.CaptureToMemory();
  st.Flow.ForStack.push_back(ForRecord{"idx"});
  st.Flow.ForStack.push_back(ForRecord{"inner"});
  st.LinesRead = 9;
  CompileSourceText(st, "/p/prog.bas", "' one\r\n\r\nFROB\nlast");
  EXPECT_EQ(st.Console.Captured(),
            "  10  ' one\n  11  \n  12  FROB\n ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB\n  13  last\n"
            " ERROR 16  UNKNOWN COMMAND \"last\"  ; last\n ERROR 22  FOR WITHOUT NEXT \"idx\"  ; last\n");
  EXPECT_EQ(st.LinesRead, 13);
  EXPECT_EQ(st.LineNo, 4);
  EXPECT_EQ(st.ErrFile.Captured(),
            "/p/prog.bas(3) Line 3, Error 16, Pass 1: UNKNOWN COMMAND \"FROB\"\n"
            "/p/prog.bas(4) Line 4, Error 16, Pass 1: UNKNOWN COMMAND \"last\"\n"
            "/p/prog.bas(4) Line 4, Error 22, Pass 1: FOR WITHOUT NEXT \"idx\"\n");
  // No placeholder existed before this outermost file, so null is what gets put back.
  EXPECT_EQ(st.Temp, nullptr);
  for (const Operand* op : st.Operands) EXPECT_EQ(op, nullptr);
}

TEST(LineLoop, EchoNumbersWiderThanFourColumnsInFull) {
  CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.LinesRead = 99998;
  CompileSourceText(st, "p.bas", "'a\n'b\n");
  EXPECT_EQ(st.Console.Captured(), "99999  'a\n100000  'b\n");
  // The echo is off in the brief and quiet modes.
  for (std::uint8_t mode : {1, 2}) {
    // FROB's error line is missing from the console too, not just the numbered echo.
    CompilerState quiet(true);
    quiet.OutFile.CaptureToMemory();
    quiet.ConsoleMode = mode;
    CompileSourceText(quiet, "p.bas", "'a\nFROB\n");
    EXPECT_EQ(quiet.Console.Captured(), "");
  }
}

TEST(LineLoop, EachFileHasItsOwnPlaceholder) {
  StatementRig h;
  const Operand* outer = h.st.Temp;
  // An unknown word in position 2 leaves slot 2 on the current file's placeholder, which gives the
  // nested file something to disturb.
  h.Prepare("PAUSE unknown");
  EXPECT_EQ(h.st.Operands[2], outer);
  CompileSourceText(h.st, "inner.bas", "PAUSE other\nPAUSE x");
  // Back in the outer file every slot points at the outer placeholder again.
  EXPECT_EQ(h.st.Temp, outer);
  for (const Operand* op : h.st.Operands) EXPECT_EQ(op, outer);
  // The file name, unlike the placeholder, stays on the inner file.
  EXPECT_EQ(h.st.CurrentSourceFile, "inner.bas");
}

TEST(LineLoop, AnUnreadableFileIsError38) {
  CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.ErrFile.CaptureToMemory();
  CompileSourceFile(st, "/nonexistent-folder/x.bas");
  EXPECT_EQ(st.OutFile.Captured(), " ERROR 38  COULD NOT READ SOURCE FILE  \"/nonexistent-folder/x.bas\" ; \n");
  EXPECT_EQ(st.LinesRead, 0);
  // A directory counts as unreadable too, even where the system lets it be opened.
  CompileSourceFile(st, "/");
  EXPECT_EQ(st.ErrorCount, 2);
}

}  // namespace
}  // namespace vortel
