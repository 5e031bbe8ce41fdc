// The small program statements and PIN run on the chip: BANK selects the RAM bank that direct
// register accesses then reach, SLEEP powers down, RESETWDT and NOP take one cycle each,
// ADDRESS places the code, the debugger directives take no program words, and the port
// configuration that PIN records reaches the port control registers at start-up.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;


// Runs to the end and expects the bench to stop at a direct access whose bank FSR does not
// select.
void ExpectBankFault(Bench& b) {
  try {
    b.run_to_end();
    ADD_FAILURE() << "the run ended without a bank fault";
  } catch (const BenchError& e) {
    EXPECT_NE(std::string(e.what()).find("its bank is not selected"), std::string::npos) << e.what();
  }
}

std::string ChipName(const ::testing::TestParamInfo<Chip>& info) { return info.param.name; }

// A whole program: device, clock, the declarations, PROGRAM and the main code from Start.
std::string Program(const Chip& chip, const std::string& declarations, const std::string& code) {
  return std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" + declarations +
         "PROGRAM Start\nStart:\n" + code + "  END\n";
}

// Compiles, or skips the test while a statement it needs is not built yet.
#define COMPILE_OR_SKIP(result, text)                                                             \
  CompileResult result = compile_basic(text);                                                     \
  if (result.err.find("UNKNOWN COMMAND") != std::string::npos) {                                 \
    GTEST_SKIP() << "a statement of this program is not compiled yet:\n" << result.err;          \
  }                                                                                               \
  ASSERT_EQ(result.exit_code, 0) << result.err << result.src

// Bytes at fixed addresses in four banks: bank 0 ($1C), $50, $B0 and the top bank $F0.
const char* const kBankedBytes =
    "low1 VAR BYTE @ $1C\n"
    "far1 VAR BYTE @ $52\n"
    "far2 VAR BYTE @ $B7\n"
    "top1 VAR BYTE @ $F5\n";

class SxBankStatement : public ::testing::TestWithParam<Chip> {};

// Each direct write below reaches its byte only when the BANK before it selected that byte's
// bank: the bench fails any access that FSR sends to another bank.
TEST_P(SxBankStatement, SelectsTheBankThatDirectAccessesReach) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, kBankedBytes,
                             "  BANK $50\n"
                             "  \\ MOV far1,#99\n"
                             "  BANK far2\n"
                             "  \\ MOV far2,#77\n"
                             "  BANK $F0\n"
                             "  \\ MOV top1,#11\n"
                             "  BANK\n"
                             "  \\ MOV low1,#55\n"));
  Bench b = Bench::from_source(c.src);
  b.run_to_end();
  EXPECT_EQ(b.byte("far1"), 99);
  EXPECT_EQ(b.byte("far2"), 77);
  EXPECT_EQ(b.byte("top1"), 11);
  EXPECT_EQ(b.byte("low1"), 55);
  // BANK alone restores the bank the start-up code selected.
  if (IsBig(chip)) {
    EXPECT_EQ(b.fsr(), 0x10);
  } else {
    EXPECT_EQ(b.fsr() & 0xE0, 0x00);
  }
}

// A variable's bank select loads FSR with its whole address.
TEST_P(SxBankStatement, BankOfAVariableLoadsItsAddress) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, kBankedBytes, "  BANK far2\nHere:\n"));
  Bench b = Bench::from_source(c.src);
  b.run_until("Here");
  EXPECT_EQ(b.fsr(), 0xB7);
}

// NOCODE writes no bank select: FSR stays where it was, so the direct write that follows misses
// the bank named, which the bench reports.
TEST_P(SxBankStatement, NoCodeLeavesTheSelectedBank) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, kBankedBytes,
                             "  BANK $50\n"
                             "  BANK $B0 NOCODE\n"
                             "Here:\n"
                             "  \\ MOV far1,#1\n"
                             "  \\ MOV far2,#2\n"));
  Bench b = Bench::from_source(c.src);
  b.run_until("Here");
  EXPECT_EQ(b.fsr() & (IsBig(chip) ? 0xF0 : 0xE0), 0x50 & (IsBig(chip) ? 0xF0 : 0xE0));
  ExpectBankFault(b);
  EXPECT_EQ(b.byte("far1"), 1);
}

// After NOCODE the bank named is the one that later restores select: code that moves FSR to an
// array element hands back the bank given to BANK.
TEST_P(SxBankStatement, LaterRestoresSelectTheBankNamed) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, std::string(kBankedBytes) + "idx VAR BYTE\ntable VAR BYTE (4)\n",
                             "  BANK $B0 NOCODE\n"
                             "  idx = 2\n"
                             "  table(idx) = 9\n"
                             "  \\ MOV far2,#3\n"));
  Bench b = Bench::from_source(c.src);
  b.run_to_end();
  EXPECT_EQ(b.byte("far2"), 3);
  EXPECT_EQ(b.core().reg(b.program().find("table")->value + 2), 9);
}

// The same writes without any BANK are caught: the tests above are not passing by chance.
TEST_P(SxBankStatement, WithoutTheBankSelectTheWriteMissesItsBank) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, kBankedBytes, "  \\ MOV far1,#99\n"));
  Bench b = Bench::from_source(c.src);
  ExpectBankFault(b);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxBankStatement, ::testing::ValuesIn(kChips), ChipName);

class SxSmallStatements : public ::testing::TestWithParam<Chip> {};

