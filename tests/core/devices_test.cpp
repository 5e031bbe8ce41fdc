// The device profiles: device kind, RAM map, bank and the system symbols of each chip.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "core/devices.hpp"
#include "core/name_tables.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;

// One DEVICE line and the state it must leave behind. The fields depend on one another: the five
// work registers start at param1 and the free bytes start right after them, so ramLow is param1 +
// 5. For the SX28 that is 0x08 + 5 = 0x0D. A change to one field of a row usually means a change
// to the other.
struct ProfileCase {
  const char* line;
  // Compared with the device kind cast to int, so the numbers follow the order of the DeviceKind
  // values.
  int kind;
  // The name that must be defined afterwards. It can differ from the name on the line: DEVICE
  // SX28L defines SX28.
  const char* defined;
  // The bank operand is checked twice, as text here and as a number in the next field: "$10" goes
  // with 16.
  const char* bankText;
  int bank;
  int ramLow;  // RamFree holds ramLow..$1F and nothing else
  // Start and size of each array area, in table order. Empty {0, 0} entries are compared too, so
  // they belong in the list.
  std::vector<std::pair<int, int>> chunks;
  int param1;
  // kArray in the rows of the small chips, kConstant in those of the SX48 and SX52.
  int intParamFsrKind;
  // The first address after the last array area. For the SX18 the area at 0xF0 has 8 bytes, which
  // gives 0xF8; for the big chips 0x20 + 217 gives 0xF9.
  int intParamFsr;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProfileCase. A failing case is then shown by its DEVICE line and not as raw bytes.
void PrintTo(const ProfileCase& c, std::ostream* os) { *os << c.line; }

// The areas are the upper 16 bytes of each 32-byte step from 0x30 on. The last one stops after 8
// bytes, because 0xF8 and up hold the system's own data. The empty entry brings the list to eight.
const std::vector<std::pair<int, int>> kSmallChunks = {{0x30, 16}, {0x50, 16}, {0x70, 16}, {0x90, 16},
                                                       {0xB0, 16}, {0xD0, 16}, {0xF0, 8},  {0, 0}};
// One byte shorter at the end than the SX18 map. The SX28 also has a TRIS_C shadow at 0xFF, so
// TRIS_A moves from 0xFE to 0xFD and __INTPARAMFSR from 0xF8 to 0xF7.
const std::vector<std::pair<int, int>> kSX28Chunks = {{0x30, 16}, {0x50, 16}, {0x70, 16}, {0x90, 16},
                                                      {0xB0, 16}, {0xD0, 16}, {0xF0, 7},  {0, 0}};
// Two entries, the first one empty. The second is a single run from 0x20 to 0xF8, which is 217
// bytes without a gap.
const std::vector<std::pair<int, int>> kBigChunks = {{0, 0}, {0x20, 217}};

class Profile : public ::testing::TestWithParam<ProfileCase> {};

// Compiles the DEVICE line of the case and then reads the state directly: kind, define, bank, both
// RAM maps and the work registers. No variable is declared here, so the maps are seen exactly as
// the profile sets them.
TEST_P(Profile, SetsKindRamBankAndWorkRegisters) {
  const ProfileCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, "");
  LineResult r = d.Line(c.line);
  EXPECT_TRUE(r.taken);
  EXPECT_TRUE(r.errors.empty());
  const CompilerState& st = d.st;
  EXPECT_EQ(static_cast<int>(st.Symbols.Device), c.kind);
  EXPECT_TRUE(IsDefined(st, c.defined));
  // An ASSERT, since the next checks dereference the pointer and a null would end the whole test
  // run.
  ASSERT_NE(st.Symbols.CurrentBank, nullptr);
  EXPECT_EQ(st.Symbols.CurrentBank->OperandText(), c.bankText);
  EXPECT_EQ(st.Symbols.CurrentBank->OperandValue(), c.bank);
  EXPECT_EQ(OperandKind(*st.Symbols.CurrentBank), kConstant);
  // All 256 entries are checked, so a byte wrongly marked free below ramLow or above $1F fails as
  // well. The SX18 has 0x0C to 0x1F free, 20 bytes. The address is printed with a failure.
  for (int a = 0; a < 256; ++a) {
    EXPECT_EQ(st.Symbols.RamFree[static_cast<std::size_t>(a)], (a >= c.ramLow && a <= 0x1F) ? 1 : 0) << a;
  }
  // Copied into pairs so that the whole list is compared at once, with its order and its length.
  std::vector<std::pair<int, int>> chunks;
  for (const RamChunk& ch : st.Symbols.BankChunk) chunks.emplace_back(ch.start, ch.size);
  EXPECT_EQ(chunks, c.chunks);

