// The bench's pins in time: the port log with the cycle of every access, the waveforms measured
// from it, input pins answered by level changes or by devices, open-drain lines, and the
// checks on pin names and stimuli.
#include <gtest/gtest.h>

#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

using Kind = PortEvent::Kind;

constexpr const char* kSx28 = "  DEVICE SX28, TURBO, STACKX, OPTIONX\n";
constexpr const char* kSx52 = "  DEVICE SX52\n";

Bench chip(const std::string& body, const char* device = kSx28, Settings settings = {}) {
  return Bench::from_source(std::string(device) + "  RESET start\nx EQU $0C\ny EQU $0D\nv EQU $0E\n" + body,
                            settings);
}

Settings cleared() {
  Settings s;
  s.ram_fill = 0;
  return s;
}

template <typename F>
std::string failure_of(F&& run) {
  try {
    run();
  } catch (const BenchError& e) {
    return e.what();
  }
  return "";
}

// Every access is logged in the cycle its instruction began, with the port's state after it.
TEST(SxPins, WritesAndReadsAreLoggedAtTheirCycles) {
  Bench b = chip(R"(start:
  MODE $0F
  MOV !RB,#$FE
  SETB RB.0
  NOP
  CLRB RB.0
  MOV x,RA
  JMP $
)", kSx28, cleared());
  b.run_until("start");
  const uint64_t t = b.cycles();
  b.run_to_end();

  struct Expect {
    uint64_t at;
    Kind kind;
    uint8_t value, latch, direction;
  };
  const Expect want[] = {
      {t + 2, Kind::Control, 0xFE, 0x00, 0xFE},  // MOV W,#$FE ; MOV !RB,W
      {t + 3, Kind::Read, 0x00, 0x00, 0xFE},     // SETB reads the port ...
      {t + 3, Kind::Write, 0x01, 0x01, 0xFE},    // ... and writes the latches
      {t + 5, Kind::Read, 0x01, 0x01, 0xFE},
      {t + 5, Kind::Write, 0x00, 0x00, 0xFE},
  };
  std::vector<PortEvent> got;
  for (const PortEvent& e : b.log().events()) {
    if (e.port == 1) got.push_back(e);
  }
  ASSERT_EQ(got.size(), std::size(want));
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(got[i].cycle, want[i].at);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].value, want[i].value);
    EXPECT_EQ(got[i].latch, want[i].latch);
    EXPECT_EQ(got[i].direction, want[i].direction);
  }
  EXPECT_EQ(got[0].mode, 0x0F);
  EXPECT_TRUE(got[0].writes_direction());
  ASSERT_EQ(b.log().direction_writes('B').size(), 1u);
  ASSERT_EQ(b.log().events('A', Kind::Read).size(), 1u);
  EXPECT_EQ(b.log().events('A', Kind::Read)[0].cycle, t + 6);  // MOV W,RA ; MOV x,W

  const Pin rb0 = b.pin("RB.0");
  std::vector<Edge> e = b.edges("RB.0");
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].cycle, t + 2);
  EXPECT_EQ(e[0].drive, Drive::Low);
  EXPECT_EQ(e[1].cycle, t + 3);
  EXPECT_EQ(e[1].drive, Drive::High);
  EXPECT_EQ(e[2].cycle, t + 5);
  EXPECT_EQ(e[2].drive, Drive::Low);
  EXPECT_EQ(b.log().drive_at(rb0, t + 1), Drive::Released);
  EXPECT_EQ(b.log().drive_at(rb0, t + 3), Drive::High);
  EXPECT_EQ(b.log().drive_at(rb0, t + 4), Drive::High);
  EXPECT_EQ(b.log().drive_at(rb0, t + 5), Drive::Low);
  ASSERT_EQ(b.log().pulses(rb0, Drive::High).size(), 1u);
  EXPECT_EQ(b.log().pulses(rb0, Drive::High)[0].start, t + 3);
  EXPECT_EQ(b.log().pulses(rb0, Drive::High)[0].cycles, 2u);
  EXPECT_EQ(b.log().cycles_at(rb0, Drive::Low, t, t + 10), 6u);
  EXPECT_EQ(b.log().cycles_at(rb0, Drive::Released, 0, t + 10), t + 2);
  EXPECT_TRUE(b.edges("RB.1").empty()) << "an input whose latch never changes has no edge";
}

