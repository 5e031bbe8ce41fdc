// The 1-Wire statements run on the chip against a scripted slave: the reset pulse and the
// presence bits with and without a slave, the write slots of a 1 and a 0 least significant bit
// first, the read slots, and the bit of every kind of operand written and read, on an SX28 and
// an SX52 at 4 MHz and 50 MHz.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench.hpp"
#include "dev_buses.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

using Setting = std::tuple<Chip, std::int64_t>;

std::string SettingName(const ::testing::TestParamInfo<Setting>& info) {
  return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param) / 1000000) + "MHz";
}

double PerUs(const Setting& s) { return static_cast<double>(std::get<1>(s)) / 1e6; }

// A bit in the low registers that no work register shares, a banked byte, a word, a bit in bank 1, an array and its index.
std::string OwProgram(const Setting& s, const std::string& code, const std::string& subs = "") {
  const Chip& chip = std::get<0>(s);
  const std::string bankBit = IsBig(chip) ? "$21 . 4" : "$31 . 4";
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(std::get<1>(s)) +
         "\nSTACK 8\nfl VAR BIT" + (IsBig(chip) ? " @ $0F . 3" : "") + "\np VAR BYTE\npw VAR WORD\nfb VAR BIT @ " + bankBit +
         "\narr VAR BYTE(4)\ni VAR BYTE\nbase VAR BYTE @ " + (IsBig(chip) ? "$20" : "$30") + "\n" + subs +
         "PROGRAM Start\nStart:\nGo:\n" + code + "Done:\n  END\n";
}

std::vector<bool> Lsb(std::uint8_t v) {
  std::vector<bool> out;
  for (int i = 0; i < 8; ++i) out.push_back(((v >> i) & 1) != 0);
  return out;
}

class SxOneWire : public ::testing::TestWithParam<Setting> {};

TEST_P(SxOneWire, ResetFindsPresenceOrNone) {
  const Setting s = GetParam();
  struct Case {
    const char* code;
    const char* var;  // "" for none
  };
  const Case cases[] = {{"  OWRESET RA.2, p\n", "p"}, {"  OWRESET RA.2, pw\n", "pw"}, {"  OWRESET RA.2, arr(i)\n", "arr"},
                        {"  OWRESET RA.2\n", ""}};
  for (const Case& c : cases) {
    for (bool present : {true, false}) {
      SCOPED_TRACE(std::string(c.code) + (present ? " present" : " none"));
      Bench b = Bench::from_basic(OwProgram(s, c.code));
      auto slave = std::make_shared<OneWireSlave>(Pin::parse("RA.2"), PerUs(s), present);
      b.attach(slave, {"RA.2"});
      b.run_until("Go");
      b.set_byte("p", 0xA5);
      b.set_word("pw", 0xFFFF);
      b.set_byte("i", 2);
      const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
      b.core().set_reg(arr + 2, 0xA5);
      const std::uint64_t start = b.cycles();
      b.run_until("Done");
      ASSERT_EQ(slave->resets, 1);
      ASSERT_EQ(slave->low_cycles.size(), 1u);
      const double lowUs = static_cast<double>(slave->low_cycles[0]) / PerUs(s);
      EXPECT_NEAR(lowUs, 500.0, 5.0) << "the reset pulse";
      // The line is released at least 480 microseconds before the statement ends.
      const double after = static_cast<double>(b.cycles() - slave->release_cycles[0]) / PerUs(s);
      EXPECT_GE(after, 480.0);
      const std::uint8_t expected = present ? 2 : 3;
      const std::string var = c.var;
      if (var == "p") { EXPECT_EQ(b.byte("p"), expected); }
      if (var == "pw") { EXPECT_EQ(b.word("pw"), expected); }
      if (var == "arr") { EXPECT_EQ(b.core().reg(arr + 2), expected); }
      EXPECT_EQ(b.drive("RA.2"), Drive::Released);
      EXPECT_EQ(slave->contention, 0);
      (void)start;
    }
  }
}