  // The parameters lie at consecutive addresses: 0x08 to 0x0C on the SX28, just below the first
  // free byte 0x0D.
  for (int i = 0; i < 5; ++i) {
    Operand* p = d.Find("__PARAM" + std::to_string(i + 1));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, kByteVar);
    EXPECT_EQ(p->value, c.param1 + i);
  }
  // The next checks are on second names for the same bytes. __PARAMCNT shares the address of
  // __PARAM5, and so does the high byte of __WPARAM45; the high byte of __WREMAINDER is __PARAM2.
  EXPECT_EQ(d.Find("__PARAMCNT")->value, c.param1 + 4);
  EXPECT_EQ(d.Find("__WPARAM45")->kind, kWordVar);
  EXPECT_EQ(d.Find("__WPARAM45_MSB")->value, c.param1 + 4);
  EXPECT_EQ(d.Find("__WREMAINDER_MSB")->value, c.param1 + 1);
  Operand* save = d.Find("__INTPARAMFSR");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(save->kind, c.intParamFsrKind);
  EXPECT_EQ(save->value, c.intParamFsr);
  // The default bank is the current bank as a number, 0 on the small chips and 16 on the big ones.
  EXPECT_EQ(d.Find("__DEFAULT")->value, c.bank);
  Operand* ram = d.Find("__RAM");
  EXPECT_EQ(ram->elementCount, 256);
  EXPECT_EQ(ram->bankSpread, 0);
  EXPECT_EQ(st.Symbols.GlobalBitIndex, 0);
}

// Six lines for five kinds: SX28L must give the same result as SX28 in every field.
INSTANTIATE_TEST_SUITE_P(
    AllChips, Profile,
    ::testing::Values(ProfileCase{"DEVICE SX18", 0, "SX18", "$00", 0, 0x0C, kSmallChunks, 0x07, kArray, 0xF8},
                      ProfileCase{"DEVICE SX20", 1, "SX20", "$00", 0, 0x0C, kSmallChunks, 0x07, kArray, 0xF8},
                      ProfileCase{"DEVICE SX28", 2, "SX28", "$00", 0, 0x0D, kSX28Chunks, 0x08, kArray, 0xF7},
                      ProfileCase{"DEVICE SX28L", 2, "SX28", "$00", 0, 0x0D, kSX28Chunks, 0x08, kArray, 0xF7},
                      ProfileCase{"DEVICE SX48", 3, "SX48", "$10", 16, 0x0F, kBigChunks, 0x0A, kConstant, 0xF9},
                      ProfileCase{"DEVICE SX52", 4, "SX52", "$10", 16, 0x0F, kBigChunks, 0x0A, kConstant, 0xF9}));

// Each system symbol a program may use, per chip: its kind, address (or -1) and part texts.
struct SymbolCase {
  const char* device;
  const char* name;
  std::optional<int> kind;  // nullopt: the chip does not have it
  // Mode registers have no RAM address and expect -1. A row that leaves this out expects 0.
  int value = 0;
  // The texts and the bit are compared even when a row omits them, so a short row also demands
  // that they are empty or 0.
  const char* part1 = "";
  const char* part2 = "";
  // Not always derived from part2: on the SX52 TRIS_E has $0F and $1F, WKPND_B has $19 twice, and
  // T2CPL leaves this one empty.
  const char* part3 = "";
  // Tells apart symbols that share an address: C and PA2 are both address 3 in STATUS, with bits 0
  // and 7.
  int bit = 0;
};

void PrintTo(const SymbolCase& c, std::ostream* os) { *os << c.device << ": " << c.name; }

class SystemSymbol : public ::testing::TestWithParam<SymbolCase> {};