// A pulse timed by a DJNZ loop: 4 cycles a pass, 2 for the last, so n passes make 4n + 1
// cycles from the SETB to the CLRB (n = 0 counts 256).
TEST(SxPins, PulseWidthOfACountedLoop) {
  const struct {
    int count;
    uint64_t width;
  } cases[] = {{1, 5}, {10, 41}, {255, 1021}, {0, 1025}};
  for (const auto& c : cases) {
    Bench b = chip(R"(start:
  CLR RA
  MODE $0F
  MOV !RA,#$0E
  SETB RA.0
  MOV x,y
:wait
  DJNZ x,:wait
  CLRB RA.0
  JMP $
)");
    b.run_until("start");
    b.set_byte("y", static_cast<uint8_t>(c.count));
    b.run_to_end();
    SCOPED_TRACE("count " + std::to_string(c.count));
    std::vector<Pulse> high = b.log().pulses(b.pin("RA.0"), Drive::High);
    ASSERT_EQ(high.size(), 1u);
    EXPECT_EQ(high[0].cycles, c.width);
  }
}

// The loop below waits while RB.1 is low (SB RB.1 ; JMP, 4 cycles), then counts passes of
// INC x ; SNB RB.1 ; JMP (5 cycles) while it is high. A hand-written pulse from t + 100 to
// t + 150 is first seen by the read in t + 101 and last by the one in t + 149.
TEST(SxPins, HandWrittenPulseIsReadBack) {
  Bench b = chip(R"(start:
  CLR x
:low
  JNB RB.1,:low
:high
  INC x
  JB RB.1,:high
done:
  JMP $
)");
  b.run_until("start");
  const uint64_t t = b.cycles();
  b.set_input("RB.1", false, {{t + 100, true}, {t + 150, false}});
  b.run_until("done");
  EXPECT_EQ(b.byte("x"), 11);

  std::vector<PortEvent> reads = b.log().events('B', Kind::Read);
  std::vector<uint64_t> high;
  for (const PortEvent& r : reads) {
    if (r.value & 0x02) high.push_back(r.cycle);
  }
  ASSERT_EQ(high.size(), 11u);
  EXPECT_EQ(high.front(), t + 101);
  EXPECT_EQ(high.back(), t + 149);
  EXPECT_EQ(reads.back().cycle, t + 154);
  EXPECT_EQ(reads.back().value & 0x02, 0);
  EXPECT_EQ(reads.front().cycle, t + 1);
}

// A change given for cycle c is seen by a read in cycle c, not by one before.
TEST(SxPins, ALevelChangeIsSeenFromItsCycleOn) {
  for (uint64_t delay : {0, 1}) {
    Bench b = chip("start:\n  NOP\n  MOV x,RB\n  JMP $\n");
    b.run_until("start");
    const uint64_t read_at = b.cycles() + 1;
    b.set_input("RB.7", true, {{read_at + delay, false}});
    b.set_input("RB.2", false, {{read_at + delay, true}});
    b.run_to_end();
    SCOPED_TRACE("change " + std::to_string(delay) + " cycles after the read");
    EXPECT_EQ(b.byte("x") & 0x84, delay == 0 ? 0x04 : 0x80);
  }
}

// An output pin reads its latch whatever the outside puts there; an input pin with nothing
// on it reads its latch too; and a read-modify-write of the port writes the levels it read
// back into the latches of the inputs, as the chip does.
TEST(SxPins, OutputsReadTheirLatchesAndBitWritesCopyInputLevels) {
  Bench b = chip(R"(start:
  CLR RB
  MODE $0F
  MOV !RB,#$FC
  MOV x,RB
  SETB RB.1
  MOV y,RB
  SETB RB.7
  JMP $
)");
  b.run_until("start");
  b.set_input("RB.0", true);   // an output: its latch (0) is read
  b.set_input("RB.6", true);   // an input driven high
  b.set_input("RB.5", false);  // an input driven low
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 0x40) << "RB.0 reads its latch, RB.6 the outside, the rest their latches";
  EXPECT_EQ(b.byte("y"), 0x42);
  EXPECT_EQ(b.port('B'), 0xC2) << "the SETBs wrote RB.6's level into its latch";
  EXPECT_EQ(b.drive("RB.1"), Drive::High);
  EXPECT_EQ(b.drive("RB.6"), Drive::Released);

  b.detach("RB.6");
  b.set_input("RB.5", true);  // replaces the low level
  b.reset();
  b.run_until("start");
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 0x20);
}

