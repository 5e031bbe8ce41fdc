// The device section and the VAR, CON and WCON definitions assemble, and every variable lives
// where the memory map says: code written by name reaches the register the map lists.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

// The compiled program as the assembler gets it. Without PROGRAM the compiler ends with error
// 31, whose line is the only one dropped here; the hand-written code comes in as assembler
// lines, with its own reset entry.
std::string AssemblerText(const std::string& basic) {
  CompileResult c = compile_basic(basic);
  EXPECT_TRUE(c.src_written) << c.console;
  std::istringstream in(c.src);
  std::string out;
  int dropped = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" ERROR 31 ", 0) == 0) {
      ++dropped;
      continue;
    }
    out += line + "\n";
  }
  EXPECT_EQ(dropped, 1) << c.err;
  EXPECT_EQ(c.err.find(", Error "), c.err.find(", Error 31")) << "only error 31 expected:\n" << c.err;
  EXPECT_EQ(c.err.find(", Error "), c.err.rfind(", Error ")) << "only error 31 expected:\n" << c.err;
  return out;
}

// Name -> address of the byte entries ("name[B]") and array starts ("name(0)") of the map.
std::map<std::string, int> MapAddresses(const std::string& src) {
  std::map<std::string, int> out;
  std::istringstream in(src.substr(src.find("; VORTEL VARIABLE MEMORY MAP")));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("; $", 0) != 0) continue;
    int address = std::stoi(line.substr(3, 2), nullptr, 16);
    std::istringstream entries(line.substr(line.find(" = ") + 3));
    for (std::string e; std::getline(entries, e, ',');) {
      e.erase(0, e.find_first_not_of(' '));
      for (const char* tag : {"[B]", "(0)"}) {
        std::size_t p = e.find(tag);
        if (p != std::string::npos && p + 3 == e.size()) out[e.substr(0, p)] = address;
      }
    }
  }
  return out;
}

constexpr const char* kDeclarations = R"(DEVICE {CHIP}
FREQ 4_000_000
count VAR BYTE
total VAR WORD
flag VAR BIT
buf VAR BYTE(4)
pair VAR BYTE(2)
big VAR BYTE(20)
alias VAR count
limit CON 10
wlim WCON 1000
neg CON -3
bink CON %1010_0000
expr CON limit * 2 + 1
half CON #0.5
ASM
  RESET start
ENDASM
start:
\  MOV FSR,#__DEFAULT
)";

std::string Program(const std::string& chip, const std::string& code) {
  std::string text = kDeclarations;
  text.replace(text.find("{CHIP}"), 6, chip);
  return text + code + "' the end\n";
}

// Writes every variable by its name, starting in the default bank as the program's start-up
// code leaves it. The small chips reach a banked byte after BANK; the big ones through FSR's
// bank bits, which BANK sets too.
constexpr const char* kCode = R"(\  MOV count,#limit
\  MOV total_LSB,#wlim & $FF
\  MOV total_MSB,#wlim >> 8
\  SETB flag
\  BANK buf
\  MOV buf,#$11
\  MOV buf+3,#$14
\  BANK pair
\  BANK big
\  MOV big,#$31
\  BANK buf
\  MOV buf+1,#expr
\  MOV buf+2,#half >> 24
\  MOV W,#neg
\  MOV pair_LSB,W
\  MOV W,#bink
\  MOV pair_MSB,W
\  JMP $
)";

class Declarations : public ::testing::TestWithParam<const char*> {};

