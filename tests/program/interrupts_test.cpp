// INTERRUPT, SUB INTERRUPT and RETURNINT: the rate and trigger chosen, the lines written for the
// register save and the return, and the errors of each form.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "core/text.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// --- Rates and triggers -----------------------------------------------------------------

struct TriggerCase {
  const char* clock;     // the DEVICE line, and FREQ when the test needs it
  const char* line;
  int count;             // IntCount
  int option;            // IntOption; 0: no __INTOPTION defined
  std::vector<int> errors;
  const char* warning;   // the real rate of warning 2, or ""
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// TriggerCase. Without it, a failing case would be shown as raw bytes instead of its clock and
// statement.
void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.clock << " | " << c.line; }

// The leading :: is needed because vortel::testing, which holds the rig, would otherwise hide
// GoogleTest's namespace of the same name.
class InterruptTrigger : public ::testing::TestWithParam<TriggerCase> {};

// A harness after the lines of `setup`, separated by newlines.
void SetUpLines(StatementRig& d, const std::string& setup) {
  // For "DEVICE SX52\nFREQ 50_000_000" the first pass ends at 11 and feeds the DEVICE line, the
  // second starts at 12 and runs to the end of the text. Stepping past the end by one then stops
  // the loop, so a newline at the very end adds no empty line, while two in a row do feed one.
  std::size_t begin = 0;
  while (begin < setup.size()) {
    std::size_t end = setup.find('\n', begin);
    if (end == std::string::npos) end = setup.size();
    d.Line(setup.substr(begin, end - begin));
    begin = end + 1;
  }
}

TEST_P(InterruptTrigger, ChoosesCountAndOption) {
  const TriggerCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "");
  // The clock lines must run before the statement under test, because the count is worked out from
  // the frequency they set.
  SetUpLines(d, c.clock);
  // The length is taken after the setup lines, so that the warning text further down is looked for
  // just in what the INTERRUPT line itself added to the error output.
  const std::size_t errStart = d.Err().size();
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(d.st.IntCount, c.count);
  EXPECT_EQ(d.st.IntOption, c.option);
  // This is an ASSERT so that a statement which wrote nothing ends the test here instead of
  // indexing an empty vector. The ORG line is expected even where the rate is refused.
  ASSERT_FALSE(r.code.empty());
  EXPECT_EQ(r.code[0], "ORG $000");
  const bool defined = c.option != 0;
  // The symbol has to exist exactly when an option was chosen. A refused rate and a plain
  // INTERRUPT both leave it undefined, with IntOption at 0.
  EXPECT_EQ(d.Find("__INTOPTION") != nullptr, defined);
  if (defined) {
    EXPECT_EQ(r.code[1], "__INTOPTION      EQU  " + HexText(c.option));
    // The symbol's value is checked apart from the text of its line, since later statements could
    // read either one.
    EXPECT_EQ(d.Find("__INTOPTION")->OperandValue(), c.option);
  }
  const std::string err = d.Err().substr(errStart);
  if (*c.warning != 0) {
    // The warning does not stand in for an error: the same case still expects its count and
    // option, and an empty error list.
    EXPECT_EQ(r.warnings, std::vector<int>{2});
    // The rate is compared as text, with its leading blanks, so the field width and the three
    // decimals are part of what is fixed here.
    EXPECT_NE(err.find(std::string("INTERRUPT RATE WILL BE  \"") + c.warning + "\""), std::string::npos) << err;
  } else {
    EXPECT_TRUE(r.warnings.empty()) << err;
  }
}