// An open-drain clock line that the device stretches: released by the chip, it stays low
// for 20 more cycles. The wait loop samples it every 4 cycles from t + 6.
TEST(SxPins, ScriptedDeviceStretchesAReleasedClock) {
  Bench b = chip(R"(start:
  CLRB RB.1
  MODE $0F
  MOV !RB,#$FD
  MOV !RB,#$FF
:wait
  JNB RB.1,:wait
done:
  JMP $
)");
  b.run_until("start");
  const uint64_t t = b.cycles();
  int asked = 0;
  b.script("RB.1", [&asked](const PinView& v, Pin p) {
    ++asked;
    EXPECT_EQ(v.drive(p), Drive::Released) << "a device is asked only while the pin is an input";
    return v.cycle() - v.since(p) >= 20;
  });
  b.run_until("done");
  EXPECT_EQ(b.cycles(), t + 28);  // high from t + 25; seen by the read in t + 26, skip 2 cycles
  EXPECT_EQ(asked, 7) << "the CLRB's read in t, then the reads in t + 6, 10, 14, 18, 22 and 26";
  std::vector<Edge> e = b.edges("RB.1");
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].drive, Drive::Low);
  EXPECT_EQ(e[1].drive, Drive::Released);
  EXPECT_EQ(e[1].cycle, t + 5);
}

// A receiver that follows the clock by the changes it hears of: on each rise of RB.0 it
// samples what the chip drives on RB.1; after eight bits it answers on the released data line
// with a low acknowledge (or leaves it high).
class ShiftReceiver : public PinDevice {
 public:
  explicit ShiftReceiver(bool acknowledge) : acknowledge_(acknowledge) {}
  void changed(const PinView& v) override {
    Drive clock = v.drive(kClock);
    if (clock == Drive::High && last_clock_ != Drive::High && bits < 8) {
      value = static_cast<uint8_t>((value << 1) | (v.drive(kData) == Drive::High ? 1 : 0));
      ++bits;
      rises.push_back(v.cycle());
    }
    last_clock_ = clock;
  }
  bool level(const PinView&, Pin) override { return !(acknowledge_ && bits == 8); }

  uint8_t value = 0;
  int bits = 0;
  std::vector<uint64_t> rises;

 private:
  static constexpr Pin kClock{1, 0}, kData{1, 1};
  bool acknowledge_;
  Drive last_clock_ = Drive::Released;
};

TEST(SxPins, DeviceFollowsClockEdgesAndAcknowledges) {
  const char* body = R"(start:
  CLR RB
  MODE $0F
  MOV !RB,#$FC
  MOV y,#8
:bit
  MOVB RB.1,x.7
  SETB RB.0
  RL x
  CLRB RB.0
  DJNZ y,:bit
  MOV !RB,#$FE
  SETB RB.0
  MOV v,RB
  CLRB RB.0
  JMP $
)";
  for (int value : {0x00, 0x01, 0xA5, 0xFF}) {
    for (bool ack : {true, false}) {
      Bench b = chip(body);
      b.run_until("start");
      b.set_byte("x", static_cast<uint8_t>(value));
      auto rx = std::make_shared<ShiftReceiver>(ack);
      b.attach(rx, {"RB.1"});
      b.run_to_end();
      SCOPED_TRACE("value " + std::to_string(value) + (ack ? " acknowledged" : " not acknowledged"));
      EXPECT_EQ(rx->bits, 8);
      EXPECT_EQ(rx->value, value);
      EXPECT_EQ((b.byte("v") >> 1) & 1, ack ? 0 : 1);
      ASSERT_EQ(rx->rises.size(), 8u);
      std::vector<Edge> clock = b.edges("RB.0");
      EXPECT_EQ(clock[1].cycle, rx->rises[0]) << "the device hears the rise in the cycle it happens";
      std::vector<Pulse> high = b.log().pulses(b.pin("RB.0"), Drive::High);
      ASSERT_EQ(high.size(), 9u);
      for (int i = 0; i < 8; ++i) EXPECT_EQ(high[i].cycles, 2u) << "SETB, RL, CLRB";
    }
  }
}

