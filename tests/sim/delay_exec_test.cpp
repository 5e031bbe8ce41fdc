// EmitDelay run on the bench: at 4 MHz and 50 MHz the code waits exactly the cycles asked for,
// across the lengths where the loops change (one, two and three counters, full counters, the
// lengths the padding has to fill), and beyond the longest single set of loops. Every jump of
// the loops must land on an instruction (the bench faults otherwise), and the word count must be
// the one the code assembles to.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codegen_exec.hpp"
#include "core/delay.hpp"

namespace vortel::exec {
namespace {

using sxbench::Bench;

constexpr std::int64_t kFrequencies[] = {4000000, 50000000};

// Cycle counts around every place where the loops change shape.
std::vector<std::int64_t> InterestingCycles() {
  std::vector<std::int64_t> c;
  for (std::int64_t n = 1; n <= 40; ++n) c.push_back(n);
  for (std::int64_t n = 1270; n <= 1300; ++n) c.push_back(n);  // the inner counter runs out
  for (std::int64_t k : {1, 2, 38, 39, 128, 254, 255}) {
    for (std::int64_t d = -8; d <= 16; d += 3) c.push_back(1283 * k + 1280 + d);
  }
  for (std::int64_t n = 328440; n <= 328475; ++n) c.push_back(n);  // the middle counter runs out
  for (std::int64_t k : {1, 2, 3}) {
    for (std::int64_t d = -6; d <= 12; d += 2) c.push_back(328451 * k + 328449 + d);
  }
  c.push_back(5 * 65537);  // the outer counter's multiple
  c.push_back(327700);     // 6554 microseconds at 50 MHz
  c.push_back(1000000);
  return c;
}

struct Measured {
  int words;
  std::uint64_t cycles;
};

// Emits the delay for us microseconds with the given overhead, runs it and measures it.
Measured RunDelay(const Chip& chip, std::int64_t freq, double us, std::int32_t overhead, std::uint64_t limit) {
  StatementRig rig(chip);
  rig.st.Freq = freq;
  int counted = Counted(rig.st, EmitDelay, overhead, us);
  EXPECT_EQ(rig.TakeCode(), "") << "counting wrote code";
  int words = Written(rig.st, EmitDelay, overhead, us);
  EXPECT_EQ(words, counted);
  std::string code = rig.TakeCode();
  Bench b = Assemble(rig, code);
  EXPECT_EQ(CodeWords(b), words) << code;
  b.run_until("code_begin");
  std::uint64_t start = b.cycles();
  b.run_until("code_end", limit);
  return {words, b.cycles() - start};
}

TEST(SxDelay, WaitsExactlyTheCyclesAskedFor) {
  for (std::int64_t freq : kFrequencies) {
    double perUs = static_cast<double>(freq) / 1000000.0;
    for (std::int64_t cycles : InterestingCycles()) {
      SCOPED_TRACE(IntText(freq) + " Hz, " + IntText(cycles) + " cycles");
      Measured m = RunDelay(kSX28, freq, static_cast<double>(cycles) / perUs, 0, 2 * cycles + 100);
      EXPECT_EQ(m.cycles, static_cast<std::uint64_t>(cycles));
    }
  }
}

// The overhead the caller's code spends comes off the wait.
TEST(SxDelay, LeavesOutTheCallersOverhead) {
  struct Case {
    std::int64_t freq;
    double us;
    std::int32_t overhead;
    std::uint64_t cycles;
  };
  const Case cases[] = {
      {50000000, 1000, 5, 49995},  {50000000, 1, 0, 50},    {4000000, 1, 0, 4},
      {4000000, 1000, 5, 3995},    {4000000, 2, 5, 3},      {50000000, 6554, 0, 327700},
      {4000000, 65535, 5, 262135}, {50000000, 0.5, 10, 15}, {4000000, 0.375, 0, 2},  // 1.5 cycles: 2
  };
  for (const Chip& chip : kChips) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + " " + IntText(c.freq) + " Hz, " + std::to_string(c.us) + " us");
      Measured m = RunDelay(chip, c.freq, c.us, c.overhead, 2 * c.cycles + 100);
      EXPECT_EQ(m.cycles, c.cycles);
    }
  }
}

// Beyond one set of three loops (about 84 million cycles) the sets repeat.
TEST(SxDelay, LongerThanOneSetOfLoops) {
  const std::int64_t longest = 10 + 255 * 328451 + 255 * 1283 + 5 * 256 + 4;
  // One full set and a rest that only padding makes.
  for (std::int64_t cycles : {longest + 7}) {
    SCOPED_TRACE(IntText(cycles) + " cycles");
    Measured m = RunDelay(kSX52, 50000000, static_cast<double>(cycles) / 50.0, 0,
                          static_cast<std::uint64_t>(cycles) + 100);
    EXPECT_EQ(m.cycles, static_cast<std::uint64_t>(cycles));
  }
}

}  // namespace
}  // namespace vortel::exec
