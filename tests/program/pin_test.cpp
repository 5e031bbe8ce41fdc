// PIN declarations: the names they define, the lines they write, the port configuration they
// record and the errors they report.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/symbols.hpp"
#include "core/text.hpp"
#include "support/statement_rig.hpp"
#include "support/run_vortel.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

enum { kTris, kPlp, kLvl, kSt, kWken, kWked };
enum { kRA, kRB, kRC, kRD, kRE };

// A harness with the ports of a chip declared as the device profile declares them, a RAM byte
// and a RAM bit, and an INVALID.TXT of its own.
class PinTest : public ::testing::Test {
 protected:
  // Kinds 0 and 1 get ports A and B, kind 2 adds C, and higher kinds have A to E. The addresses
  // run from 5, so RA is 5 and RE is 9, and each port is declared under two names, such as PORTB
  // and RB. This must run before the PIN lines, which look their ports up among these symbols.
  void SetUpDevice(std::uint8_t kind) {
    h.st.Symbols.Device = static_cast<DeviceKind>(kind);
    const bool big = kind >= 3;
    const int ports = kind <= 1 ? 2 : (kind == 2 ? 3 : 5);
    for (int p = 0; p < ports; ++p) {
      std::string letter(1, static_cast<char>('A' + p));
      AddByteVarSymbol(h.st, "PORT" + letter, 5 + p);
      AddByteVarSymbol(h.st, "R" + letter, 5 + p);
    }
    // A word port needs both of its byte ports, so RBC, which spans B and C, appears from kind 2
    // on, and RCD and RDE with the five-port kinds.
    if (kind >= 2) AddWordPort("RBC", 6);
    if (big) {
      AddWordPort("RCD", 7);
      AddWordPort("RDE", 8);
    }
    AddByteVarSymbol(h.st, "ram", 0x10);
    AddBitVarSymbol(h.st, "flag", "ram", 0x10, 2);
    h.st.ProgramFolder = dir.path().string();
    // The list is read when a name is checked and not here, which is why later tests can still
    // replace the file or point ProgramFolder elsewhere.
    testing::WriteFile(dir.path() / "INVALID.TXT", "ADD\nBANK\nRB\n");
  }

  // The two halves are symbols of their own. RBC at 6 gives RBC_LSB at 6 and RBC_MSB at 7, the
  // addresses of RB and RC, and a PIN of the whole word refers to these names in its extra lines.
  void AddWordPort(const std::string& name, std::int32_t address) {
    AddWordVarSymbol(h.st, name, address);
    AddByteVarSymbol(h.st, name + "_LSB", address);
    AddByteVarSymbol(h.st, name + "_MSB", address + 1);
  }

  std::uint8_t Config(int port, int byte) const {
    return h.st.PortConfig[static_cast<std::size_t>(port)][static_cast<std::size_t>(byte)];
  }

  // Every configuration byte of every port that is not $FF, as "port:byte=value" texts.
  std::vector<std::string> ChangedConfig() const {
    // The result is ordered by port and then by byte, so expected lists must be written in that
    // order. A byte that was changed and then set back to $FF does not show up.
    std::vector<std::string> out;
    for (int p = 0; p < 5; ++p) {
      for (int b = 0; b < 6; ++b) {
        if (Config(p, b) != 0xFF) {
          out.push_back(std::string(1, static_cast<char>('A' + p)) + ":" + std::to_string(b) + "=" +
                        std::to_string(Config(p, b)));
        }
      }
    }
    return out;
  }

  testing::TempDir dir;
  StatementRig h;
};

// The source comment starts behind column 32. A longer text is not cut; the comment then simply
// follows it.
std::string Padded(const std::string& text, const std::string& source) {
  std::string line = text;
  if (line.size() < 32) line.append(32 - line.size(), ' ');
  return line + " ;" + source + "\n";
}

// One number serves both as the line of test.bas and as the running line count, which agree as
// long as no other file is loaded. An empty word adds no quotes, so a message that ends in an
// empty pair of quotes has to be written out by hand.
std::string Err(int line, int number, const std::string& message, const std::string& word = "") {
  std::string s = "test.bas(" + std::to_string(line) + ") Line " + std::to_string(line) + ", Error " +
                  std::to_string(number) + ", Pass 1: " + message;
  if (!word.empty()) s += " \"" + word + "\"";
  return s + "\n";
}

// Test names may hold letters, digits and underscores alone, which rules out the PIN statements
// themselves; the index gives a valid and unique name.
template <typename T>
std::string CaseNumber(const ::testing::TestParamInfo<T>& info) {
  return "case" + std::to_string(info.index);
}

