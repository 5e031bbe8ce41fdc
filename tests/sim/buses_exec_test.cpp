// SHIFTOUT and SHIFTIN run on the chip against a scripted shift register: every bit count from 1
// to 16 in every mode, the bit order, data set before each clock pulse, and the clock half
// period with and without a speed divisor, on an SX28 and an SX52 at 4 MHz and 50 MHz.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench.hpp"
#include "dev_buses.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

using Setting = std::tuple<Chip, std::int64_t>;

std::string SettingName(const ::testing::TestParamInfo<Setting>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param) / 1000000) + "MHz";
}

// The clock (RA.1) idles low; `code` runs between the labels Go and Done.
std::string ShiftProgram(const Setting& s, const std::string& decl, const std::string& code) {
  return std::string("DEVICE ") + std::get<0>(s).name + ", OSCHS3\nFREQ " + std::to_string(std::get<1>(s)) +
         "\nx VAR BYTE\nwv VAR WORD\narr VAR BYTE(4)\n" + decl + "PROGRAM Start\nStart:\n  LOW RA.1\nGo:\n" + code +
         "Done:\n  END\n";
}

// The bits of v, n of them, most significant first or least significant first.
std::vector<bool> Bits(std::uint32_t v, int n, bool msbFirst) {
  std::vector<bool> out;
  for (int i = 0; i < n; ++i) out.push_back(((v >> (msbFirst ? n - 1 - i : i)) & 1) != 0);
  return out;
}

// The clock's half period in delay passes at the clock, divided by the speed.
std::int64_t HalfPeriod(std::int64_t freq, int speed) {
  return static_cast<std::int64_t>(std::nearbyint(static_cast<double>(freq) / 1000000.0)) / speed;
}

class SxShift : public ::testing::TestWithParam<Setting> {};

TEST_P(SxShift, ShiftoutSendsEveryCountInBothOrders) {
  const Setting s = GetParam();
  const std::uint16_t pattern = 0xB5A3;
  struct Send {
    std::string code;
    std::vector<bool> bits;
  };
  std::vector<Send> sends = {
      {"  SHIFTOUT RA.0, RA.1, MSBFIRST, $C5\n", Bits(0xC5, 8, true)},
      {"  SHIFTOUT RA.0, RA.1, LSBFIRST, $C5\n", Bits(0xC5, 8, false)},
      {"  SHIFTOUT RA.0, RA.1, MSBFIRST, x\n", Bits(0x3A, 8, true)},
      {"  SHIFTOUT RA.0, RA.1, LSBFIRST, x\n", Bits(0x3A, 8, false)},
      {"  SHIFTOUT RA.0, RA.1, MSBFIRST, arr(1)\n", Bits(0x96, 8, true)},
      {"  SHIFTOUT RA.0, RA.1, LSBFIRST, arr(1)\n", Bits(0x96, 8, false)},
  };
  for (int n = 1; n <= 16; ++n) {
    for (bool msb : {true, false}) {
      sends.push_back({std::string("  SHIFTOUT RA.0, RA.1, ") + (msb ? "MSBFIRST" : "LSBFIRST") + ", wv \\ " +
                           std::to_string(n) + "\n",
                       Bits(pattern & ((1u << n) - 1), n, msb)});
    }
  }
  sends.push_back({"  SHIFTOUT RA.0, RA.1, MSBFIRST, $0ABC \\ 12\n", Bits(0xABC, 12, true)});
  sends.push_back({"  SHIFTOUT RA.0, RA.1, LSBFIRST, $1234 \\ 16\n", Bits(0x1234, 16, false)});
  // A constant with a sign or a complement sends the value it stands for.
  sends.push_back({"  SHIFTOUT RA.0, RA.1, MSBFIRST, -2 \\ 16\n", Bits(0xFFFE, 16, true)});
  sends.push_back({"  SHIFTOUT RA.0, RA.1, LSBFIRST, ~$0F\n", Bits(0xF0, 8, false)});
  // A constant only the assembler knows, beyond 16 bits (131077): its low 16 bits are sent.
  sends.push_back({"  SHIFTOUT RA.0, RA.1, MSBFIRST, kbig \\ 16\n", Bits(0x0005, 16, true)});
  sends.push_back({"  SHIFTOUT RA.0, RA.1, LSBFIRST, kbig \\ 16\n", Bits(0x0005, 16, false)});
  sends.push_back({"  SHIFTOUT RA.0, RA.1, MSBFIRST, 131077 \\ 16\n", Bits(0x0005, 16, true)});
  sends.push_back({"  SHIFTOUT RA.0, RA.1, MSBFIRST, -131077 \\ 16\n", Bits(0xFFFB, 16, true)});
  std::string code;
  std::vector<bool> expected;
  for (const Send& e : sends) {
    code += e.code;
    expected.insert(expected.end(), e.bits.begin(), e.bits.end());
  }
  Bench b = Bench::from_basic(ShiftProgram(s, "kw WCON 65535\nkbig CON kw * 2 + 7\n", code));
  auto dev = std::make_shared<ShiftPartner>(Pin::parse("RA.0"), Pin::parse("RA.1"), false, std::vector<bool>{}, true);
  b.attach(dev, {"RA.0"});
  b.run_until("Go");
  b.set_byte("x", 0x3A);
  b.set_word("wv", pattern);
  b.core().set_reg(static_cast<int>(b.program().symbols.at("ARR").value) + 1, 0x96);
  b.run_until("Done", 20'000'000);
  EXPECT_EQ(dev->leading, expected);
  EXPECT_EQ(dev->trailing, expected) << "the data stays while the clock is high";
  EXPECT_EQ(b.drive("RA.1"), Drive::Low) << "the clock ends where it idled";
}

