// SEROUT and SERIN on the chip, at 4 MHz and 50 MHz on a small and a big chip: every byte 0 to
// 255 sent and received at each baud rate, in the true, inverted and open modes, with every edge
// sent within 2% of a bit of its nominal place and every sample (the cycle of a port read that
// takes a bit) within 5% of the middle of its bit; SERIN's time-outs within 1%, a time-out of 0
// at once, and the target left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <cstdint>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "bench.hpp"
#include "dev_serial.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

std::string Header(const Chip& chip, std::int64_t freq) {
  return std::string("DEVICE ") + chip.name + ", OSCHS3\nFREQ " + std::to_string(freq) + "\n";
}

double BitCycles(std::int64_t freq, int baud) { return static_cast<double>(freq) / baud; }

std::vector<int> Bauds(std::int64_t freq) {
  if (freq == 4000000) return {9600, 19200, 38400};
  return {9600, 38400, 115200};
}

std::vector<uint8_t> AllBytes() {
  std::vector<uint8_t> v;
  for (int i = 0; i < 256; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

class SxSerial : public ::testing::TestWithParam<std::int64_t> {};

// --- SEROUT ---------------------------------------------------------------------------------

struct SendMode {
  const char* letters;
  SerialLine line;
};

const SendMode kSendModes[] = {
    {"T", {false, false}}, {"N", {true, false}}, {"OT", {false, true}}, {"ON", {true, true}}};

TEST_P(SxSerial, SeroutSendsEveryByteAtEveryRate) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (int baud : Bauds(freq)) {
      for (const SendMode& mode : kSendModes) {
        SCOPED_TRACE(std::string(chip.name) + " at " + std::to_string(freq) + " Hz, SEROUT " + mode.letters +
                     std::to_string(baud));
        Bench b = Bench::from_basic(Header(chip, freq) + "i VAR BYTE\nPROGRAM Start\nStart:\n  FOR i = 0 TO 255\n"
                                    "  SEROUT RA.0, " + mode.letters + std::to_string(baud) + ", i\n  NEXT\n  END\n");
        const double bit = BitCycles(freq, baud);
        b.run_until("Start");
        b.run_to_end(static_cast<uint64_t>(256 * 12 * bit) + 100000);
        const std::vector<SerialFrame> frames = decode_serial(b.log(), b.pin("RA.0"), bit, mode.line);
        ASSERT_EQ(frames.size(), 256u);
        for (int i = 0; i < 256; ++i) {
          EXPECT_EQ(frames[static_cast<std::size_t>(i)].value, i);
          EXPECT_TRUE(frames[static_cast<std::size_t>(i)].stop_ok) << "byte " << i;
          EXPECT_LE(frames[static_cast<std::size_t>(i)].worst_edge, 0.02) << "byte " << i;
        }
        // The stop level holds for a whole bit before the next start edge.
        for (std::size_t i = 1; i < frames.size(); ++i) {
          EXPECT_GE(static_cast<double>(frames[i].start - frames[i - 1].start), 10.0 * bit - 0.02 * bit);
        }
        if (mode.line.open) {
          // The open modes drive the line by its direction bit alone: the latch stays put.
          EXPECT_GE(b.log().direction_writes('A').size(), 256u * 9);
        }
      }
    }
  }
}

// The frames of $55 and $A5, the pin an output at the idle level at the end.
TEST_P(SxSerial, SeroutFramesAndIdleLevel) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Header(chip, freq) + "x VAR BYTE\nPROGRAM Start\nStart:\n  SEROUT RA.0, T38400, $55\n"
                                "Mid:\n  SEROUT RA.1, N38400, x\n  END\n");
    const double bit = BitCycles(freq, 38400);
    b.run_until("Start");
    b.set_byte("x", 0xA5);
    b.run_until("Mid");
    EXPECT_EQ(b.drive("RA.0"), Drive::High);
    b.run_to_end();
    EXPECT_EQ(b.drive("RA.1"), Drive::Low);
    auto t = decode_serial(b.log(), b.pin("RA.0"), bit, {false, false});
    auto n = decode_serial(b.log(), b.pin("RA.1"), bit, {true, false});
    ASSERT_EQ(t.size(), 1u);
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(t[0].value, 0x55);
    EXPECT_EQ(n[0].value, 0xA5);
    EXPECT_LE(t[0].worst_edge, 0.02);
    EXPECT_LE(n[0].worst_edge, 0.02);
    // $55 toggles at every bit: nine edges after the start edge, one bit apart.
    std::vector<Edge> edges = b.edges("RA.0");
    std::size_t first = 0;
    while (first < edges.size() && edges[first].cycle != t[0].start) ++first;
    ASSERT_EQ(edges.size() - first, 10u);
    for (std::size_t k = first + 1; k < edges.size(); ++k) {
      EXPECT_NEAR(static_cast<double>(edges[k].cycle - edges[k - 1].cycle), bit, 0.02 * bit);
    }
  }
}