// ---------------------------------------------------------------------------------------------
// Names and definition lines

TEST_F(PinTest, PinOfAPortDefinesABitAndWritesItsEquLine) {
  SetUpDevice(2);
  h.Line("led PIN RB.3 OUTPUT");
  EXPECT_EQ(h.Src(), Padded("led              EQU  RB.3", "led PIN RB.3 OUTPUT") + "\n");
  EXPECT_EQ(h.Err(), "");
  // Looking up LED finds led, so the case of a name does not matter, although the EQU line keeps
  // it as written.
  const Operand* led = FindSymbol(h.st, "LED");
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->kind, kBitVar);
  EXPECT_EQ(led->OperandAddress(), 6);
  EXPECT_EQ(led->BitNumber(), 3);
  // The port name is stored with the bit, without the bit number.
  EXPECT_EQ(led->PartText1(), "RB");
  // OUTPUT clears the pin's bit in byte 0: 255 less 8 for bit 3 is 247.
  EXPECT_EQ(ChangedConfig(), (std::vector<std::string>{"B:0=247"}));
}

TEST_F(PinTest, BytePortDefinesAByteVariable) {
  SetUpDevice(2);
  h.Line("keys PIN PORTC INPUT PULLUP");
  EXPECT_EQ(h.Src(), Padded("keys             EQU  PORTC", "keys PIN PORTC INPUT PULLUP") + "\n");
  const Operand* keys = FindSymbol(h.st, "keys");
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->kind, kByteVar);
  EXPECT_EQ(keys->OperandAddress(), 7);
  // INPUT leaves byte 0 at $FF, and PULLUP on a whole port clears the full byte instead of a
  // single bit.
  EXPECT_EQ(ChangedConfig(), (std::vector<std::string>{"C:1=0"}));
}

TEST_F(PinTest, WordPortDefinesTheWordAndItsTwoHalves) {
  SetUpDevice(2);
  h.Line("bus PIN RBC OUTPUT");
  // The source text follows the first of the three lines; the other two are padded to the same
  // width but carry no comment.
  EXPECT_EQ(h.Src(), Padded("bus              EQU  RBC", "bus PIN RBC OUTPUT") +
                         PadRight("bus_LSB          EQU  RBC_LSB", 32) + "\n" +
                         PadRight("bus_MSB          EQU  RBC_MSB", 32) + "\n\n");
  EXPECT_EQ(h.Err(), "");
  ASSERT_NE(FindSymbol(h.st, "bus"), nullptr);
  EXPECT_EQ(FindSymbol(h.st, "bus")->kind, kWordVar);
  EXPECT_EQ(FindSymbol(h.st, "bus_LSB")->OperandAddress(), 6);
  EXPECT_EQ(FindSymbol(h.st, "bus_MSB")->OperandAddress(), 7);
  // The configuration is recorded per byte port, so one OUTPUT on the word clears byte 0 of both B
  // and C.
  EXPECT_EQ(ChangedConfig(), (std::vector<std::string>{"B:0=0", "C:0=0"}));
}

TEST_F(PinTest, HighBitOfAWordPortIsAPinOfTheUpperPort) {
  SetUpDevice(4);
  h.Line("d2 PIN RDE.10 OUTPUT");
  // Bits 8 to 15 belong to the upper half: bit 10 becomes bit 2 of RDE_MSB, at 8 + 1 = 9, which is
  // port E, and its byte 0 becomes 255 - 4 = 251. The subtraction is left in the written line for
  // the assembler.
  EXPECT_EQ(h.Src(), Padded("d2               EQU  RDE_MSB.(10-8)", "d2 PIN RDE.10 OUTPUT") + "\n");
  EXPECT_EQ(FindSymbol(h.st, "d2")->OperandAddress(), 9);
  EXPECT_EQ(FindSymbol(h.st, "d2")->BitNumber(), 2);
  EXPECT_EQ(ChangedConfig(), (std::vector<std::string>{"E:0=251"}));
}

TEST_F(PinTest, PinWithoutConfigurationOnlyDefinesTheName) {
  SetUpDevice(0);
  h.Line("btn PIN RA.0");
  EXPECT_EQ(h.Src(), Padded("btn              EQU  RA.0", "btn PIN RA.0") + "\n");
  EXPECT_TRUE(ChangedConfig().empty());
}