// A bus device that answers a long enough low pulse with a presence pulse of its own: it
// measures the chip's low from the changes it hears and pulls the released line low from 30 to
// 150 cycles after the release. Here on an SX52, whose direction register M $1F writes.
class PresenceDevice : public PinDevice {
 public:
  void changed(const PinView& v) override {
    Drive d = v.drive(kLine);
    if (d == last_) return;
    if (d == Drive::Low) low_from_ = v.cycle();
    if (d == Drive::Released && last_ == Drive::Low && v.cycle() - low_from_ >= 480) released_ = v.cycle();
    last_ = d;
  }
  bool level(const PinView& v, Pin) override {
    return !(released_ > 0 && v.cycle() >= released_ + 30 && v.cycle() < released_ + 150);
  }

 private:
  static constexpr Pin kLine{0, 2};
  Drive last_ = Drive::Released;
  uint64_t low_from_ = 0, released_ = 0;
};

TEST(SxPins, DeviceAnswersAResetPulseWithPresence) {
  for (int passes : {125, 100}) {
    Bench b = chip(R"(start:
  CLRB RA.2
  MOV W,#$1F
  MOV M,W
  MOV !RA,#$FB
  MOV x,y
:low
  DJNZ x,:low
  MOV !RA,#$FF
  MOV x,#15
:early
  DJNZ x,:early
  MOV v,RA
  MOV x,#40
:late
  DJNZ x,:late
  MOV y,RA
  JMP $
)", kSx52);
    b.run_until("start");
    b.set_byte("y", static_cast<uint8_t>(passes));
    b.attach(std::make_shared<PresenceDevice>(), {"RA.2"});
    b.run_to_end();
    const bool long_enough = passes == 125;  // 4 x 125 + 2 cycles low; 100 passes make 402
    SCOPED_TRACE(std::to_string(passes) + " passes low");
    std::vector<Pulse> low = b.log().pulses(b.pin("RA.2"), Drive::Low);
    ASSERT_EQ(low.size(), 1u);
    EXPECT_EQ(low[0].cycles, 4u * passes + 2);
    EXPECT_EQ(b.byte("v") & 0x04, long_enough ? 0 : 0x04) << "sampled 61 cycles after the release";
    EXPECT_EQ(b.byte("y") & 0x04, 0x04) << "sampled after the presence pulse";
  }
}

// On the big chips M $1F writes the direction register and M $0F reads it into W: the log
// tells the write from the read; on port B of a small chip M $09 exchanges.
TEST(SxPins, ControlRegisterWritesReadsAndExchanges) {
  Bench big = chip(R"(start:
  CLR RA
  MOV W,#$1F
  MOV M,W
  MOV !RA,#$7E
  MODE $0F
  CLR W
  MOV !RA,W
  MOV x,W
  JMP $
)", kSx52);
  big.run_to_end();
  EXPECT_EQ(big.byte("x"), 0x7E);
  std::vector<PortEvent> writes = big.log().direction_writes('A');
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].mode, 0x1F);
  EXPECT_EQ(writes[0].value, 0x7E);
  std::vector<PortEvent> reads = big.log().events('A', Kind::ControlRead);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].mode, 0x0F);
  EXPECT_EQ(reads[0].value, 0x7E);
  EXPECT_EQ(big.drive("RA.0"), Drive::Low);
  EXPECT_EQ(big.drive("RA.7"), Drive::Low) << "the SX52's RA has eight pins";
  EXPECT_EQ(big.drive("RA.1"), Drive::Released);

  Bench small = chip("start:\n  MODE $09\n  MOV W,#$33\n  MOV !RB,W\n  JMP $\n");
  small.run_to_end();
  std::vector<PortEvent> ex = small.log().events('B', Kind::Exchange);
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].value, 0x33);
  EXPECT_TRUE(small.log().direction_writes('B').empty());
}