// Sets up a rig for the chip of the case and looks the symbol up by name. Each case has its own
// rig, so symbols of one chip cannot show up in the test of another.
TEST_P(SystemSymbol, IsDeclaredAsTheChipHasIt) {
  const SymbolCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  Operand* op = d.Find(c.name);
  // For a symbol the chip lacks, the lookup must give null. The test ends here because there is no
  // operand to look at, and because the kind is dereferenced further down.
  if (!c.kind) {
    EXPECT_EQ(op, nullptr) << c.name;
    return;
  }
  ASSERT_NE(op, nullptr) << c.name;
  EXPECT_EQ(op->kind, *c.kind);
  EXPECT_EQ(op->value, c.value);
  EXPECT_EQ(op->PartText1(), c.part1);
  EXPECT_EQ(op->PartText2(), c.part2);
  EXPECT_EQ(op->PartText3(), c.part3);
  EXPECT_EQ(op->BitNumber(), c.bit);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SystemSymbol,
    ::testing::Values(
        // The SX18's direction shadows and status bits.
        SymbolCase{"DEVICE SX18", "TRIS_A", kArray, 0xFE, "!RA", "", "$0F"},
        SymbolCase{"DEVICE SX18", "TRIS_B", kArray, 0xFF, "!RB", "", "$0F"},
        SymbolCase{"DEVICE SX18", "__TRISB", kConstant, 0xFF},
        SymbolCase{"DEVICE SX18", "TRIS_C", std::nullopt},
        SymbolCase{"DEVICE SX18", "C", kBitVar, 3, "STATUS", "", "", 0},
        SymbolCase{"DEVICE SX18", "PA2", kBitVar, 3, "STATUS", "", "", 7},
        SymbolCase{"DEVICE SX18", "_TO", kBitVar, 3, "STATUS", "", "", 4},
        SymbolCase{"DEVICE SX18", "W", kByteVar, 0},
        SymbolCase{"DEVICE SX18", "RBC", std::nullopt},
        SymbolCase{"DEVICE SX18", "RC", std::nullopt},
        SymbolCase{"DEVICE SX18", "PLP_B", kModeRegister, -1, "!RB", "", "$0E"},
        SymbolCase{"DEVICE SX18", "PLP_C", std::nullopt},
        SymbolCase{"DEVICE SX18", "ST_B", kModeRegister, -1, "!RB", "", "$0C"},
        SymbolCase{"DEVICE SX18", "WKPND_B", kModeRegister, -1, "!RB", "$09", "$09"},
        SymbolCase{"DEVICE SX18", "MODE", kModeRegister, -1, "M", "", ""},
        SymbolCase{"DEVICE SX18", "OPTION", kModeRegister, -1, "!OPTION", "", ""},
        // The SX28 adds port C and the word port RBC.
        SymbolCase{"DEVICE SX28", "TRIS_A", kArray, 0xFD, "!RA", "", "$0F"},
        SymbolCase{"DEVICE SX28", "TRIS_C", kArray, 0xFF, "!RC", "", "$0F"},
        SymbolCase{"DEVICE SX28", "__TRISC", kConstant, 0xFF},
        SymbolCase{"DEVICE SX28", "RBC", kWordVar, 6},
        SymbolCase{"DEVICE SX28", "RBC_MSB", kByteVar, 7},
        SymbolCase{"DEVICE SX28", "PORTC", kByteVar, 7},
        SymbolCase{"DEVICE SX28", "RD", std::nullopt},
        SymbolCase{"DEVICE SX28", "LVL_C", kModeRegister, -1, "!RC", "", "$0D"},
        SymbolCase{"DEVICE SX28", "ST_C", kModeRegister, -1, "!RC", "", "$0C"},
        SymbolCase{"DEVICE SX28", "CMP_B", kModeRegister, -1, "!RB", "$08", "$08"},
        SymbolCase{"DEVICE SX28", "T1CNTA", std::nullopt},
        // The big chips: five ports, mode-register direction, timers.
        SymbolCase{"DEVICE SX52", "TRIS_X", kArray, 0xFF},
        SymbolCase{"DEVICE SX52", "__TRIS", kConstant, 0xFF},
        SymbolCase{"DEVICE SX52", "__TRISA", std::nullopt},
        SymbolCase{"DEVICE SX52", "TRIS_E", kModeRegister, -1, "!RE", "$0F", "$1F"},
        SymbolCase{"DEVICE SX52", "PLP_D", kModeRegister, -1, "!RD", "$0E", "$1E"},
        SymbolCase{"DEVICE SX52", "ST_E", kModeRegister, -1, "!RE", "$0C", "$1C"},
        SymbolCase{"DEVICE SX52", "ST_A", std::nullopt},
        SymbolCase{"DEVICE SX52", "WKEN_B", kModeRegister, -1, "!RB", "$0B", "$1B"},
        SymbolCase{"DEVICE SX52", "WKPND_B", kModeRegister, -1, "!RB", "$19", "$19"},
        SymbolCase{"DEVICE SX52", "T2CNTA", kModeRegister, -1, "!RC", "$07", "$17"},
        SymbolCase{"DEVICE SX52", "T1R2CML", kModeRegister, -1, "!RB", "$02", "$12"},
        SymbolCase{"DEVICE SX52", "T2CPL", kModeRegister, -1, "!RC", "$00", ""},
        SymbolCase{"DEVICE SX52", "RDE", kWordVar, 8},
        SymbolCase{"DEVICE SX52", "RDE_MSB", kByteVar, 9},
        SymbolCase{"DEVICE SX52", "RE", kByteVar, 9},
        SymbolCase{"DEVICE SX48", "PORTE", kByteVar, 9},
        SymbolCase{"DEVICE SX48", "M", kModeRegister, -1, "M", "", ""}));