// The write slots: a 1 is 1 to 15 microseconds low, a 0 at least 60; every slot is at least
// 60 microseconds, and the line recovers between slots.
void CheckSlots(const Setting& s, const OneWireSlave& slave, const std::vector<bool>& bits) {
  ASSERT_EQ(slave.written, bits);
  for (std::size_t k = 0; k < bits.size(); ++k) {
    const double low = static_cast<double>(slave.low_cycles[k]) / PerUs(s);
    if (bits[k]) {
      EXPECT_GE(low, 5.0);
      EXPECT_LT(low, 15.0);
      if (std::get<1>(s) >= 50000000) { EXPECT_NEAR(low, 5.0, 0.5); }
    } else {
      EXPECT_GE(low, 60.0);
      EXPECT_LT(low, 120.0);
      if (std::get<1>(s) >= 50000000) { EXPECT_NEAR(low, 60.0, 0.6); }
    }
    if (k > 0) {
      const std::uint64_t slot = slave.release_cycles[k] - slave.low_cycles[k] -
                                 (slave.release_cycles[k - 1] - slave.low_cycles[k - 1]);
      EXPECT_GE(static_cast<double>(slot) / PerUs(s), 70.0);
      if (std::get<1>(s) >= 50000000) { EXPECT_NEAR(static_cast<double>(slot) / PerUs(s), 70.0, 0.7); }
    }
  }
}

TEST_P(SxOneWire, WriteByteSendsLeastSignificantBitFirst) {
  const Setting s = GetParam();
  // A constant beyond a byte sends its low byte, as a word does; a negative one its two's complement.
  for (const char* value : {"$C5", "$12C5", "-59", "p", "pw", "arr(i)"}) {
    SCOPED_TRACE(value);
    Bench b = Bench::from_basic(OwProgram(s, std::string("  OWWRBYTE RA.2, ") + value + "\n"));
    auto slave = std::make_shared<OneWireSlave>(Pin::parse("RA.2"), PerUs(s), true);
    b.attach(slave, {"RA.2"});
    b.run_until("Go");
    b.set_byte("p", 0xC5);
    b.set_word("pw", 0x12C5);
    b.set_byte("i", 1);
    b.core().set_reg(static_cast<int>(b.program().symbols.at("ARR").value) + 1, 0xC5);
    b.run_until("Done");
    CheckSlots(s, *slave, Lsb(0xC5));
    EXPECT_EQ(slave->contention, 0);
  }
}

TEST_P(SxOneWire, ReadByteSamplesTheSlave) {
  const Setting s = GetParam();
  for (const char* var : {"p", "pw", "arr(i)"}) {
    SCOPED_TRACE(var);
    Bench b = Bench::from_basic(OwProgram(s, std::string("  OWRDBYTE RA.2, ") + var + "\n"));
    auto slave = std::make_shared<OneWireSlave>(Pin::parse("RA.2"), PerUs(s), true);
    for (bool bit : Lsb(0x3A)) slave->send.push_back(bit);
    b.attach(slave, {"RA.2"});
    b.run_until("Go");
    b.set_word("pw", 0xFFFF);
    b.set_byte("i", 3);
    const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
    b.run_until("Done");
    const std::string v = var;
    if (v == "p") { EXPECT_EQ(b.byte("p"), 0x3A); }
    if (v == "pw") { EXPECT_EQ(b.word("pw"), 0x3A); }
    if (v == "arr(i)") { EXPECT_EQ(b.core().reg(arr + 3), 0x3A); }
    // Each read slot pulls the line low for a short time only: the slave's 0 holds it.
    ASSERT_EQ(slave->low_cycles.size(), 8u);
    for (std::uint64_t c : slave->low_cycles) EXPECT_LT(static_cast<double>(c) / PerUs(s), 15.0);
    EXPECT_TRUE(slave->send.empty());
  }
}