TEST_F(PinTest, AnotherPinCanBeNamedThroughAnEarlierPin) {
  SetUpDevice(2);
  h.Lines({"led PIN RB.3", "led2 PIN led OUTPUT"});
  EXPECT_NE(h.Src().find(Padded("led2             EQU  led", "led2 PIN led OUTPUT")), std::string::npos) << h.Src();
  // The new name takes over the port of the first pin, not the word led, so its OUTPUT still
  // reaches port B.
  EXPECT_EQ(FindSymbol(h.st, "led2")->PartText1(), "RB");
  EXPECT_EQ(ChangedConfig(), (std::vector<std::string>{"B:0=247"}));
}

// ---------------------------------------------------------------------------------------------
// Configuration keywords

struct ConfigCase {
  std::uint8_t device;
  std::vector<std::string> lines;
  std::vector<std::string> changed;  // port:byte=value for every byte that is no longer $FF
};

void PrintTo(const ConfigCase& c, std::ostream* os) {
  for (const std::string& line : c.lines) *os << line << "; ";
}

// The parameter comes in through WithParamInterface because PinTest already derives from Test;
// TestWithParam would bring in a second copy of that base.
class PinConfigTest : public PinTest, public ::testing::WithParamInterface<ConfigCase> {};

TEST_P(PinConfigTest, RecordsThePortConfiguration) {
  const ConfigCase& c = GetParam();
  SetUpDevice(c.device);
  h.Lines(c.lines);
  EXPECT_EQ(h.Err(), "");
  EXPECT_EQ(ChangedConfig(), c.changed);
}

INSTANTIATE_TEST_SUITE_P(
    Keywords, PinConfigTest,
    ::testing::Values(
        ConfigCase{2, {"a PIN RB.3 INPUT"}, {}},
        ConfigCase{2, {"a PIN RB.3 OUTPUT", "b PIN RB.3 INPUT"}, {}},
        ConfigCase{2, {"a PIN RC.0 OUTPUT", "b PIN RC.7 OUTPUT"}, {"C:0=126"}},
        ConfigCase{2, {"a PIN RB PULLUP"}, {"B:1=0"}},
        ConfigCase{2, {"a PIN RB PULLUP", "b PIN PORTB NOPULLUP"}, {}},
        ConfigCase{2, {"a PIN RA.1 PULLUP CMOS"}, {"A:1=253", "A:2=253"}},
        ConfigCase{2, {"a PIN RA CMOS", "b PIN RA.2 TTL"}, {"A:2=4"}},
        ConfigCase{2, {"a PIN RB.0 SCHMITT"}, {"B:3=254"}},
        ConfigCase{2, {"a PIN RC SCHMITT", "b PIN RC.5 NOSCHMITT"}, {"C:3=32"}},
        ConfigCase{2, {"a PIN RB.4 INTR_FALL"}, {"B:4=239"}},
        ConfigCase{2, {"a PIN RB.4 INTR_RISE"}, {"B:4=239", "B:5=239"}},
        ConfigCase{2, {"a PIN RB INTR_RISE"}, {"B:4=0", "B:5=0"}},
        ConfigCase{2, {"a PIN RB INTR_RISE", "b PIN RB.1 INTR_FALL"}, {"B:4=0", "B:5=0"}},
        ConfigCase{2, {"a PIN rbc output pullup ttl"}, {"B:0=0", "B:1=0", "C:0=0", "C:1=0"}},
        ConfigCase{2, {"a pin RB.6 Output Intr_Rise Schmitt"}, {"B:0=191", "B:3=191", "B:4=191", "B:5=191"}},
        ConfigCase{4, {"a PIN RD OUTPUT", "b PIN RE.7 PULLUP", "c PIN RCD.9 SCHMITT"},
                   {"D:0=0", "D:3=253", "E:1=127"}},
        ConfigCase{4, {"a PIN RDE INPUT CMOS"}, {"D:2=0", "E:2=0"}}),
    CaseNumber<ConfigCase>);

struct ErrorCase {
  std::uint8_t device;
  std::string line;
  std::string err;                   // the whole error file
  std::vector<std::string> changed;  // the configuration afterwards
  bool defined;                      // the name "a" exists afterwards
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.line; }

class PinErrorTest : public PinTest, public ::testing::WithParamInterface<ErrorCase> {};

// The error text is compared as a whole, so an extra or repeated report fails too. The
// configuration is checked beside it because keywords that are valid still take effect next to a
// bad one.
TEST_P(PinErrorTest, ReportsAndConfiguresWhatIsValid) {
  const ErrorCase& c = GetParam();
  SetUpDevice(c.device);
  h.Line(c.line);
  EXPECT_EQ(h.Err(), c.err);
  EXPECT_EQ(ChangedConfig(), c.changed);
  EXPECT_EQ(FindSymbol(h.st, "a") != nullptr, c.defined);
  // Nothing is defined without its line, and no line is written for what was not defined.
  EXPECT_EQ(h.Src().find("EQU") != std::string::npos, c.defined) << h.Src();
  // A faulty PIN line must still be recognised as a PIN statement and not fall through to the
  // report for unknown commands.
  EXPECT_EQ(h.Src().find("UNKNOWN COMMAND"), std::string::npos);
}