// The count is the clock divided by the rate, halved until it fits below 256, and the low bits of
// the option are the number of halvings less one. A clock of 4 MHz at 1000 gives 4000, halved four
// times to 250, hence $83. At 15625 the count is 256, which does not fit and becomes 128 with $80,
// while 16000 gives 250 at once and $88, no prescaler. The real rate in a warning comes from the
// rounded count: 4000000 / (167 * 8) is 2994.012.
INSTANTIATE_TEST_SUITE_P(
    Rates, InterruptTrigger,
    ::testing::Values(
        // 4000 counts: halved four times to 250 behind the 1:16 prescaler.
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 1000", 250, 0x83, {}, ""},
        // 1333, 667, 333, 167 (166.67 rounded): the real rate is off by more than 0.1.
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 3000", 167, 0x82, {}, "    2994.012"},
        TriggerCase{"DEVICE SX52, OSC4MHZ", "INTERRUPT 20000", 200, 0x88, {}, ""},
        TriggerCase{"DEVICE SX52, OSC4MHZ", "INTERRUPT 15625", 128, 0x80, {}, ""},
        TriggerCase{"DEVICE SX52, OSC4MHZ", "INTERRUPT 16000", 250, 0x88, {}, ""},
        // 195.31 behind 1:256, the largest prescaler.
        TriggerCase{"DEVICE SX52\nFREQ 50_000_000", "INTERRUPT 1000", 195, 0x87, {}, "    1001.603"},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOPRESERVE 1000", 250, 0x83, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 62 . 5", 250, 0x87, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOCODE 62 . 5", 250, 0x87, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 6_2 . 5_0", 250, 0x87, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT EXT_FALL8", 0, 0xB2, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT ext_rise", 0, 0xAF, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT EXT_RISE256", 0, 0xA7, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOPRESERVE EXT_FALL1", 0, 0xBF, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", 0, 0, {}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOPRESERVE", 0, 0, {}, ""},
        // An edge word with no prescaler of that name.
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT EXT_RISE3", 0, 0, {8}, ""},
        // No rate: 0, below 0.1, a count above 65535, a prescaler beyond 1:256, no clock.
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 0", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 0 . 05", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT -5", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 61", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 61 . 07", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 9000000", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28", "INTERRUPT 1000", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 1 . x", 0, 0, {8}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT speed", 0, 0, {8}, ""},
        // Shapes that are no option followed by a rate.
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOPRESERVE 10 00", 0, 0, {10}, ""},
        TriggerCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 1 2 3 4 5", 0, 0, {10}, ""}));

// Where an error names a word: the rate's own word, also after an option.
TEST(InterruptTrigger, RateErrorsNameTheRateWord) {
  // Both rates are refused for different reasons: 0 has no count at all, and 9000000 at 4 MHz
  // would need 0.44 of a clock per interrupt.
  for (const char* line : {"INTERRUPT NOPRESERVE 0", "INTERRUPT NOCODE 9000000"}) {
    StatementRig d(Listing::kCodeOnly, "DEVICE SX28, OSC4MHZ");
    d.Line(line);
    // The rate is the text after the last blank, so "INTERRUPT NOPRESERVE 0" expects the message
    // to quote 0 and not NOPRESERVE. A rate written with blanks, such as 62 . 5, would not work
    // with this cut.
    const std::string word = std::string(line).substr(std::string(line).rfind(' ') + 1);
    EXPECT_NE(d.Err().find("INVALID PARAMETER \"" + word + "\""), std::string::npos) << d.Err();
  }
}

// The first statement leaves a count of 250 and the no-save flag behind. The second has neither a
// rate nor an option word, so a value left over from the first would show up in one of the checks.
TEST(InterruptTrigger, ResetsTheStateOfAnEarlierInterrupt) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX28, OSC4MHZ");
  d.Line("INTERRUPT NOPRESERVE 1000");
  EXPECT_TRUE(d.st.NoIntSave);
  d.Line("INTERRUPT EXT_FALL");
  EXPECT_TRUE(d.st.InterruptSeen);
  EXPECT_FALSE(d.st.NoIntSave);
  EXPECT_EQ(d.st.IntCount, 0);
  // An edge word without a number gives the same option as EXT_FALL1, which the table above also
  // expects as $BF.
  EXPECT_EQ(d.st.IntOption, 0xBF);
}

// --- The register save --------------------------------------------------------------------

const Lines kSmallSave = {"  BANK __INTPARAMFSR ; Use the bank of the save area",
                          "  MOV __INTPARAMFSR,__PARAM1",
                          "  MOV __INTPARAMFSR+1,__PARAM2",
                          "  MOV __INTPARAMFSR+2,__PARAM3",
                          "  MOV __INTPARAMFSR+3,__PARAM4",
                          "  MOV __INTPARAMFSR+4,__PARAM5",
                          "  MOV W,M",
                          "  MOV __INTPARAMFSR+5,W"};
// FSR walks through the area one byte at a time, so the order of these lines is the layout: M at
// offset 0, then the five parameters at 1 to 5. The small form differs, with the parameters at 0
// to 4 and M at 5.
const Lines kBigSave = {"  MOV FSR,#__INTPARAMFSR", "  MOV IND,M",       "  INC FSR", "  MOV IND,__PARAM1",
                        "  INC FSR",                "  MOV IND,__PARAM2", "  INC FSR", "  MOV IND,__PARAM3",
                        "  INC FSR",                "  MOV IND,__PARAM4", "  INC FSR", "  MOV IND,__PARAM5"};
// The offsets must be those of kSmallSave: __PARAM1 comes back from offset 0, __PARAM5 from 4 and
// M from 5. M may be read first here because each access names its own offset.
const Lines kSmallRestore = {"  BANK __INTPARAMFSR ; Use the bank of the save area",
                             "  MOV W,__INTPARAMFSR+5",
                             "  MOV M,W",
                             "  MOV __PARAM1,__INTPARAMFSR",
                             "  MOV __PARAM2,__INTPARAMFSR+1",
                             "  MOV __PARAM3,__INTPARAMFSR+2",
                             "  MOV __PARAM4,__INTPARAMFSR+3",
                             "  MOV __PARAM5,__INTPARAMFSR+4"};