// The device section without the memory map: the line the profile echoes, then the block.
TEST(DeviceSection, EchoesTheLineBeforeTheCommentThenTheTurboLineThenTheBlock) {
  StatementRig d(Listing::kCodeOnly, "");
  // The source text is written behind the code only with this switch off, and the first expected
  // line contains it.
  d.st.NoSourceComments = false;
  d.Line("DEVICE SX28, OSC4MHZ ' main chip");
  std::istringstream in(d.Src());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Stops a short output from being indexed past its end.
  ASSERT_GE(lines.size(), 4u);
  // The 20 characters of code are filled up to 32 columns, then follow a blank, the semicolon and
  // the source line with its comment. The code part ends before the apostrophe.
  EXPECT_EQ(lines[0], "DEVICE SX28, OSC4MHZ             ;DEVICE SX28, OSC4MHZ ' main chip");
  // The text has 29 characters, and the three blanks that fill the 32 columns are part of the
  // comparison.
  EXPECT_EQ(lines[1], "DEVICE TURBO, OPTIONX, STACKX   ");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "  ; DEFINE SYSTEM VARIABLES");
}

TEST(DeviceSection, BigChipsWriteNoTurboLineAndNameTheWorkRegisters) {
  StatementRig d(Listing::kCodeOnly, "");
  LineResult r = d.Line("DEVICE SX48");
  ASSERT_GE(r.code.size(), 3u);
  EXPECT_EQ(r.code[0], "DEVICE SX48");
  EXPECT_EQ(r.code[1], "");
  // Looks for a whole line anywhere in the code, so spacing and trailing comment must match
  // exactly.
  auto has = [&](const std::string& line) {
    return std::find(r.code.begin(), r.code.end(), line) != r.code.end();
  };
  EXPECT_FALSE(has("DEVICE TURBO, OPTIONX, STACKX"));
  EXPECT_TRUE(has("__WREMAINDER_MSB EQU  __PARAM2"));
  EXPECT_TRUE(has("__DEFAULT        EQU  $10        ; Default Bank Value"));
}

