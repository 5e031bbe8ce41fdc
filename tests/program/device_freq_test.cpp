// DEVICE (chip choice, oscillator options, listing directives) and FREQ.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/name_tables.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Runs DEVICE and FREQ lines through a StatementRig and checks the generated code, the errors and
// the state the statements leave in d.st. Three tables drive the tests: one for the chip choice,
// one for the oscillator options of DEVICE and one for FREQ. The last two meet in ClockFreq, which
// DEVICE sets from an internal oscillator and FREQ then compares and overwrites, so some FREQ rows
// run a DEVICE or an earlier FREQ first.
struct ChipCase {
  const char* line;
  bool handled;
  int kind;
  const char* defined;
};

void PrintTo(const ChipCase& c, std::ostream* os) { *os << c.line; }

class DeviceChip : public ::testing::TestWithParam<ChipCase> {};

// A recognised chip sets the device number and adds one entry to the define table. A refused one
// reports error 16 and leaves the symbols and the define table empty.
TEST_P(DeviceChip, ChoosesTheProfileByTheExactName) {
  const ChipCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "");
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.taken, c.handled);
  // Guards the two index expressions below, which would wrap around on a shorter list.
  ASSERT_GE(r.code.size(), 2u);
  // The listing directives always close the DEVICE lines.
  EXPECT_EQ(r.code[r.code.size() - 2], "LIST Q=53");
  EXPECT_EQ(r.code[r.code.size() - 1], "LIST Q=65");
  if (!c.handled) {
    // With no chip chosen, the two listing directives are the whole output.
    EXPECT_EQ(r.code, (Lines{"LIST Q=53", "LIST Q=65"}));
    EXPECT_EQ(r.errors, std::vector<int>{16});
    EXPECT_EQ(d.st.Symbols.SymbolCount(), 0);
    EXPECT_TRUE(d.st.DefineTable.empty());
    return;
  }
  EXPECT_TRUE(r.errors.empty());
  EXPECT_EQ(static_cast<int>(d.st.Symbols.Device), c.kind);
  EXPECT_TRUE(IsDefined(d.st, c.defined));
  EXPECT_EQ(d.st.DefineTable.size(), 1u);
}

// Case does not matter, but the name must match as a whole and come first: SX2 is refused although
// it begins several names, and so is SX28 placed after an option. SX28L shares number 2 and the
// define SX28 with the plain SX28.
INSTANTIATE_TEST_SUITE_P(Table, DeviceChip,
                         ::testing::Values(ChipCase{"DEVICE SX18", true, 0, "SX18"},
                                           ChipCase{"device sx20", true, 1, "SX20"},
                                           ChipCase{"DEVICE SX28", true, 2, "SX28"},
                                           ChipCase{"DEVICE Sx28l, TURBO", true, 2, "SX28"},
                                           ChipCase{"DEVICE SX48", true, 3, "SX48"},
                                           ChipCase{"DEVICE SX52, OSC1MHZ", true, 4, "SX52"},
                                           ChipCase{"DEVICE SX99", false, 0, ""},
                                           ChipCase{"DEVICE SX2", false, 0, ""},
                                           ChipCase{"DEVICE", false, 0, ""},
                                           ChipCase{"DEVICE OSC4MHZ, SX28", false, 0, ""}));

// The clock is in hertz and stays 0 when no internal oscillator is named.
struct OscillatorCase {
  const char* line;
  long long clock;
  bool internal;
};

void PrintTo(const OscillatorCase& c, std::ostream* os) { *os << c.line; }

class DeviceOscillator : public ::testing::TestWithParam<OscillatorCase> {};

TEST_P(DeviceOscillator, SetsTheClockOfTheLastInternalOscillatorNamed) {
  const OscillatorCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "");
  // The result is not examined, because the SX99 row reports an unknown chip and yet must set the
  // clock to 1000000.
  d.Line(c.line);
  EXPECT_EQ(d.st.ClockFreq, c.clock);
  EXPECT_EQ(d.st.InternalOscUsed, c.internal);
}

// With two oscillators the later one wins: OSC4MHZ followed by OSC32KHZ leaves 32000. Options such
// as TURBO and STACKX do not affect the clock.
INSTANTIATE_TEST_SUITE_P(Table, DeviceOscillator,
                         ::testing::Values(OscillatorCase{"DEVICE SX28", 0, false},
                                           OscillatorCase{"DEVICE SX28, TURBO, STACKX", 0, false},
                                           OscillatorCase{"DEVICE SX20, OSC4MHZ", 4000000, true},
                                           OscillatorCase{"DEVICE SX28, osc1mhz", 1000000, true},
                                           OscillatorCase{"DEVICE SX48, OSC128KHZ", 128000, true},
                                           OscillatorCase{"DEVICE SX52, OSC32KHZ", 32000, true},
                                           OscillatorCase{"DEVICE SX28, OSC4MHZ, OSC32KHZ", 32000, true},
                                           OscillatorCase{"DEVICE SX99, OSC1MHZ", 1000000, true}));

// Here freq is the value that times the statements and clock is the chip's own frequency. They
// differ when FREQ gets two values, and also when the line is refused for its word count, which
// leaves freq at 50000000 and clock at 0.
struct FreqCase {
  std::vector<std::string> before;
  const char* line;
  long long freq;
  long long clock;
  bool freqSet;
  Lines src;
  std::vector<int> errors;
  bool handled = true;
};

void PrintTo(const FreqCase& c, std::ostream* os) { *os << c.line; }

class Freq : public ::testing::TestWithParam<FreqCase> {};

