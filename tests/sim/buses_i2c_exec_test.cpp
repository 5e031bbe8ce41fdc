// The I2C master runs on the chip against a scripted slave on open-drain lines: START and STOP,
// nine clocks per byte with the data most significant bit first, the slave's acknowledge or its
// absence, clock stretching, reading with and without the master's acknowledge, and the bus
// delay at every speed factor, on an SX28 and an SX52 at 4 MHz and 50 MHz.
#include <gtest/gtest.h>

#include <cmath>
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

// ok lies below 16 on the small chip and in a bank on the big one, so both reads of the
// acknowledge run; la is a bit in the low registers on both.
std::string I2cProgram(const Setting& s, const std::string& code) {
  const Chip& chip = std::get<0>(s);
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(std::get<1>(s)) +
         "\nla VAR BIT" + (IsBig(chip) ? " @ $0F . 2" : "") + "\nok VAR BIT\nv VAR BYTE\nv2 VAR BYTE\nwv VAR WORD\n"
         "arr VAR BYTE(4)\ni VAR BYTE\nPROGRAM Start\nStart:\nGo:\n" + code + "Done:\n  END\n";
}

std::shared_ptr<I2cSlave> Attach(Bench& b, bool acks, std::uint64_t stretch = 0) {
  auto slave = std::make_shared<I2cSlave>(Pin::parse("RB.0"), Pin::parse("RB.1"), 0x62, acks, stretch);
  b.attach(slave, {"RB.0", "RB.1"});
  return slave;
}

class SxI2c : public ::testing::TestWithParam<Setting> {};

TEST_P(SxI2c, StartAndStop) {
  const Setting s = GetParam();
  Bench b = Bench::from_basic(I2cProgram(s, "  I2CSTART RB.0\nMid:\n  I2CSTOP RB.0\n"));
  auto slave = Attach(b, true);
  b.run_until("Mid");
  EXPECT_EQ(slave->starts, 1);
  EXPECT_EQ(b.drive("RB.0"), Drive::Low);
  EXPECT_EQ(b.drive("RB.1"), Drive::Released) << "SCL stays high after START";
  b.run_until("Done");
  EXPECT_EQ(slave->starts, 1);
  EXPECT_EQ(slave->stops, 1);
  EXPECT_EQ(b.drive("RB.0"), Drive::Released);
  EXPECT_EQ(b.drive("RB.1"), Drive::Released);
  EXPECT_EQ(slave->contention, 0);
}

TEST_P(SxI2c, SendNineClocksAndTheAcknowledge) {
  const Setting s = GetParam();
  for (bool acks : {true, false}) {
    SCOPED_TRACE(acks ? "acknowledged" : "no acknowledge");
    // $7FC4 sends its low byte, the address $62 with the write bit.
    Bench b = Bench::from_basic(I2cProgram(
        s, "  I2CSTART RB.0\n  I2CSEND RB.0, $7FC4, ok\nSent:\n  I2CSEND RB.0, v, la\n  I2CSEND RB.0, wv\n"
           "  I2CSEND RB.0, arr(i), ok\n  I2CSTOP RB.0\n"));
    auto slave = Attach(b, acks);
    b.run_until("Go");
    b.set_bit("ok", !acks);
    b.set_bit("la", !acks);
    b.set_byte("v", 0x3A);
    b.set_word("wv", 0x12A5);
    b.set_byte("i", 2);
    b.core().set_reg(static_cast<int>(b.program().symbols.at("ARR").value) + 2, 0x81);
    b.run_until("Sent");
    EXPECT_EQ(slave->rising_scl, 9);
    EXPECT_EQ(b.bit("ok"), !acks) << "ok is 0 for an acknowledge";
    b.run_until("Done");
    EXPECT_EQ(b.bit("la"), !acks);
    EXPECT_EQ(b.bit("ok"), !acks);
    EXPECT_EQ(slave->rising_scl, 37);  // nine a byte and the STOP's
    if (acks) {
      EXPECT_EQ(slave->received, (std::vector<std::uint8_t>{0xC4, 0x3A, 0xA5, 0x81}));
    } else {
      EXPECT_EQ(slave->received, std::vector<std::uint8_t>{0xC4}) << "an unaddressed slave listens no more";
    }
    EXPECT_EQ(slave->stops, 1);
    EXPECT_EQ(slave->contention, 0);
  }
}