TEST_P(SxShift, ClockHalfPeriodAndSpeed) {
  const Setting s = GetParam();
  for (int speed : {1, 2, 3}) {
    SCOPED_TRACE(speed);
    const std::string suffix = speed == 1 ? "" : ", " + std::to_string(speed);
    Bench b = Bench::from_basic(ShiftProgram(s, "", "  SHIFTOUT RA.0, RA.1, MSBFIRST, $C5" + suffix +
                                                        "\n  SHIFTIN RA.0, RA.1, MSBPRE, x" + suffix + "\n"));
    b.run_until("Go");
    const std::uint64_t start = b.cycles();
    b.run_until("Done");
    std::vector<Pulse> high;
    for (const Pulse& p : b.log().pulses(b.pin("RA.1"), Drive::High)) {
      if (p.start >= start) high.push_back(p);
    }
    ASSERT_EQ(high.size(), 16u);
    // One half period: the XOR's own cycle, the delay's 5 (d + 1) and the next toggle's MOV W.
    const std::uint64_t d = static_cast<std::uint64_t>(HalfPeriod(std::get<1>(s), speed));
    for (const Pulse& p : high) EXPECT_EQ(p.cycles, 5 * d + 7);
  }
}

struct InCase {
  int mode;
  const char* name;
};
const InCase kModes[] = {{0, "MSBPRE"}, {1, "LSBPRE"}, {2, "MSBPOST"}, {3, "LSBPOST"}};

TEST_P(SxShift, ShiftinReceivesEveryCountInEveryMode) {
  const Setting s = GetParam();
  for (const InCase& m : kModes) {
    SCOPED_TRACE(m.name);
    const bool msb = m.mode == 0 || m.mode == 2;
    const bool pre = m.mode <= 1;
    // A byte $C5, twelve bits $ABC, then every count from 1 to 16 of one stream.
    std::string code;
    std::vector<bool> stream = Bits(0xC5, 8, msb);
    const std::vector<bool> twelve = Bits(0xABC, 12, msb);
    stream.insert(stream.end(), twelve.begin(), twelve.end());
    code += std::string("  SHIFTIN RA.0, RA.1, ") + m.name + ", x\n";
    code += std::string("  SHIFTIN RA.0, RA.1, ") + m.name + ", wv \\ 12\nL0:\n";
    std::vector<std::uint16_t> expected;
    std::uint32_t seed = 0x9E37u;
    for (int n = 1; n <= 16; ++n) {
      seed = seed * 1103515245u + 12345u;
      const std::uint16_t v = static_cast<std::uint16_t>((seed >> 8) & ((1u << n) - 1));
      expected.push_back(v);
      const std::vector<bool> bits = Bits(v, n, msb);
      stream.insert(stream.end(), bits.begin(), bits.end());
      code += std::string("  SHIFTIN RA.0, RA.1, ") + m.name + ", wv \\ " + std::to_string(n) + "\nL" +
              std::to_string(n) + ":\n";
    }
    Bench b = Bench::from_basic(ShiftProgram(s, "", code));
    auto dev = std::make_shared<ShiftPartner>(Pin::parse("RA.0"), Pin::parse("RA.1"), false, stream, pre);
    b.attach(dev, {"RA.0"});
    b.run_until("Go");
    b.set_byte("x", 0x11);
    b.set_word("wv", 0xFFFF);
    b.run_until("L0");
    EXPECT_EQ(b.byte("x"), 0xC5);
    EXPECT_EQ(b.word("wv"), 0x0ABC);
    b.set_word("wv", 0xFFFF);
    b.run_until("L1");
    for (int n = 1; n <= 16; ++n) {
      if (n > 1) {
        b.set_word("wv", 0xFFFF);
        b.run_until("L" + std::to_string(n));
      }
      EXPECT_EQ(b.word("wv"), expected[n - 1]) << n << " bits";
    }
    b.run_until("Done");
    EXPECT_EQ(b.drive("RA.0"), Drive::Released) << "the data pin is an input";
    EXPECT_EQ(dev->leading.size(), stream.size());
  }
}