// The state is compared even for lines with errors, since a faulty FREQ can still change the
// frequency, the clock or both.
TEST_P(Freq, SetsTheTimingFrequencyAndWritesTheDirective) {
  const FreqCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "");
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(d.st.Freq, c.freq);
  EXPECT_EQ(d.st.ClockFreq, c.clock);
  // FreqSet follows the first value: it stays false when that is a name, but is true when only the
  // second value is wrong.
  EXPECT_EQ(d.st.FreqSet, c.freqSet);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.taken, c.handled);
}

// Commas count as words, so one value makes 2 words and two values make 4, while FREQ 1 2 makes 3
// and is refused. The constant __FREQMHZ comes from the first value divided by 1000000 and
// truncated, so 32768 gives 0. Error 29 reports a frequency that differs from a clock already set;
// FREQ name falls back to 50000000, so after OSC4MHZ it reports both 8 and 29.
INSTANTIATE_TEST_SUITE_P(
    Table, Freq,
    ::testing::Values(
        FreqCase{{}, "FREQ 4_000_000", 4000000, 4000000, true, {"FREQ 4000000", "__FREQMHZ        EQU  4"}, {}},
        FreqCase{{}, "FREQ 32_768", 32768, 32768, true, {"FREQ 32768", "__FREQMHZ        EQU  0"}, {}},
        FreqCase{{}, "FREQ 0", 0, 0, true, {"FREQ 0", "__FREQMHZ        EQU  0"}, {}},
        FreqCase{{}, "FREQ $2FAF080", 50000000, 50000000, true, {"FREQ $2FAF080", "__FREQMHZ        EQU  50"}, {}},
        FreqCase{{}, "FREQ 2_147_483_647", 2147483647, 2147483647, true,
                 {"FREQ 2147483647", "__FREQMHZ        EQU  2147"}, {}},
        // Two values: the second one times the statements, the first one is the clock.
        FreqCase{{}, "FREQ 20_000_000, 4_000_000", 4000000, 20000000, true,
                 {"FREQ 20000000", "__FREQMHZ        EQU  20"}, {}},
        // A text that is not a number throughout keeps the value of its leading digits.
        FreqCase{{}, "FREQ 12AB", 12, 12, true, {"FREQ 12AB", "__FREQMHZ        EQU  0"}, {8}},
        FreqCase{{}, "FREQ %1010", 0, 0, true, {"FREQ %1010", "__FREQMHZ        EQU  0"}, {8}},
        FreqCase{{}, "FREQ 99_999_999_999", 999999999, 999999999, true,
                 {"FREQ 99999999999", "__FREQMHZ        EQU  999"}, {8}},
        FreqCase{{}, "FREQ 20_000_000, 4x", 4, 20000000, true, {"FREQ 20000000", "__FREQMHZ        EQU  20"}, {8}},
        // Not a constant: nothing is written, but the clock still follows the frequency.
        FreqCase{{}, "FREQ clock", 50000000, 50000000, false, {}, {8}},
        FreqCase{{}, "FREQ 4_000_000, speed", 4000000, 4000000, true, {"FREQ 4000000", "__FREQMHZ        EQU  4"}, {8}},
        // Word counts other than 2 and 4.
        FreqCase{{}, "FREQ", 50000000, 0, false, {}, {10}, false},
        FreqCase{{}, "FREQ 1 2", 50000000, 0, false, {}, {10}, false},
        FreqCase{{}, "FREQ 1, 2, 3", 50000000, 0, false, {}, {10}, false},
        // Against the oscillator that DEVICE chose.
        FreqCase{{"DEVICE SX28, OSC4MHZ"}, "FREQ 50_000_000", 50000000, 50000000, true,
                 {"FREQ 50000000", "__FREQMHZ        EQU  50"}, {29}},
        FreqCase{{"DEVICE SX28, OSC4MHZ"}, "FREQ 4_000_000", 4000000, 4000000, true,
                 {"FREQ 4000000", "__FREQMHZ        EQU  4"}, {}},
        FreqCase{{"DEVICE SX28, OSC4MHZ"}, "FREQ name", 50000000, 50000000, false, {}, {8, 29}},
        // A second FREQ: the constant is refused, the definition line is written again.
        FreqCase{{"FREQ 4_000_000"}, "FREQ 4_000_000", 4000000, 4000000, true,
                 {"FREQ 4000000", "__FREQMHZ        EQU  4"}, {2}},
        FreqCase{{"FREQ 4_000_000"}, "FREQ 20_000_000", 20000000, 20000000, true,
                 {"FREQ 20000000", "__FREQMHZ        EQU  20"}, {2, 29}}));

TEST(FreqConstant, DefinesFreqMhzWithTheTruncatedQuotient) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX28");
  // The value is one below 4 MHz, so the quotient is 3.999999: truncation gives 3, where rounding
  // would give 4.
  d.Line("FREQ 3_999_999");
  Operand* mhz = d.Find("__FREQMHZ");
  ASSERT_NE(mhz, nullptr);
  EXPECT_EQ(mhz->kind, kConstant);
  EXPECT_EQ(mhz->value, 3);
}

// Unlike the table rows, this compares the full text from Src, so padding, the source comment and
// the blank line at the end all count.
TEST(FreqDirective, CarriesTheSourceLineAndTheMhzLineIsWrittenUnpadded) {
  StatementRig d(Listing::kCodeOnly, "");
  // Must be set before the line runs, as the source comment is written along with the directive.
  // The comment shows the line as typed, with its underscores, while the directive has them
  // removed.
  d.st.NoSourceComments = false;
  d.Line("FREQ 4_000_000 ' crystal");
  EXPECT_EQ(d.Src(), "FREQ 4000000                     ;FREQ 4_000_000 ' crystal\n__FREQMHZ        EQU  4\n\n");
}

}  // namespace
}  // namespace vortel
