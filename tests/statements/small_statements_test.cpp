// The small program statements: the exact lines they write and the errors they report.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/bank.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

// What the assembler file holds after one statement: its lines padded to 32 columns, the first
// carrying the source line, then the empty line that follows every statement.
std::string Out(const std::string& source, const std::vector<std::string>& lines) {
  std::string s;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (line.size() < 32) line.append(32 - line.size(), ' ');
    if (i == 0) line += " ;" + source;
    s += line + "\n";
  }
  return s + "\n";
}

std::string ErrLine(int number, const std::string& message, const std::string& word, bool quoted = true) {
  std::string s = "test.bas(1) Line 1, Error " + std::to_string(number) + ", Pass 1: " + message;
  if (quoted) s += " \"" + word + "\"";
  return s + "\n";
}

// Symbols as a small device declares them: variables of every kind the statements look at.
void DeclareSymbols(CompilerState& st) {
  st.Symbols.Device = DeviceKind::kSX28;
  AddWordVarSymbol(st, "total", 0x10);
  AddByteVarSymbol(st, "x", 0x12);
  AddByteVarSymbol(st, "i", 0x13);
  AddBitVarSymbol(st, "flag", "x", 0x12, 5);
  AddArraySymbol(st, "buf", 0x30, 10);
  AddArraySymbol(st, "pair", 0x3A, 2);
  AddArraySymbol(st, "big", 0x50, 20);  // crosses banks on a small device
  AddArraySymbol(st, "abcdefghijklmnopqrstuvwxyz_1234", 0x70, 8);
  AddLocalSymbol(st, "loc", 3, 1);
  AddLocalSymbol(st, "locs", 6, 4);
  AddConstSymbol(st, "Page2", 0x400);
  AddModeRegisterSymbol(st, "OPTION", "!OPTION", "", "");
  AddPortShadowSymbol(st, "TRIS_B", 0xFE, "!RB", "", "$0F");
}

struct LineCase {
  std::string line;
  std::vector<std::string> emitted;  // empty: the statement writes no code line
  std::string err;                   // the whole error file
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.line; }

class SmallStatementTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(SmallStatementTest, WritesItsLinesOrReports) {
  const LineCase& c = GetParam();
  StatementRig h;
  DeclareSymbols(h.st);
  const bool taken = h.Line(c.line).taken;
  EXPECT_EQ(h.Err(), c.err);
  if (c.err.empty()) {
    EXPECT_EQ(h.Src(), Out(c.line, c.emitted));
    EXPECT_TRUE(taken);
  } else {
    EXPECT_EQ(h.Src().find("EQU"), std::string::npos) << h.Src();
    EXPECT_EQ(h.Src().find("  WATCH"), std::string::npos) << h.Src();
    EXPECT_EQ(h.Src().find("ORG"), std::string::npos) << h.Src();
  }
}

std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) {
  return "case" + std::to_string(info.index);
}

const std::string kBad = "INVALID PARAMETER";