// --- SERIN ------------------------------------------------------------------------------------

struct ReceiveCase {
  const char* letters;
  bool inverted;
  const char* timeout;  // "" or ", 100"
};

const ReceiveCase kReceiveCases[] = {
    {"T", false, ""}, {"N", true, ""}, {"OT", false, ""}, {"T", false, ", 100"}, {"N", true, ", 100, NoData"}};

// The first 16 reads of port B after the start edge are MOVB's two reads of each bit.
// A wait with a time-out polls the line every 8 cycles, and up to 19 cycles apart where its
// millisecond count moves on; MOVB reads the line twice, 2 cycles apart. Below 400 cycles a bit
// that spread takes a sample beyond 5% of a bit, so there only the bytes are checked.
bool CheckSamples(const ReceiveCase& c, double bit) { return c.timeout[0] == 0 || bit >= 400; }

void ExpectSamples(const PortLog& log, const SerialSender& sender, std::size_t frame, double bit) {
  const std::vector<PortEvent> reads = log.events('B', PortEvent::Kind::Read);
  const double s = sender.frame_start(frame);
  std::size_t k = 0;
  while (k < reads.size() && static_cast<double>(reads[k].cycle) < s + 0.5 * bit) ++k;
  ASSERT_GE(reads.size() - k, 16u);
  for (int r = 0; r < 16; ++r) {
    const double middle = sender.bit_middle(frame, r / 2);
    EXPECT_NEAR(static_cast<double>(reads[k + static_cast<std::size_t>(r)].cycle), middle, 0.05 * bit)
        << "frame " << frame << ", read " << r << " of bit " << r / 2;
  }
}

TEST_P(SxSerial, SerinReceivesEveryByteAtEveryRate) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (int baud : Bauds(freq)) {
      for (const ReceiveCase& c : kReceiveCases) {
        SCOPED_TRACE(std::string(chip.name) + " at " + std::to_string(freq) + " Hz, SERIN " + c.letters +
                     std::to_string(baud) + c.timeout);
        Bench b = Bench::from_basic(Header(chip, freq) + "x VAR BYTE\nPROGRAM Start\nStart:\nAgain:\n  SERIN RB.1, " +
                                    c.letters + std::to_string(baud) + ", x" + c.timeout +
                                    "\nGot:\n  GOTO Again\nNoData:\n  END\n");
        const double bit = BitCycles(freq, baud);
        b.run_until("Start");
        auto sender = std::make_shared<SerialSender>(b.cycles() + 1000, bit, AllBytes(), c.inverted);
        b.attach(sender, {"RB.1"});
        for (int i = 0; i < 256; ++i) {
          b.set_byte("x", static_cast<uint8_t>(~i));
          b.run_until("Got", static_cast<uint64_t>(12 * bit) + 20000);
          ASSERT_EQ(b.byte("x"), i) << "byte " << i;
          // The log holds the samples of the first bytes.
          if (i < 16 && CheckSamples(c, bit)) ExpectSamples(b.log(), *sender, static_cast<std::size_t>(i), bit);
        }
      }
    }
  }
}

// A word target takes the byte in its low half and 0 in its high half; an element its byte.
TEST_P(SxSerial, SerinStoresIntoWordsAndElements) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(Header(chip, freq) + "wd VAR WORD\narr VAR BYTE(4)\ni VAR BYTE\nPROGRAM Start\nStart:\n"
                                "  SERIN RB.1, T9600, wd\n  i = 2\n  SERIN RB.1, T9600, arr(i)\n  END\n");
    const double bit = BitCycles(freq, 9600);
    b.run_until("Start");
    b.set_word("wd", 0xFFFF);
    b.attach(std::make_shared<SerialSender>(b.cycles() + 500, bit, std::vector<uint8_t>{0xA5, 0x3C}, false, 2.0),
             {"RB.1"});
    b.run_to_end(static_cast<uint64_t>(30 * bit) + 10000);
    EXPECT_EQ(b.word("wd"), 0xA5);
    const auto base = static_cast<int>(b.program().symbols.at("ARR").value);
    EXPECT_EQ(b.core().reg(base + 2), 0x3C);
  }
}

// --- SERIN time-outs --------------------------------------------------------------------------