// M has to come first and the parameters in ascending order, exactly as in kBigSave. Swapping two
// of them in one list alone would hand a register the byte of another.
const Lines kBigRestore = {"  MOV FSR,#__INTPARAMFSR", "  MOV M,IND",       "  INC FSR", "  MOV __PARAM1,IND",
                           "  INC FSR",                "  MOV __PARAM2,IND", "  INC FSR", "  MOV __PARAM3,IND",
                           "  INC FSR",                "  MOV __PARAM4,IND", "  INC FSR", "  MOV __PARAM5,IND"};

// The parts are appended in the order given, which lets a table row put the lines around a shared
// save or restore list without repeating it.
Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct EntryCase {
  const char* device;
  const char* line;
  Lines lines;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.device << " | " << c.line; }

class InterruptEntry : public ::testing::TestWithParam<EntryCase> {};

// The whole list is compared, so a line too many fails as surely as a missing one or a changed
// order.
TEST_P(InterruptEntry, WritesSaveAndBank) {
  const EntryCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  EXPECT_EQ(d.Line(c.line).code, c.lines);
}

// After the save, FSR still points at the save area, which is why a bank line follows it: BANK $00
// on the small chips, MOV FSR,#$10 on SX48 and SX52. NOPRESERVE drops the save but keeps that bank
// line, and NOCODE drops both. The __INTOPTION line does not depend on these words and stands
// directly behind ORG.
INSTANTIATE_TEST_SUITE_P(
    Forms, InterruptEntry,
    ::testing::Values(
        EntryCase{"DEVICE SX28", "INTERRUPT", Join({{"ORG $000"}, kSmallSave, {"  BANK $00"}})},
        EntryCase{"DEVICE SX18", "INTERRUPT EXT_RISE2",
                  Join({{"ORG $000", "__INTOPTION      EQU  $A0"}, kSmallSave, {"  BANK $00"}})},
        EntryCase{"DEVICE SX52", "INTERRUPT", Join({{"ORG $000"}, kBigSave, {"  MOV FSR,#$10"}})},
        EntryCase{"DEVICE SX48", "INTERRUPT NOPRESERVE", {"ORG $000", "  MOV FSR,#$10"}},
        EntryCase{"DEVICE SX28", "INTERRUPT NOCODE", {"ORG $000"}},
        EntryCase{"DEVICE SX52, OSC4MHZ", "INTERRUPT NOCODE 1000", {"ORG $000", "__INTOPTION      EQU  $83"}}));

// --- RETURNINT ----------------------------------------------------------------------------

struct ReturnCase {
  const char* device;
  const char* interrupt;
  const char* line;
  Lines lines;           // after the restore
  std::vector<int> errors;
};

void PrintTo(const ReturnCase& c, std::ostream* os) { *os << c.device << " | " << c.interrupt << " | " << c.line; }

class ReturnInt : public ::testing::TestWithParam<ReturnCase> {};

TEST_P(ReturnInt, RestoresAndReturns) {
  const ReturnCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  // A byte, a word and an array are declared so that the table can try each as an operand of
  // RETURNINT; the plain byte is the one that is accepted. The interrupt statement comes last
  // because the return depends on its count and its save option.
  d.Lines({"count VAR BYTE", "total VAR WORD", "table VAR BYTE(4)", c.interrupt});
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(r.errors, c.errors);
  // The rows use SX28 and SX52, so looking for SX52 is enough. A row for SX48 would need this
  // condition widened, since the entry table shows that chip using the FSR form.
  const bool small = std::string(c.device).find("SX52") == std::string::npos;
  // "NO" matches NOPRESERVE as well as NOCODE, and both mean that nothing was saved. A new
  // interrupt text with these two letters elsewhere would be taken for one of them.
  const bool restore = std::string(c.interrupt).find("NO") == std::string::npos;
  // The restore is expected even for rows with an error: a refused operand suppresses the return
  // instructions, not the lines before them.
  Lines expected = restore ? (small ? kSmallRestore : kBigRestore) : Lines{};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(r.code, expected);
  // This holds for the refused operands too, so a bad RETURNINT still counts as the return of its
  // body.
  EXPECT_TRUE(d.st.Body.ReturnSeen);
}