// Elements as destinations and sources: a one-byte element takes the low byte, the bits land in
// the byte the index names and nowhere else.
TEST_P(SxShift, ElementsWithRunTimeIndex) {
  const Setting s = GetParam();
  Bench b = Bench::from_basic(ShiftProgram(s, "", "  SHIFTIN RA.0, RA.1, MSBPRE, arr(x)\n  SHIFTOUT RA.0, RA.1, LSBFIRST, arr(x)\n"));
  auto dev = std::make_shared<ShiftPartner>(Pin::parse("RA.0"), Pin::parse("RA.1"), false, Bits(0x5C, 8, true), true);
  b.attach(dev, {"RA.0"});
  b.run_until("Go");
  b.set_byte("x", 2);
  const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
  for (int i = 0; i < 4; ++i) b.core().set_reg(arr + i, 0);
  b.run_until("Done");
  EXPECT_EQ(b.core().reg(arr + 2), 0x5C);
  EXPECT_EQ(b.core().reg(arr + 1), 0);
  EXPECT_EQ(b.core().reg(arr + 3), 0);
  std::vector<bool> sent(dev->leading.begin() + 8, dev->leading.end());
  EXPECT_EQ(sent, Bits(0x5C, 8, false));
}

// A two-byte value whose first byte ends a bank window: on the small chips the second byte lies
// in the upper half of the next bank ($3F, then $50), and both statements reach it there.
TEST(SxShiftSpread, TwoBytesAcrossABankWindow) {
  Bench b = Bench::from_basic(
      "DEVICE SX28, OSCHS3\nFREQ 4_000_000\ntbl VAR BYTE(2) @ $3F\nPROGRAM Start\nStart:\n  LOW RA.1\nGo:\n"
      "  SHIFTIN RA.0, RA.1, MSBPRE, tbl \\ 16\n  SHIFTOUT RA.0, RA.1, MSBFIRST, tbl \\ 16\nDone:\n  END\n");
  auto dev = std::make_shared<ShiftPartner>(Pin::parse("RA.0"), Pin::parse("RA.1"), false, Bits(0xA55C, 16, true), true);
  b.attach(dev, {"RA.0"});
  b.run_until("Go");
  b.core().set_reg(0x3F, 0);
  b.core().set_reg(0x50, 0);
  b.run_until("Done");
  EXPECT_EQ(b.core().reg(0x3F), 0x5C);
  EXPECT_EQ(b.core().reg(0x50), 0xA5);
  std::vector<bool> sent(dev->leading.begin() + 16, dev->leading.end());
  EXPECT_EQ(sent, Bits(0xA55C, 16, true));
}

// The golden programs of the buses assemble on their chips.
TEST(SxBusFixtures, Assemble) {
  for (const char* name : {"buses_shift_sx28.SRC", "buses_shift_sx52.SRC", "buses_one_wire_sx28.SRC",
                           "buses_one_wire_sx48.SRC", "buses_i2c_sx28.SRC", "buses_i2c_sx52.SRC"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name);
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NO_THROW(Bench::from_source(text.str()));
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SxShift,
                         ::testing::Combine(::testing::ValuesIn(kChips), ::testing::Values(4000000, 50000000)),
                         SettingName);

}  // namespace
}  // namespace sxbench