TEST_P(Declarations, AssembleAndPlaceEveryVariableWhereTheMapSays) {
  const std::string src = AssemblerText(Program(GetParam(), kCode));
  Settings settings;
  settings.ram_fill = 0;
  Bench b = Bench::from_source(src, settings);
  b.run_to_end(1000);

  const std::map<std::string, int> map = MapAddresses(src);
  auto at = [&](const std::string& name) {
    auto it = map.find(name);
    EXPECT_NE(it, map.end()) << name << " is not in the memory map";
    return it == map.end() ? -1 : it->second;
  };
  EXPECT_EQ(b.core().reg(at("count")), 10);
  EXPECT_EQ(b.byte("alias"), 10);
  EXPECT_EQ(at("alias"), at("count"));
  EXPECT_EQ(b.word("total"), 1000);
  EXPECT_EQ(b.core().reg(at("total_LSB")), 1000 & 0xFF);
  EXPECT_EQ(b.core().reg(at("total_MSB")), 1000 >> 8);
  EXPECT_EQ(at("total_MSB"), at("total_LSB") + 1);
  EXPECT_TRUE(b.bit("flag"));
  EXPECT_EQ(b.core().reg(at("buf")), 0x11);
  EXPECT_EQ(b.core().reg(at("buf") + 3), 0x14);
  EXPECT_EQ(b.core().reg(at("big")), 0x31);
  // The constants carry their values into the code.
  EXPECT_EQ(b.core().reg(at("buf") + 1), 21);
  EXPECT_EQ(b.core().reg(at("buf") + 2), 0x3F);  // the top byte of the single 0.5
  EXPECT_EQ(b.byte("pair_LSB"), 0xFD);
  EXPECT_EQ(b.byte("pair_MSB"), 0xA0);
  EXPECT_EQ(b.program().freq, 4000000);
}

INSTANTIATE_TEST_SUITE_P(SmallAndBig, Declarations, ::testing::Values("SX28", "SX52"));

// The work registers and the system definitions of the device section name the registers the
// chip has: the code writes them by name and finds the values at the addresses of the map.
TEST_P(Declarations, WorkRegistersAndDirectionShadowsAreWhereTheMapSays) {
  const std::string code = R"(\  MOV __PARAM1,#1
\  MOV __PARAM5,#5
\  MOV __WPARAM23_MSB,#$33
\  MOV FSR,#__RAM+$1F
\  MOV IND,#$77
\  JMP $
)";
  const std::string src = AssemblerText(Program(GetParam(), code));
  Settings settings;
  settings.ram_fill = 0;
  Bench b = Bench::from_source(src, settings);
  b.run_to_end(1000);
  const std::map<std::string, int> map = MapAddresses(src);
  EXPECT_EQ(b.core().reg(map.at("__PARAM1")), 1);
  EXPECT_EQ(b.core().reg(map.at("__PARAMCNT")), 5);
  EXPECT_EQ(b.core().reg(map.at("__PARAM3")), 0x33);
  EXPECT_EQ(b.byte("__REMAINDER"), 1);
  EXPECT_EQ(b.core().reg(0x1F), 0x77);
}

// A two-byte array placed at the end of a bank window: on the small chips its second byte is
// the start of the next window's upper half, on the big chips simply the next address.
TEST(Declarations, APairAtTheEndOfAWindowContinuesWhereTheChipContinues) {
  struct Case {
    const char* chip;
    int msb;
  };
  for (const Case& c : {Case{"SX28", 0x50}, Case{"SX52", 0x40}}) {
    std::string basic = std::string("DEVICE ") + c.chip + R"(
pr VAR BYTE(2) @ $3F
ASM
  RESET start
ENDASM
start:
\  MOV FSR,#pr_MSB
\  MOV IND,#$5A
\  JMP $
' the end
)";
    const std::string src = AssemblerText(basic);
    Settings settings;
    settings.ram_fill = 0;
    Bench b = Bench::from_source(src, settings);
    b.run_to_end(1000);
    EXPECT_EQ(b.core().reg(c.msb), 0x5A) << c.chip;
    // The memory map lists the second element at that same address.
    EXPECT_NE(src.find("; $" + std::string(c.msb == 0x50 ? "50" : "40") + " = __RAM(" + std::to_string(c.msb) +
                       "),  pr(1),  pr_MSB(0)"),
              std::string::npos)
        << c.chip;
  }
}

}  // namespace
}  // namespace sxbench