// The constant is 256 less the count: 250 gives 6, 200 gives 56, 256 gives 0 and 1 gives 255.
// Accepted operands run from 1 to 256; 65636 is there because it would pass as 100 if it were cut
// to 16 bits. An operand is refused when INTERRUPT has already set a rate. For a variable the code
// computes 0 - count in FSR, so 100 gives 156 as the constant does, and count must be in W before
// FSR is cleared, as FSR also selects its bank.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReturnInt,
    ::testing::Values(
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT", {"  RETI"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 1000", "RETURNINT", {"  MOV W,#6", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX52, OSC4MHZ", "INTERRUPT 20000", "RETURNINT", {"  MOV W,#56", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT EXT_FALL8", "RETURNINT", {"  RETI"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT NOPRESERVE 1000", "RETURNINT", {"  MOV W,#6", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 100", {"  MOV W,#156", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 256", {"  MOV W,#0", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 1", {"  MOV W,#255", "  RETIW"}, {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 0", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 257", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT -4", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT 65636", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT 1000", "RETURNINT 100", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ",
                   "INTERRUPT",
                   "RETURNINT count",
                   {"  BANK $00", "  MOV W,count", "  CLR FSR", "  SUB FSR,W", "  MOV W,FSR", "  RETIW"},
                   {}},
        ReturnCase{"DEVICE SX52, OSC4MHZ",
                   "INTERRUPT NOCODE",
                   "RETURNINT count",
                   {"  MOV FSR,#$10", "  MOV W,count", "  CLR FSR", "  SUB FSR,W", "  MOV W,FSR", "  RETIW"},
                   {}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT total", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT table(1)", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT W", {}, {8}},
        ReturnCase{"DEVICE SX28, OSC4MHZ", "INTERRUPT", "RETURNINT nothing", {}, {8}}));

// --- SUB INTERRUPT ------------------------------------------------------------------------

TEST(InterruptSub, OpensTheHandlerAsABodyThatEndSubCloses) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX28, OSC4MHZ");
  // The stack is set up before the handler opens, because the local declared later lives on it, as
  // the __STACKPTR lines at the end show.
  d.Lines({"STACK 4"});
  LineResult open = d.Line("SUB INTERRUPT NOPRESERVE 1000");
  EXPECT_TRUE(open.taken);
  EXPECT_EQ(open.code, (Lines{"ORG $000", "__INTOPTION      EQU  $83", "  BANK $00"}));
  EXPECT_TRUE(d.st.Body.InSub);
  EXPECT_TRUE(d.st.Body.InInterruptSub);
  EXPECT_TRUE(d.st.NoIntSave);
  EXPECT_EQ(d.st.IntCount, 250);
  // A local of the handler is released before the return.
  d.Line("temp VAR BYTE");
  EXPECT_NE(d.Find("temp"), nullptr);
  // The second handler is refused while the first is open, and the refusal must leave the first
  // one open, or the ENDSUB below would have nothing to close.
  EXPECT_EQ(d.Line("SUB INTERRUPT").errors, std::vector<int>{35});
  LineResult end = d.Line("ENDSUB");
  // With no RETURNINT written, ENDSUB supplies the return itself, with 256 - 250 = 6. The stack
  // pointer is lowered on both paths, once before RETIW and once before RETP.
  EXPECT_EQ(end.code, (Lines{"  DEC __STACKPTR", "  MOV W,#6", "  RETIW", "  DEC __STACKPTR", "  RETP", ""}));
  EXPECT_FALSE(d.st.Body.InSub);
  EXPECT_FALSE(d.st.Body.InInterruptSub);
  EXPECT_EQ(d.Find("temp"), nullptr);
}

// RETURNINT has already marked the body as returned, so ENDSUB must not write a second restore and
// RETI. An edge trigger has no count, hence RETI and not RETIW.
TEST(InterruptSub, EndSubAfterReturnIntWritesOnlyTheBodyEnd) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52, OSC4MHZ");
  d.Line("SUB INTERRUPT EXT_RISE");
  EXPECT_EQ(d.Line("RETURNINT").code, Join({kBigRestore, {"  RETI"}}));
  EXPECT_EQ(d.Line("ENDSUB").code, (Lines{"  RETP", ""}));
}

// The refusal has to come before any state changes: with Work still open, neither the ORG line nor
// InterruptSeen may appear.
TEST(InterruptSub, NotInsideAnotherBody) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX28, OSC4MHZ");
  d.Lines({"Work SUB", "SUB Work"});
  LineResult r = d.Line("SUB INTERRUPT 1000");
  EXPECT_EQ(r.errors, std::vector<int>{35});
  EXPECT_TRUE(r.code.empty());
  EXPECT_FALSE(d.st.InterruptSeen);
  EXPECT_FALSE(d.st.Body.InInterruptSub);
}

}  // namespace
}  // namespace vortel