// A second DEVICE line sets the device up again; every system symbol is already declared.
TEST(DeviceSection, ASecondDeviceLineResetsTheRamAndRefusesEverySystemSymbolOnce) {
  StatementRig d(Listing::kCodeOnly, "");
  LineResult first = d.Line("DEVICE SX28");
  // Counted before the program declares anything, so this is the number of system symbols of the
  // SX28.
  const int symbols = d.st.Symbols.SymbolCount();
  // One byte, one array and one bit, so that the byte map, the array areas and the bit index have
  // all been used before the reset.
  d.Lines({"a VAR BYTE", "b VAR BYTE(20)", "f VAR BIT"});
  LineResult second = d.Line("DEVICE SX28");
  EXPECT_TRUE(second.taken);
  // One error 2 for each system symbol and no other error. The refusals still leave the written
  // code equal to that of the first line.
  EXPECT_EQ(second.errors, std::vector<int>(static_cast<std::size_t>(symbols), 2));
  EXPECT_EQ(second.code, first.code);
  // The three variables of the program stay declared, and the refused symbols add nothing.
  EXPECT_EQ(d.st.Symbols.SymbolCount(), symbols + 3);
  EXPECT_EQ(d.st.Symbols.GlobalBitIndex, 0);
  // The RAM is the profile's again: the next byte and array take the first places once more.
  EXPECT_EQ(d.Line("c VAR BYTE").code, std::vector<std::string>{"c                EQU  $0D"});
  // $30 is the start of the first array area, which b had used before.
  EXPECT_EQ(d.Line("e VAR BYTE(4)").code, std::vector<std::string>{"e                EQU  $30"});
}

// The chip's name is defined even when the program has filled the define table first, and the
// table still refuses the program's next name.
TEST(DeviceSection, TheDeviceNameIsDefinedWhenTheDefineTableIsFull) {
  StatementRig d(Listing::kCodeOnly, "");
  // Each name must be accepted, which proves that the table is full exactly when the loop ends.
  for (int i = 0; i < kMaxDefines; ++i) ASSERT_TRUE(AddDefine(d.st, "D" + std::to_string(i)));
  d.Line("DEVICE SX28");
  EXPECT_TRUE(IsDefined(d.st, "SX28"));
  EXPECT_FALSE(AddDefine(d.st, "ANOTHER"));
}

TEST(DeviceSection, SwitchingToABigChipAddsItsOwnSymbolsAndUsesItsMap) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX28");
  LineResult r = d.Line("DEVICE SX52");
  // Symbols that both chips have are already declared and are refused. The device must change all
  // the same.
  EXPECT_FALSE(r.errors.empty());
  EXPECT_EQ(d.st.Symbols.Device, DeviceKind::kSX52);
  ASSERT_NE(d.Find("RDE"), nullptr);
  EXPECT_EQ(d.Find("T1CPH")->kind, kModeRegister);
  // Shows that the big map is in use: a byte starts at $0F where the SX28 gives $0D, and an array
  // at $20 where it gives $30.
  EXPECT_EQ(d.Line("x VAR BYTE").code, std::vector<std::string>{"x                EQU  $0F"});
  EXPECT_EQ(d.Line("a VAR BYTE(40)").code, std::vector<std::string>{"a                EQU  $20"});
}

TEST(DeviceSection, BigChipsTakeBytesFromF0AndArraysFrom20) {
  StatementRig d(Listing::kCodeOnly, "DEVICE SX52");
  EXPECT_EQ(d.Line("x VAR BYTE").code, std::vector<std::string>{"x                EQU  $0F"});
  // The second byte follows directly at $10, inside the same free range up to $1F.
  EXPECT_EQ(d.Line("y VAR BYTE").code, std::vector<std::string>{"y                EQU  $10"});
  EXPECT_EQ(d.Line("a VAR BYTE(3)").code, std::vector<std::string>{"a                EQU  $20"});
}

TEST(DeviceSection, ProfileTableCoversTheFiveKinds) {
  const char* names[] = {"SX18", "SX20", "SX28", "SX48", "SX52"};
  // The index serves as both DeviceKind value and position in names, so the two must keep the same
  // order. The profile's family flag must also agree with IsBigDevice.
  for (int k = 0; k < 5; ++k) {
    const auto kind = static_cast<DeviceKind>(k);
    EXPECT_EQ(DeviceProfileOfKind(kind).kind, kind);
    EXPECT_EQ(DeviceProfileOfKind(kind).defined, names[k]);
    EXPECT_EQ(DeviceProfileOfKind(kind).family->big, IsBigDevice(kind));
  }
}

}  // namespace
}  // namespace vortel