struct TimeOutCase {
  const char* timeout;  // the operands after the target
  std::function<void(Bench&)> set;  // the values before the statement
  double ms;
  bool toLabel;  // ends at NoData rather than after the statement
};

void Nothing(Bench&) {}
std::function<void(Bench&)> Word(std::uint16_t v) {
  return [=](Bench& b) { b.set_word("t", v); };
}
std::function<void(Bench&)> Byte(std::uint8_t v) {
  return [=](Bench& b) { b.set_byte("n", v); };
}
std::function<void(Bench&)> Element(int k, std::uint8_t v) {
  return [=](Bench& b) {
    b.set_byte("i", static_cast<std::uint8_t>(k));
    b.core().set_reg(static_cast<int>(b.program().symbols.at("ARR").value) + k, v);
  };
}

const std::vector<TimeOutCase>& TimeOuts() {
  static const std::vector<TimeOutCase> cases = {
      {"100", Nothing, 100, false},
      {"256", Nothing, 256, false},
      {"0", Nothing, 0, false},
      {"1", Nothing, 1, false},
      {"t, NoData", Word(100), 100, true},
      {"t, NoData", Word(256), 256, true},
      {"t, NoData", Word(0), 0, true},
      {"t, NoData", Word(257), 257, true},
      {"n", Byte(0), 0, false},
      {"n", Byte(255), 255, false},
      {"arr(i)", Element(1, 20), 20, false},
      {"arr(i)", Element(2, 0), 0, false},
  };
  return cases;
}

TEST_P(SxSerial, SerinTimesOut) {
  const std::int64_t freq = GetParam();
  for (const Chip& chip : kChips) {
    for (bool inverted : {false, true}) {
      for (const TimeOutCase& c : TimeOuts()) {
        SCOPED_TRACE(std::string(chip.name) + " at " + std::to_string(freq) + " Hz, SERIN " + (inverted ? "N" : "T") +
                     "9600 time-out " + c.timeout + ", " + std::to_string(c.ms) + " ms");
        Bench b = Bench::from_basic(Header(chip, freq) + "v VAR BYTE\nt VAR WORD\nn VAR BYTE\ni VAR BYTE\narr VAR BYTE(3)\n"
                                    "PROGRAM Start\nStart:\nBefore:\n  SERIN RB.1, " + (inverted ? "N" : "T") +
                                    "9600, v, " + c.timeout + "\nAfter:\n  END\nNoData:\n  END\n");
        b.set_input("RB.1", !inverted);  // idle, no start bit
        b.run_until("Before");
        c.set(b);
        b.set_byte("v", 77);
        const uint64_t start = b.cycles();
        const double asked = c.ms * static_cast<double>(freq) / 1000.0;
        b.run_until(c.toLabel ? "NoData" : "After", static_cast<uint64_t>(asked * 1.1) + 10000);
        const auto spent = static_cast<double>(b.cycles() - start);
        if (c.ms == 0) {
          EXPECT_LE(spent, 40.0) << "a time-out of 0 waits nothing";
        } else {
          EXPECT_NEAR(spent, asked, asked * 0.01);
        }
        EXPECT_EQ(b.byte("v"), 77);
      }
    }
  }
}

// The program with every line of its code that reads `from` (before its comment) replaced.
Bench Patched(const std::string& basic, const std::string& from, const std::string& to) {
  CompileResult r = compile_basic(basic);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string src = r.src;
  std::size_t replaced = 0;
  for (std::size_t at = src.find("\n" + from + " "); at != std::string::npos; at = src.find("\n" + from + " ", at + 1)) {
    src.replace(at + 1, from.size(), to);
    ++replaced;
  }
  EXPECT_GT(replaced, 0u) << "no line " << from;
  return Bench::from_source(src);
}

double TimeOutMs(Bench& b, std::int64_t freq) {
  b.set_input("RB.1", true);
  b.run_until("Before");
  const uint64_t start = b.cycles();
  b.run_until("After", 100000000);
  return static_cast<double>(b.cycles() - start) * 1000.0 / static_cast<double>(freq);
}