// A test writing a port is logged too, so the waveform starts from what the test set.
TEST(SxPins, LatchesSetByTheTestAreLogged) {
  Bench b = chip("start:\n  MODE $0F\n  MOV !RC,#0\n  JMP $\n");
  b.run_until("start");
  b.set_port('C', 0x0F);
  b.run_to_end();
  std::vector<PortEvent> set = b.log().events('C', Kind::Set);
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].value, 0x0F);
  EXPECT_EQ(b.drive("RC.0"), Drive::High);
  EXPECT_EQ(b.drive("RC.4"), Drive::Low);
}

// The log is bounded: a run beyond it goes on (devices still answer), a query then fails.
TEST(SxPins, FullOrDisabledLogFailsOnlyWhenRead) {
  const char* body = R"(start:
  MODE $0F
  MOV !RB,#$FE
  MOV y,#10
:loop
  SETB RB.0
  CLRB RB.0
  DJNZ y,:loop
  MOV x,RB
  JMP $
)";
  Settings tight;
  tight.port_log_limit = 4;
  Bench full = chip(body, kSx28, tight);
  full.set_input("RB.3", true);
  full.set_input("RB.2", false);
  full.run_to_end();
  EXPECT_EQ(full.byte("x") & 0x0C, 0x08);
  EXPECT_NE(failure_of([&] { full.log().events(); }).find("the port log filled its 4 events"), std::string::npos);
  EXPECT_NE(failure_of([&] { full.edges("RB.0"); }).find("raise Settings::port_log_limit"), std::string::npos);

  Settings off;
  off.port_log_limit = 0;
  Bench none = chip(body, kSx28, off);
  none.run_to_end();
  EXPECT_NE(failure_of([&] { none.log().events('B', Kind::Write); }).find("the port log is off"), std::string::npos);

  Bench kept = chip(body);
  kept.run_to_end();
  EXPECT_EQ(kept.log().pulses(kept.pin("RB.0"), Drive::High).size(), 10u);
}

TEST(SxPins, RefusedPinsAndStimuli) {
  Bench sx18 = chip("start:\n  JMP $\n", "  DEVICE SX18\n");
  Bench sx28 = chip("start:\n  JMP $\nled EQU RB.3\nflag EQU x.1\n");
  const struct {
    const char* name;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"port C on an SX18", [&] { sx18.set_input("RC.0", true); }, "the chip has no pin RC.0"},
      {"RA.4 on an SX28", [&] { sx28.set_input("RA.4", true); }, "the chip has no pin RA.4"},
      {"not a pin", [&] { sx28.set_input("RB.8", true); }, "'RB.8' is not a pin such as RB.1"},
      {"a bit in RAM", [&] { sx28.set_input("flag", true); }, "'flag' is not a pin"},
      {"changes out of order", [&] { sx28.set_input("RB.0", false, {{100, true}, {100, false}}); },
       "the level changes must come in increasing cycles: 100 follows 100"},
      {"no device", [&] { sx28.attach(nullptr, {"RB.0"}); }, "no device to attach"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(failure_of(c.run).find(c.message), std::string::npos) << c.name << ": " << failure_of(c.run);
  }
  EXPECT_EQ(sx28.pin("led"), (Pin{1, 3}));
  EXPECT_EQ(sx28.pin("rc.7"), (Pin{2, 7}));
  EXPECT_EQ(sx28.pin("led").name(), "RB.3");
}

// End to end: a program vortel compiles copies an input pin to an output pin in a loop, by the
// pin names PIN gave them; the output's pulse follows the hand-written input pulse within one
// pass of the loop.
TEST(SxPins, CompiledProgramFollowsAnInputPin) {
  Bench b = Bench::from_basic(R"(DEVICE SX28, OSC4MHZ
FREQ 4_000_000
key PIN RB.1 INPUT
led PIN RB.0 OUTPUT
PROGRAM Start
Start:
\ MOVB led,key
  GOTO Start
)");
  b.run_until("Start");
  const uint64_t t = b.cycles();
  b.set_input("key", false, {{t + 100, true}, {t + 300, false}});
  b.run_cycles(600);
  std::vector<Pulse> high = b.log().pulses(b.pin("led"), Drive::High);
  ASSERT_EQ(high.size(), 1u);
  EXPECT_GE(high[0].start, t + 100);
  EXPECT_LT(high[0].start, t + 120);
  EXPECT_NEAR(static_cast<double>(high[0].cycles), 200.0, 20.0);
}

}  // namespace
}  // namespace sxbench