const std::string kBadParameter = "INVALID PARAMETER";

// RD.1 on a three-port chip and RC.1 on a two-port chip fail because SetUpDevice declares no such
// port, and the message names the port without its bit. RTCC takes exactly one word after it: a
// missing or an extra word is error 10, an unknown edge is error 9.
INSTANTIATE_TEST_SUITE_P(
    Errors, PinErrorTest,
    ::testing::Values(
        // The pin's port has no wake-up: one report per keyword.
        ErrorCase{2, "a PIN RC.1 INTR_RISE", Err(1, 8, kBadParameter, "INTR_RISE"), {}, true},
        ErrorCase{2, "a PIN RC.1 INTR_FALL OUTPUT", Err(1, 8, kBadParameter, "INTR_FALL"), {"C:0=253"}, true},
        ErrorCase{4, "a PIN RE INTR_RISE", Err(1, 8, kBadParameter, "INTR_RISE"), {}, true},
        // A word port cannot take the wake-up registers, once for each of them.
        ErrorCase{2, "a PIN RBC INTR_FALL", Err(1, 8, kBadParameter, "INTR_FALL"), {}, true},
        ErrorCase{2, "a PIN RBC INTR_RISE",
                  Err(1, 8, kBadParameter, "INTR_RISE") + Err(1, 8, kBadParameter, "INTR_RISE"), {}, true},
        ErrorCase{2, "a PIN RA.2 SCHMITT", Err(1, 8, kBadParameter, "SCHMITT"), {}, true},
        ErrorCase{2, "a PIN RA NOSCHMITT PULLUP", Err(1, 8, kBadParameter, "NOSCHMITT"), {"A:1=0"}, true},
        // An unknown keyword does not stop the ones after it.
        ErrorCase{2, "a PIN RB.1 FAST OUTPUT , PULLUP",
                  Err(1, 8, kBadParameter, "FAST") + Err(1, 8, kBadParameter, ","), {"B:0=253", "B:1=253"}, true},
        // Word 3 must be on a port.
        ErrorCase{2, "a PIN ram OUTPUT", Err(1, 8, kBadParameter, "ram"), {}, false},
        ErrorCase{2, "a PIN flag OUTPUT", Err(1, 8, kBadParameter, "flag"), {}, false},
        ErrorCase{2, "a PIN nothing OUTPUT", Err(1, 8, kBadParameter, "nothing"), {}, false},
        ErrorCase{2, "a PIN 6 OUTPUT", Err(1, 8, kBadParameter, "6"), {}, false},
        ErrorCase{2, "a PIN RD.1 OUTPUT", Err(1, 8, kBadParameter, "RD"), {}, false},
        ErrorCase{0, "a PIN RC.1 OUTPUT", Err(1, 8, kBadParameter, "RC"), {}, false},
        // A bit number beyond 7 is not folded: the line then stops, rather than name and set up
        // the whole port.
        ErrorCase{0, "a PIN RB.9 OUTPUT", Err(1, 18, "EXPECTED A VALUE BETWEEN 0 AND 7", "9"), {}, false},
        ErrorCase{2, "a PIN", Err(1, 10, "INVALID NUMBER OF PARAMETERS"), {}, false},
        ErrorCase{2, "a PIN RTCC", Err(1, 10, "INVALID NUMBER OF PARAMETERS"), {}, false},
        ErrorCase{2, "a PIN RTCC RISE OUTPUT", Err(1, 10, "INVALID NUMBER OF PARAMETERS"), {}, false},
        ErrorCase{2, "a PIN rtcc up", Err(1, 9, "SYNTAX ERROR", "up"), {}, false},
        ErrorCase{2, "a PIN RTCC RIS", Err(1, 9, "SYNTAX ERROR", "RIS"), {}, false}),
    CaseNumber<ErrorCase>);

TEST_F(PinTest, RtccEdgeIsAcceptedAndDefinesNothing) {
  SetUpDevice(2);
  h.Lines({"a PIN RTCC RISE", "b PIN rtcc falling", "c PIN RTCC Fall"});
  EXPECT_EQ(h.Err(), "");
  // Nothing but the blank line of each statement is written. The word falling is accepted here,
  // while RIS in the table above is not.
  EXPECT_EQ(h.Src(), "\n\n\n");
  EXPECT_EQ(FindSymbol(h.st, "a"), nullptr);
  EXPECT_TRUE(ChangedConfig().empty());
}