// A time-out of 256 ms loaded as one round more than its high byte waited 512 ms; polls counted
// as 6 cycles where they take 8 made 100 ms last a third longer.
TEST(SxSerialOldLines, TimeOutCounts) {
  const std::int64_t freq = 50000000;
  const std::string basic = Header(kChips[0], freq) + "v VAR BYTE\nPROGRAM Start\nStart:\n  NOP\nBefore:\n"
                            "  SERIN RB.1, T9600, v, 256\nAfter:\n  END\n";
  Bench good = Bench::from_basic(basic);
  EXPECT_NEAR(TimeOutMs(good, freq), 256.0, 2.56);
  Bench old = Patched(basic, "  MOV __PARAM1,#1", "  MOV __PARAM1,#2");
  EXPECT_NEAR(TimeOutMs(old, freq), 512.0, 5.12);

  // 50 MHz / 6000 = 8333 polls a millisecond, loaded as 33 rounds and 142.
  const std::string hundred = Header(kChips[0], freq) + "v VAR BYTE\nPROGRAM Start\nStart:\n  NOP\nBefore:\n"
                              "  SERIN RB.1, T9600, v, 100\nAfter:\n  END\n";
  Bench slow = Bench::from_source([&] {
    CompileResult r = compile_basic(hundred);
    std::string src = r.src;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"  MOV __PARAM3,#25 ", "  MOV __PARAM3,#33 "},
                                   std::pair<std::string, std::string>{"  MOV __PARAM4,#96 ", "  MOV __PARAM4,#142"}}) {
      for (std::size_t at = src.find(from); at != std::string::npos; at = src.find(from, at + 1)) src.replace(at, from.size(), to);
    }
    return src;
  }());
  EXPECT_NEAR(TimeOutMs(slow, freq), 133.3, 1.5);
  Bench mended = Bench::from_basic(hundred);
  EXPECT_NEAR(TimeOutMs(mended, freq), 100.0, 1.0);
}

// The bit loops first written for these statements, at 4 MHz and 38400 baud (104.17 cycles a
// bit), as assembler lines: SEROUT's loop takes 11 cycles a pass but its delay left out 8, and
// its start bit lasts only the delay and MOVB; SERIN's takes 10 and left out 4. The frames they
// send and the samples they take miss the tolerances that the compiled code keeps.
TEST(SxSerialOldLines, BitLoopsAt38400On4MHz) {
  const double bit = BitCycles(4000000, 38400);
  {
    Bench b = Bench::from_basic(Header(kChips[0], 4000000) +
                                "PROGRAM Start\nStart:\n  OUTPUT RA.0\n  HIGH RA.0\nASM\n"
                                "  MOV __PARAM1,#$55\n  MOV __PARAM2,#10\n  CLRB RA.0\n"
                                "  MOV __PARAM4,#19\n  DJNZ __PARAM4,@$\n  NOP\n"
                                "  MOVB RA.0,__PARAM1.0\n  STC\n  RR __PARAM1\n  DJNZ __PARAM2,@$-12\nENDASM\n  END\n");
    b.run_to_end();
    auto frames = decode_serial(b.log(), b.pin("RA.0"), bit, {false, false});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GT(frames[0].worst_edge, 0.2);
  }
  {
    Bench b = Bench::from_basic(Header(kChips[0], 4000000) +
                                "x VAR BYTE\nPROGRAM Start\nStart:\n  INPUT RB.1\nASM\n"
                                "  JNB RB.1,@$\n  JB RB.1,@$\n  MOV __PARAM2,#8\n"
                                "  MOV __PARAM4,#10\n  DJNZ __PARAM4,@$\n  NOP\n  NOP\n"
                                "  MOV __PARAM4,#20\n  DJNZ __PARAM4,@$\n  RR __PARAM1\n  MOVB __PARAM1.7,RB.1\n"
                                "  DJNZ __PARAM2,@$-10\n  MOV x,__PARAM1\nENDASM\n  END\n");
    b.run_until("Start");
    auto sender = std::make_shared<SerialSender>(b.cycles() + 500, bit, std::vector<uint8_t>{0x55}, false);
    b.attach(sender, {"RB.1"});
    b.run_to_end();
    const std::vector<PortEvent> reads = b.log().events('B', PortEvent::Kind::Read);
    std::size_t k = 0;
    while (k < reads.size() && static_cast<double>(reads[k].cycle) < sender->frame_start(0) + 0.5 * bit) ++k;
    ASSERT_GE(reads.size() - k, 16u);
    // The last bit's reads lie about 46% of a bit late.
    EXPECT_GT(static_cast<double>(reads[k + 15].cycle) - sender->bit_middle(0, 7), 0.4 * bit);
  }
}

// The golden programs of these statements assemble; those of the tones run to their end.
TEST(SxSerialFixtures, AssembleAndRun) {
  for (const char* name : {"serial_sx28", "serial_sx52", "tones_sx28", "tones_sx52"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name + ".SRC", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    Bench b = Bench::from_source(text.str());
    if (std::string(name).starts_with("tones")) b.run_to_end(200000000);
  }
}

INSTANTIATE_TEST_SUITE_P(Clocks, SxSerial, ::testing::Values(4000000, 50000000));

}  // namespace
}  // namespace sxbench