INSTANTIATE_TEST_SUITE_P(
    FixedLines, SmallStatementTest,
    ::testing::Values(
        LineCase{"REM a note to self", {"  "}, ""},
        LineCase{"  rem", {"  "}, ""},
        LineCase{"BREAK", {"  BREAK"}, ""},
        LineCase{"SLEEP", {"  SLEEP"}, ""},
        LineCase{"sleep now, please", {"  SLEEP"}, ""},
        LineCase{"RESETWDT", {"  CLR !WDT"}, ""},
        LineCase{"NOP", {"  NOP"}, ""},
        LineCase{"Nop 1, 2", {"  NOP"}, ""},
        LineCase{"IRC_CAL IRC_SLOW", {" LIST Q=2", "IRC_CAL IRC_SLOW", " LIST Q=-2"}, ""},
        // The copy of the directive keeps its indentation but not the BASIC comment, which
        // the assembler would not read as one.
        LineCase{"  IRC_CAL IRC_4MHZ ' tune it", {" LIST Q=2", "  IRC_CAL IRC_4MHZ ", " LIST Q=-2"}, ""}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Address, SmallStatementTest,
    ::testing::Values(
        LineCase{"ADDRESS $200", {"ORG $200"}, ""},
        LineCase{"address 1024", {"ORG 1024"}, ""},
        LineCase{"ADDRESS Page2", {"ORG Page2"}, ""},
        LineCase{"ADDRESS", {}, ErrLine(10, "INVALID NUMBER OF PARAMETERS", "", false)},
        LineCase{"ADDRESS $200, $300", {}, ErrLine(10, "INVALID NUMBER OF PARAMETERS", "", false)},
        LineCase{"ADDRESS x", {}, ErrLine(4, "CONSTANT EXPECTED", "x")},
        LineCase{"ADDRESS Start", {}, ErrLine(4, "CONSTANT EXPECTED", "Start")},
        LineCase{"ADDRESS -5", {}, ErrLine(8, kBad, "5")}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Watch, SmallStatementTest,
    ::testing::Values(
        LineCase{"WATCH total", {"  WATCH total,16,UDEC"}, ""},
        LineCase{"watch X", {"  WATCH x,8,UDEC"}, ""},
        LineCase{"WATCH flag", {"  WATCH flag,1,UDEC"}, ""},
        LineCase{"WATCH x.3", {"  WATCH x.3,1,UDEC"}, ""},
        LineCase{"WATCH total.12", {"  WATCH total_MSB.(12-8),1,UDEC"}, ""},
        LineCase{"WATCH buf(2).1", {"  WATCH buf+2,1,UDEC"}, ""},
        LineCase{"WATCH buf", {"  WATCH buf,10,FSTR"}, ""},
        LineCase{"WATCH buf()", {"  WATCH buf,10,FSTR"}, ""},
        LineCase{"WATCH pair", {"  WATCH pair,16,UDEC"}, ""},
        LineCase{"WATCH TRIS_B", {"  WATCH TRIS_B,8,UDEC"}, ""},
        LineCase{"WATCH big", {"  WATCH big,20,FSTR"}, ""},
        // An element's text holds "+", which no watch name may: it gets a name of its own.
        LineCase{"WATCH buf(3)", {"buf_3  EQU buf+3", "  WATCH buf_3,8,UDEC"}, ""},
        LineCase{"WATCH buf(i)", {"  WATCH buf,8,UDEC"}, ""},
        // An element of an array spread over banks: the array's name, "_" and the index.
        LineCase{"WATCH big(17)", {"big_17  EQU (big+(17 & $F0) + 17) | $10", "  WATCH big_17,8,UDEC"}, ""},
        LineCase{"WATCH abcdefghijklmnopqrstuvwxyz_1234(5)",
                 {"abcdefghijklmnopqrstuvwxyz_1234_  EQU abcdefghijklmnopqrstuvwxyz_1234+5",
                  "  WATCH abcdefghijklmnopqrstuvwxyz_1234_,8,UDEC"},
                 ""},
        // Stack variables have no fixed address.
        LineCase{"WATCH loc", {"  WATCH __STACKPTR,8,UDEC", "  WATCH __STACK,128,UHEX"}, ""},
        LineCase{"WATCH locs(2)", {"  WATCH __STACKPTR,8,UDEC", "  WATCH __STACK,128,UHEX"}, ""},
        // A whole directive written by the user passes through as written, without comment.
        LineCase{"WATCH x,8,UHEX", {"WATCH x,8,UHEX"}, ""},
        LineCase{"  WATCH buf,10,FSTR ' the buffer", {"  WATCH buf,10,FSTR "}, ""},
        LineCase{"WATCH", {}, "test.bas(1) Line 1, Error 8, Pass 1: INVALID PARAMETER \"\"\n"},
        LineCase{"WATCH nothing", {}, ErrLine(8, kBad, "nothing")},
        LineCase{"WATCH OPTION", {}, ErrLine(8, kBad, "OPTION")},
        LineCase{"WATCH 5", {}, ErrLine(8, kBad, "5")},
        LineCase{"WATCH Page2", {}, ErrLine(8, kBad, "Page2")},
        LineCase{"WATCH nothing,8,UDEC", {}, ErrLine(8, kBad, "WATCH")}),
    CaseName);

// ---------------------------------------------------------------------------------------------
// BANK

struct BankCase {
  std::uint8_t device;
  std::string line;
  std::vector<std::string> emitted;  // the lines the BANK statement writes; empty for an error
  std::string err;
  std::string restore;               // what a later bank restore selects
};

void PrintTo(const BankCase& c, std::ostream* os) { *os << "device " << int(c.device) << ": " << c.line; }

class BankTest : public ::testing::TestWithParam<BankCase> {};

// A state on the chip as DEVICE leaves it, first switched to bank $30 by an earlier BANK, so
// that a refused BANK visibly keeps the bank it had.
TEST_P(BankTest, SelectsTheBankAndKeepsItForLaterRestores) {
  const BankCase& c = GetParam();
  StatementRig h;
  DeclareSymbols(h.st);
  h.st.Symbols.Device = static_cast<DeviceKind>(c.device);
  h.Line("BANK $30");
  const std::size_t before = h.Src().size();
  h.Line(c.line);
  h.Line("NOP");  // the BANK line's operands are released by now
  const std::size_t afterNop = h.Src().size();
  Written(h.st, RestoreBank);
  EXPECT_EQ(h.Err(), c.err);
  if (c.err.empty()) {
    EXPECT_EQ(h.Src().substr(before, afterNop - before),
              Out(c.line, c.emitted) + Out("NOP", {"  NOP"}));
  }
  EXPECT_EQ(h.Src().substr(afterNop), PadRight(c.restore, 32) + "\n");
}

std::string BankCaseName(const ::testing::TestParamInfo<BankCase>& info) {
  return "case" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, BankTest,
    ::testing::Values(
        BankCase{2, "BANK", {"  BANK $00"}, "", "  BANK $00"},
        BankCase{2, "bank $50", {"  BANK $50"}, "", "  BANK $50"},
        BankCase{2, "BANK 1", {"  BANK 1"}, "", "  BANK 1"},
        BankCase{2, "BANK Page2", {"  BANK Page2"}, "", "  BANK Page2"},
        BankCase{2, "BANK @buf", {"  BANK buf"}, "", "  BANK buf"},
        BankCase{2, "BANK x", {"  MOV FSR,#x"}, "", "  MOV FSR,#x"},
        BankCase{2, "BANK total", {"  MOV FSR,#total"}, "", "  MOV FSR,#total"},
        BankCase{2, "BANK $70 NOCODE", {""}, "", "  BANK $70"},
        BankCase{2, "BANK x nocode", {""}, "", "  MOV FSR,#x"},
        BankCase{0, "BANK $F0", {"  BANK $F0"}, "", "  BANK $F0"},
        BankCase{4, "BANK", {"  MOV FSR,#$10"}, "", "  MOV FSR,#$10"},
        BankCase{4, "BANK 0", {"  CLR FSR"}, "", "  CLR FSR"},
        BankCase{4, "BANK $00 NOCODE", {""}, "", "  CLR FSR"},
        BankCase{3, "BANK $E0", {"  MOV FSR,#$E0"}, "", "  MOV FSR,#$E0"},
        BankCase{4, "BANK x", {"  MOV FSR,#x"}, "", "  MOV FSR,#x"}),
    BankCaseName);

INSTANTIATE_TEST_SUITE_P(
    Errors, BankTest,
    ::testing::Values(
        BankCase{2, "BANK $50, 1", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER\n", "  BANK $30"},
        BankCase{2, "BANK $50 CODE", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"CODE\"\n",
                 "  BANK $30"},
        BankCase{2, "BANK buf", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"buf\"\n", "  BANK $30"},
        BankCase{2, "BANK flag NOCODE", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"flag\"\n",
                 "  BANK $30"},
        BankCase{4, "BANK OPTION", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"OPTION\"\n",
                 "  MOV FSR,#$30"},
        BankCase{2, "BANK nothing", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"nothing\"\n",
                 "  BANK $30"},
        BankCase{2, "BANK -1", {}, "test.bas(2) Line 2, Error 8, Pass 1: INVALID PARAMETER \"1\"\n", "  BANK $30"}),
    BankCaseName);

TEST(SmallStatements, ErrorsLeaveNoUnknownCommandBehind) {
  StatementRig h;
  DeclareSymbols(h.st);
  h.Lines({"ADDRESS x", "WATCH", "WATCH OPTION"});
  EXPECT_EQ(h.st.ErrorCount, 3);
  EXPECT_EQ(h.Src().find("UNKNOWN"), std::string::npos);
}

TEST(SmallStatements, IrcCalWritesTheSourceLineTwice) {
  StatementRig h;
  h.Line("IRC_CAL IRC_FAST");
  EXPECT_EQ(h.Src(), PadRight(" LIST Q=2", 32) + " ;IRC_CAL IRC_FAST\n" + PadRight("IRC_CAL IRC_FAST", 32) +
                         "\n" + PadRight(" LIST Q=-2", 32) + "\n\n");
  EXPECT_EQ(h.st.LinesGenerated, 3);
}

TEST(SmallStatements, WithoutSourceCommentsOnlyTheCommentFollows) {
  StatementRig h;
  h.st.NoSourceComments = true;
  h.Lines({"REM", "NOP ' wait a cycle", "  ' only a comment"});
  EXPECT_EQ(h.Src(), PadRight("  ", 32) + "\n" + PadRight("  NOP", 32) + " ;  wait a cycle\n" + " ;  only a comment\n");
}

}  // namespace
}  // namespace vortel