TEST_P(SxSmallStatements, SleepPowersDown) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, "", "  SLEEP\nAfter:\n"));
  Bench b = Bench::from_source(c.src);
  b.run_to_end();
  EXPECT_TRUE(b.core().sleeping());
  EXPECT_EQ(b.status() & 0x08, 0) << "PD";
  EXPECT_EQ(b.status() & 0x10, 0x10) << "TO";
  EXPECT_EQ(b.pc(), b.program().label("After"));
}

TEST_P(SxSmallStatements, ResetWdtAndNopTakeOneWordAndOneCycleEach) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, "", "  RESETWDT\nMark1:\n  NOP\n  NOP\n  NOP\nMark2:\n"));
  Bench b = Bench::from_source(c.src);
  EXPECT_EQ(b.program().label("Mark1") - b.program().label("Start"), 1);
  EXPECT_EQ(b.program().label("Mark2") - b.program().label("Mark1"), 3);
  EXPECT_EQ(b.cycles_between("Start", "Mark1"), 1u);
  b.reset();
  EXPECT_EQ(b.cycles_between("Mark1", "Mark2"), 3u);
  EXPECT_EQ(b.status() & 0x18, 0x18) << "TO and PD stay set";
  b.run_to_end();
}

// The debugger and assembler directives take no program words and do not disturb the run.
TEST_P(SxSmallStatements, DirectivesTakeNoProgramWords) {
  const Chip& chip = GetParam();
  COMPILE_OR_SKIP(c, Program(chip, "x VAR BYTE\ncount VAR WORD\nbuf VAR BYTE (6)\n",
                             "  REM nothing here\n"
                             "  BREAK\n"
                             "  WATCH x\n"
                             "  WATCH count\n"
                             "  WATCH buf\n"
                             "  WATCH buf(3)\n"
                             "  WATCH x,8,UHEX ' as hex\n"
                             "  IRC_CAL IRC_SLOW ' calibrate\n"
                             "Mark1:\n"));
  Bench b = Bench::from_source(c.src);
  EXPECT_EQ(b.program().label("Mark1"), b.program().label("Start"));
  b.run_to_end();
}

// ADDRESS places the code that follows: here in another page, reached through a paged jump.
TEST_P(SxSmallStatements, AddressPlacesTheFollowingCode) {
  const Chip& chip = GetParam();
  const std::string where = IsBig(chip) ? "$C40" : "$640";
  COMPILE_OR_SKIP(c, Program(chip, "x VAR BYTE\n",
                             "  \\ JMP @There\n"
                             "  ADDRESS " + where + "\n"
                             "There:\n"
                             "  \\ MOV x,#42\n"));
  Bench b = Bench::from_source(c.src);
  EXPECT_EQ(b.program().label("There"), IsBig(chip) ? 0xC40 : 0x640);
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 42);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxSmallStatements, ::testing::ValuesIn(kChips), ChipName);

// The configuration that PIN records, written by the start-up code into the port control
// registers (by MODE: $0F direction, $0E pull-up, $0D level, $0C Schmitt, $0B wake-up enable,
// $0A wake-up edge).
class SxPinConfiguration : public ::testing::TestWithParam<Chip> {};

TEST_P(SxPinConfiguration, ReachesThePortControlRegisters) {
  const Chip& chip = GetParam();
  std::string pins =
      "led PIN RB.3 OUTPUT\n"
      "keys PIN RC INPUT PULLUP SCHMITT\n"
      "wake PIN RB.0 INPUT INTR_RISE\n"
      "alarm PIN RB.6 INTR_FALL\n"
      "level PIN RA.1 CMOS\n"
      "pair PIN RA.2 OUTPUT TTL\n";
  if (IsBig(chip)) pins += "bus PIN RDE OUTPUT NOPULLUP\nrd7 PIN RD.7 INPUT PULLUP\n";
  COMPILE_OR_SKIP(c, Program(chip, pins, ""));
  Bench b = Bench::from_source(c.src);
  b.run_until("Start");
  const int kA = 0, kB = 1, kC = 2, kD = 3, kE = 4;
  EXPECT_EQ(b.direction('A'), 0xFB);
  EXPECT_EQ(b.direction('B'), 0xF7);
  EXPECT_EQ(b.direction('C'), 0xFF);
  EXPECT_EQ(b.core().control(kC, 0x0E), 0x00) << "RC pull-ups";
  EXPECT_EQ(b.core().control(kC, 0x0C), 0x00) << "RC Schmitt triggers";
  EXPECT_EQ(b.core().control(kA, 0x0D), 0xFD) << "RA.1 CMOS";
  EXPECT_EQ(b.core().control(kB, 0x0B), 0xBE) << "RB.0 and RB.6 wake up";
  EXPECT_EQ(b.core().control(kB, 0x0A), 0xFE) << "RB.0 on the rising edge";
  if (IsBig(chip)) {
    EXPECT_EQ(b.direction('D'), 0x80);
    EXPECT_EQ(b.direction('E'), 0x00);
    EXPECT_EQ(b.core().control(kD, 0x0E), 0x7F) << "RD.7 pull-up";
    EXPECT_EQ(b.core().control(kE, 0x0E), 0xFF);
  }
  b.run_to_end();
}

INSTANTIATE_TEST_SUITE_P(Chips, SxPinConfiguration, ::testing::ValuesIn(kChips), ChipName);

}  // namespace
}  // namespace sxbench