// The bit written is the operand's value, wherever the bit lies: a constant, a bit in the low
// registers, one in a bank, a bit of an element with a run-time index, a bit of a local byte
// (which the slave reads back, having sent it first).
TEST_P(SxOneWire, WriteAndReadBitOfEveryKind) {
  const Setting s = GetParam();
  for (bool value : {true, false}) {
    SCOPED_TRACE(value);
    // fb lies in bank 1, which is selected around its statements; they restore it, not bank 0.
    const std::string bank1 = std::string("  BANK ") + (IsBig(std::get<0>(s)) ? "$20" : "$30") + "\n";
    const std::string bank0 = std::string("  BANK ") + std::get<0>(s).bankText + "\n";
    const std::string code =
        "  OWWRBIT RA.2, 1\n  OWWRBIT RA.2, 0\n  OWWRBIT RA.2, fl\n" + bank1 + "  OWWRBIT RA.2, fb\n" + bank0 +
        "  OWWRBIT RA.2, arr(i).3\n  OWRDBIT RA.2, fl\n  OWWRBIT RA.2, fl\n" + bank1 +
        "  OWRDBIT RA.2, fb\n  OWWRBIT RA.2, fb\n" + bank0 +
        "  OWRDBIT RA.2, arr(i).5\n  OWWRBIT RA.2, arr(i).5\n  Echo\nL1:\n";
    const std::string subs =
        "Echo SUB\nSUB Echo\n  lb VAR BYTE\n  OWRDBIT RA.2, lb.6\n  OWWRBIT RA.2, lb.6\nENDSUB\n";
    Bench b = Bench::from_basic(OwProgram(s, code, subs));
    auto slave = std::make_shared<OneWireSlave>(Pin::parse("RA.2"), PerUs(s), true);
    b.attach(slave, {"RA.2"});
    b.run_until("Go");
    b.set_bit("fl", value);
    b.set_bit("fb", value);
    b.set_byte("i", 2);
    const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
    b.core().set_reg(arr + 2, value ? 0x08 : 0xF7);
    // One entry per slot: a write slot is left alone (a 1), a read slot gets the bit to read.
    const bool v = value;
    slave->send = {true, true, true, true, true, !v, true, !v, true, v, true, v, true};
    b.run_until("L1", 20'000'000);
    const std::vector<bool> expected = {true, false, v, v, v, true, !v, true, !v, true, v, true, v};
    EXPECT_EQ(slave->written, expected);
    EXPECT_EQ(b.bit("fl"), !v);
    EXPECT_EQ(b.bit("fb"), !v);
    EXPECT_EQ(b.core().reg(arr + 2), v ? 0x28 : 0xD7) << "bit 5 read, the others kept";
    EXPECT_EQ(slave->contention, 0);
  }
}

// A constant only the assembler computes writes a 0 for the value 0 and a 1 for any other.
TEST_P(SxOneWire, WriteBitOfAConstantOnlyTheAssemblerKnows) {
  const Setting s = GetParam();
  const std::string consts = "K0 CON 1-1\nK1 CON 2*1\nK3 CON 65535*2+7\nKF CON 255+1\n";
  Bench b = Bench::from_basic(OwProgram(
      s, "  OWWRBIT RA.2, K0\n  OWWRBIT RA.2, K1\n  OWWRBIT RA.2, K0\n  OWWRBIT RA.2, K3\n  OWWRBIT RA.2, KF\n", consts));
  auto slave = std::make_shared<OneWireSlave>(Pin::parse("RA.2"), PerUs(s), true);
  b.attach(slave, {"RA.2"});
  b.run_until("Done");
  EXPECT_EQ(slave->written, (std::vector<bool>{false, true, false, true, true}));
  EXPECT_EQ(slave->contention, 0);
}

INSTANTIATE_TEST_SUITE_P(Settings, SxOneWire,
                         ::testing::Combine(::testing::ValuesIn(kChips), ::testing::Values(4000000, 50000000)),
                         SettingName);

}  // namespace
}  // namespace sxbench