TEST_F(PinTest, DuplicateNameWritesNothingAndIgnoresTheConfiguration) {
  SetUpDevice(2);
  h.Lines({"led PIN RB.3", "LED PIN RB.4 OUTPUT"});
  EXPECT_EQ(h.Err(), "test.bas(2) Line 2, Error 2, Pass 1: DUPLICATE VARIABLE NAME \"LED\"\n");
  // The refused line is written as an error line in place of its EQU, and the earlier pin keeps
  // bit 3. Had the OUTPUT been applied in spite of the error, byte 0 of port B would show up as
  // changed.
  EXPECT_EQ(h.Src(), Padded("led              EQU  RB.3", "led PIN RB.3") + "\n" +
                         " ERROR  2  DUPLICATE VARIABLE NAME \"LED\" ; LED PIN RB.4 OUTPUT\n\n");
  EXPECT_EQ(FindSymbol(h.st, "led")->BitNumber(), 3);
  EXPECT_TRUE(ChangedConfig().empty());
}

TEST_F(PinTest, ReservedNameIsReportedForEachListLineAndThenAsSyntaxError) {
  SetUpDevice(2);
  // A list line must equal the name as a whole, whatever its case. So clr and CLR match Clr and
  // give two reports, while CLRB and the line with a leading blank do not.
  testing::WriteFile(dir.path() / "INVALID.TXT", "ADD\nclr\nLED\nCLR\nCLRB\n CLR\n");
  h.Line("Clr PIN RB.3 OUTPUT");
  EXPECT_EQ(h.Err(), Err(1, 1, "INVALID VARIABLE NAME", "Clr") + Err(1, 1, "INVALID VARIABLE NAME", "Clr") +
                         Err(1, 9, "SYNTAX ERROR"));
  EXPECT_EQ(FindSymbol(h.st, "Clr"), nullptr);
  EXPECT_TRUE(ChangedConfig().empty());
  EXPECT_EQ(h.Src().find("EQU"), std::string::npos);
}

TEST_F(PinTest, MissingReservedWordFileReservesNothing) {
  SetUpDevice(2);
  // BANK is in the list that SetUpDevice wrote, so it is accepted here just because the folder in
  // use has no list.
  h.st.ProgramFolder = (dir.path() / "nowhere").string();
  h.Line("BANK PIN RB.3 OUTPUT");
  EXPECT_EQ(h.Err(), "");
  EXPECT_NE(FindSymbol(h.st, "BANK"), nullptr);
}

TEST_F(PinTest, InsideABodyOnlyTheThreeWordAliasIsAllowed) {
  SetUpDevice(2);
  // The flag is set directly, which gives the statement the state of an open body without any SUB
  // lines in the output.
  h.st.Body.InSub = true;
  h.Lines({"a PIN RB.3 OUTPUT", "b PIN RB.3 OUTPUT PULLUP", "c PIN"});
  // The first surplus word is the one reported, and the ones after it are not looked at. The third
  // message quotes an empty word, which the helper would leave out, so it is spelled out.
  EXPECT_EQ(h.Err(), Err(1, 8, kBadParameter, "OUTPUT") + Err(2, 8, kBadParameter, "OUTPUT") +
                         "test.bas(3) Line 3, Error 8, Pass 1: INVALID PARAMETER \"\"\n");
  EXPECT_TRUE(ChangedConfig().empty());
  EXPECT_EQ(FindSymbol(h.st, "a"), nullptr);
}

TEST_F(PinTest, InsideABodyThreeWordsMakeALocalAliasAsVarDoes) {
  SetUpDevice(2);
  h.st.Body.InSub = true;
  h.Line("sense PIN RB.5");
  EXPECT_EQ(h.Err(), "");
  // A local alias is written with = and not EQU, and it is marked as local.
  EXPECT_EQ(h.Src(), Padded("sense         =  RB.5", "sense PIN RB.5") + "\n");
  const Operand* sense = FindSymbol(h.st, "sense");
  ASSERT_NE(sense, nullptr);
  EXPECT_EQ(sense->kind, kBitVar);
  EXPECT_EQ(sense->OperandAddress(), 6);
  EXPECT_EQ(sense->BitNumber(), 5);
  EXPECT_EQ(sense->OperandIsLocal(), 1);
  EXPECT_TRUE(ChangedConfig().empty());
}

}  // namespace
}  // namespace vortel