TEST_P(SxI2c, ClockStretchingHoldsTheNextBit) {
  const Setting s = GetParam();
  const auto stretch = static_cast<std::uint64_t>(50 * PerUs(s));
  Bench b = Bench::from_basic(I2cProgram(s, "  I2CSTART RB.0\n  I2CSEND RB.0, $C4, ok\n  I2CSEND RB.0, $5A, la\n  I2CSTOP RB.0\n"));
  auto slave = Attach(b, true, stretch);
  b.run_until("Go");
  b.set_bit("ok", true);
  b.set_bit("la", true);
  const std::uint64_t start = b.cycles();
  b.run_until("Done");
  EXPECT_EQ(slave->received, (std::vector<std::uint8_t>{0xC4, 0x5A}));
  EXPECT_FALSE(b.bit("ok"));
  EXPECT_FALSE(b.bit("la"));
  EXPECT_EQ(slave->rising_scl, 19);  // nine a byte and the STOP's
  // Each byte's nine clocks waited for the slave: 18 stretches at least.
  EXPECT_GE(b.cycles() - start, 18 * stretch);
  // The chip lets SCL go only after the slave did: no rise before the stretch ended.
  EXPECT_EQ(slave->contention, 0);
}

TEST_P(SxI2c, ReceiveWithAndWithoutAcknowledge) {
  const Setting s = GetParam();
  struct Case {
    const char* code;
    std::vector<bool> acks;  // the master's ninth bits: false is an acknowledge
  };
  const Case cases[] = {
      {"  I2CRECV RB.0, v, 0\n  I2CRECV RB.0, v2, 1\n", {false, true}},
      {"  I2CRECV RB.0, wv, la\n  I2CRECV RB.0, arr(i), ok\n", {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Bench b = Bench::from_basic(I2cProgram(s, std::string("  I2CSTART RB.0\n  I2CSEND RB.0, $C5\n") + c.code +
                                                  "  I2CSTOP RB.0\n"));
    auto slave = Attach(b, true);
    slave->send = {0x3A, 0xC3};
    b.run_until("Go");
    b.set_byte("i", 1);
    b.set_word("wv", 0xFFFF);
    b.set_bit("la", false);
    b.set_bit("ok", true);
    b.run_until("Done");
    EXPECT_EQ(slave->master_acks, c.acks);
    if (std::string(c.code).find("v2") != std::string::npos) {
      EXPECT_EQ(b.byte("v"), 0x3A);
      EXPECT_EQ(b.byte("v2"), 0xC3);
    } else {
      EXPECT_EQ(b.word("wv"), 0x3A);
      EXPECT_EQ(b.core().reg(static_cast<int>(b.program().symbols.at("ARR").value) + 1), 0xC3);
    }
    EXPECT_EQ(slave->stops, 1);
    EXPECT_EQ(slave->contention, 0);
  }
}

// The bus delay: each low half of SCL in I2CSEND's bit loop is two delays and the ten or eleven
// cycles of its line changes (eleven when SCL's latch was already low); 5 microseconds divided
// by the factor, 500 at the least factor.
TEST_P(SxI2c, SpeedFactorSetsEveryDelay) {
  const Setting s = GetParam();
  struct Case {
    const char* factor;
    double us;
  };
  for (const Case& c : {Case{"", 5.0}, Case{"2", 2.5}, Case{"0.5", 10.0}, Case{"0 . 5", 10.0}, Case{"4", 1.25},
                        Case{"0.001", 500.0}}) {
    SCOPED_TRACE(c.factor);
    const std::string speed = *c.factor ? std::string("  I2CSPEED ") + c.factor + "\n" : "";
    Bench b = Bench::from_basic(I2cProgram(s, speed + "  I2CSTART RB.0\n  I2CSEND RB.0, $C4\n  I2CSTOP RB.0\n"));
    auto slave = Attach(b, true);
    b.run_until("Go");
    const std::uint64_t start = b.cycles();
    b.run_until("Done", 20'000'000);
    std::vector<Pulse> low;
    for (const Pulse& p : b.log().pulses(b.pin("RB.1"), Drive::Low)) {
      if (p.start >= start) low.push_back(p);
    }
    ASSERT_GE(low.size(), 9u);
    const double expected = std::nearbyint(c.us * PerUs(s));
    for (std::size_t k = 0; k < 9; ++k) {
      const double delay = (static_cast<double>(low[k].cycles) - 10.5) / 2.0;
      EXPECT_NEAR(delay, expected, 1.0 + expected * 0.01) << "bit " << k;
    }
    EXPECT_EQ(slave->received, std::vector<std::uint8_t>{0xC4});
    EXPECT_EQ(slave->stops, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, SxI2c,
                         ::testing::Combine(::testing::ValuesIn(kChips), ::testing::Values(4000000, 50000000)),
                         SettingName);

}  // namespace
}  // namespace sxbench
