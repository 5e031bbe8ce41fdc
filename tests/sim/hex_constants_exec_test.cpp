// Constants written "0x1F" reach the assembler as "$1F", in definitions and in copies, and the
// chip gets their values; the other number forms keep the text they were written in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

struct ChipCase {
  const char* name;
  const char* header;
};

const ChipCase kChips[] = {
    {"SX28", "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n"},
    {"SX52", "DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n"},
};

constexpr const char* kProgram = R"(k0 CON 0x0
k1 CON 0x01
k127 CON 0x7F
k128 CON 0X80
k255 CON 0xff
kSum CON 0x10 + 1
w256 WCON 0x100
w32767 WCON 0x7FFF
w32768 WCON 0x8000
w65535 WCON 0xFFFF
d10 CON 10
b5 CON %101
buf VAR BYTE (0x04)
r0 VAR BYTE
r1 VAR BYTE
r2 VAR BYTE
r3 VAR BYTE
r4 VAR BYTE
r5 VAR BYTE
r6 VAR BYTE
r7 VAR BYTE
r8 VAR BYTE
PROGRAM Start
Start:
  r0 = 0x0
  r1 = 0x01
  r2 = 0x7f
  r3 = 0X80
  r4 = 0xFF
  r5 = k128
  r6 = kSum
  r7 = 0x1_F
  r8 = k255
  END
)";

TEST(SxHexConstants, DefinitionsAndByteCopiesCarryTheirValues) {
  for (const ChipCase& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(std::string(chip.header) + kProgram);
    // No "0x" left in any line's code; the source comments keep the lines as written.
    std::istringstream lines(b.source());
    for (std::string line; std::getline(lines, line);) {
      std::string code = line.substr(0, line.find(';'));
      EXPECT_EQ(code.find("0x"), std::string::npos) << line;
      EXPECT_EQ(code.find("0X"), std::string::npos) << line;
    }
    const std::pair<const char*, int> defined[] = {
        {"k0", 0},       {"k1", 1},         {"k127", 127},     {"k128", 128},     {"k255", 255},
        {"kSum", 17},    {"w256", 256},     {"w32767", 32767}, {"w32768", 32768}, {"w65535", 65535},
        {"d10", 10},     {"b5", 5},
    };
    for (const auto& [name, value] : defined) {
      const Symbol* s = b.program().find(name);
      ASSERT_NE(s, nullptr) << name;
      EXPECT_EQ(s->value, value) << name;
    }
    b.run_until("Start");
    // Start-up clears RAM; a value left behind would show as a stale byte.
    for (const char* r : {"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8"}) b.set_byte(r, 0xA5);
    b.run_to_end();
    const std::pair<const char*, int> copied[] = {
        {"r0", 0}, {"r1", 1}, {"r2", 127}, {"r3", 128}, {"r4", 255}, {"r5", 128}, {"r6", 17}, {"r7", 31}, {"r8", 255},
    };
    for (const auto& [name, value] : copied) EXPECT_EQ(b.byte(name), value) << name;
  }
}

TEST(SxHexConstants, OnlyTheHexFormIsRewritten) {
  CompileResult c = compile_basic(std::string(kChips[0].header) + kProgram);
  ASSERT_EQ(c.exit_code, 0) << c.err;
  for (const char* line : {"k0               EQU  $00", "k128             EQU  $80", "kSum             EQU  $10+1",
                           "w65535           EQU  $FFFF", "d10              EQU  10", "b5               EQU  %101"}) {
    EXPECT_NE(c.src.find(line), std::string::npos) << line;
  }
  // The source comment keeps the line as written.
  EXPECT_NE(c.src.find(";k128 CON 0X80"), std::string::npos);
}

}  // namespace
}  // namespace sxbench
