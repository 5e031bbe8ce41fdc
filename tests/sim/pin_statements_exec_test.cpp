// HIGH, LOW, TOGGLE, INPUT, OUTPUT and REVERSE run on the chip: each leaves the latches and the
// direction register as it says, changes no other bit of them, keeps the shadow of the small
// chips equal to the register, and turns a pin to an output only with its new level already in
// the latch. The direction templates that the device statements put in front of their code are
// run on their own too.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"
#include "support/statement_rig.hpp"
#include "core/bank.hpp"
#include "core/pin_direction.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

std::string ChipName(const ::testing::TestParamInfo<Chip>& info) { return info.param.name; }

// Some pins are outputs from the start, so that a change of one bit shows against the others.
std::string Program(const Chip& chip, const std::string& code) {
  return std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" +
         "oa PIN RA.3 OUTPUT\nob PIN RB.5 OUTPUT\nob2 PIN RB.6 OUTPUT\noc PIN RC.2 OUTPUT\n" +
         "PROGRAM Start\nStart:\n" + code + "\nDone:\n  END\n";
}

using Map = std::function<std::uint8_t(std::uint8_t)>;

struct PinCase {
  const char* code;
  char port;
  Map direction;  // the direction register after the statement, from the one before
  Map latch;      // the latches after, from the ones before
};

std::uint8_t Same(std::uint8_t v) { return v; }

const PinCase kCases[] = {
    {"HIGH RA.0", 'A', [](std::uint8_t d) { return std::uint8_t(d & ~0x01); }, [](std::uint8_t l) { return std::uint8_t(l | 0x01); }},
    {"LOW RA.3", 'A', [](std::uint8_t d) { return std::uint8_t(d & ~0x08); }, [](std::uint8_t l) { return std::uint8_t(l & ~0x08); }},
    {"LOW RB", 'B', [](std::uint8_t) { return std::uint8_t(0); }, [](std::uint8_t) { return std::uint8_t(0); }},
    {"HIGH RB", 'B', [](std::uint8_t) { return std::uint8_t(0); }, [](std::uint8_t) { return std::uint8_t(0xFF); }},
    {"TOGGLE RC.7", 'C', [](std::uint8_t d) { return std::uint8_t(d & ~0x80); }, [](std::uint8_t l) { return std::uint8_t(l ^ 0x80); }},
    {"TOGGLE RC.7\n  TOGGLE RC.7", 'C', [](std::uint8_t d) { return std::uint8_t(d & ~0x80); }, Same},
    {"TOGGLE RB", 'B', [](std::uint8_t) { return std::uint8_t(0); }, [](std::uint8_t l) { return std::uint8_t(l ^ 0xFF); }},
    {"INPUT RB.5", 'B', [](std::uint8_t d) { return std::uint8_t(d | 0x20); }, Same},
    {"OUTPUT RB.1", 'B', [](std::uint8_t d) { return std::uint8_t(d & ~0x02); }, Same},
    {"REVERSE RB.5", 'B', [](std::uint8_t d) { return std::uint8_t(d ^ 0x20); }, Same},
    {"REVERSE RB.4", 'B', [](std::uint8_t d) { return std::uint8_t(d ^ 0x10); }, Same},
    {"INPUT RB", 'B', [](std::uint8_t) { return std::uint8_t(0xFF); }, Same},
    {"OUTPUT RC", 'C', [](std::uint8_t) { return std::uint8_t(0); }, Same},
    {"REVERSE RB", 'B', [](std::uint8_t d) { return std::uint8_t(~d); }, Same},
};

class SxPinStatements : public ::testing::TestWithParam<Chip> {};

TEST_P(SxPinStatements, ChangeTheirBitsOnly) {
  const Chip& chip = GetParam();
  for (const PinCase& c : kCases) {
    SCOPED_TRACE(c.code);
    Bench b = Bench::from_basic(Program(chip, std::string("  ") + c.code));
    b.run_until("Start");
    const std::uint8_t latch = 0x5A;
    b.set_port(c.port, latch);
    const std::uint8_t direction = b.direction(c.port);
    std::uint8_t others[3];
    for (char p : {'A', 'B', 'C'}) others[p - 'A'] = b.direction(p);
    const std::uint64_t start = b.cycles();
    b.run_until("Done");
    // The log: one direction write per statement, and the last one leaves the value expected.
    std::vector<PortEvent> writes;
    for (const PortEvent& e : b.log().direction_writes(c.port)) {
      if (e.cycle >= start) writes.push_back(e);
    }
    const std::size_t statements = std::string(c.code).find('\n') == std::string::npos ? 1 : 2;
    ASSERT_EQ(writes.size(), statements);
    EXPECT_EQ(writes.back().direction, c.direction(direction));
    EXPECT_EQ(b.direction(c.port), c.direction(direction));
    EXPECT_EQ(b.port(c.port), c.latch(latch));
    if (!IsBig(chip)) {
      EXPECT_EQ(b.byte(std::string("__TRIS") + c.port), b.direction(c.port)) << "the shadow follows the register";
    }
    // Nothing else of the chip's ports changed.
    for (char other : {'A', 'B', 'C'}) {
      if (other != c.port) {
        EXPECT_EQ(b.direction(other), others[other - 'A']) << "port " << other;
      }
    }
  }
}

// A pin that turns to an output drives its new level from that moment: HIGH never drives it low.
TEST_P(SxPinStatements, TurnsToAnOutputWithTheNewLevel) {
  const Chip& chip = GetParam();
  Bench b = Bench::from_basic(Program(chip, "  HIGH RB.0\n  LOW RB.1"));
  b.run_until("Start");
  b.set_port('B', 0x02);  // RB.0 latched low, RB.1 latched high, both inputs
  const std::uint64_t start = b.cycles();
  b.run_until("Done");
  for (const char* pin : {"RB.0", "RB.1"}) {
    std::vector<Edge> edges = b.edges(pin);
    std::vector<Drive> since;
    for (const Edge& e : edges) {
      if (e.cycle >= start) since.push_back(e.drive);
    }
    ASSERT_EQ(since.size(), 1u) << pin;
    EXPECT_EQ(since[0], std::string(pin) == "RB.0" ? Drive::High : Drive::Low) << pin;
  }
}

// Bits in RAM and bits of elements are only set, cleared or inverted; no direction changes.
TEST_P(SxPinStatements, BitsInRamAndInElements) {
  const Chip& chip = GetParam();
  Bench b = Bench::from_basic(std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" +
                              "x VAR BYTE\nflag VAR BIT\narr VAR BYTE(4)\nPROGRAM Start\nStart:\n" +
                              "  HIGH flag\n  TOGGLE x\n  HIGH arr(x).2\n  TOGGLE arr(1).7\n  LOW arr(1).0\nDone:\n  END\n");
  b.run_until("Start");
  b.set_bit("flag", false);
  b.set_byte("x", 0xFC);  // inverted to 3: arr(3)
  const int arr = static_cast<int>(b.program().symbols.at("ARR").value);
  b.core().set_reg(arr + 1, 0x01);
  b.core().set_reg(arr + 3, 0x00);
  const std::uint8_t directionB = b.direction('B');
  b.run_until("Done");
  EXPECT_TRUE(b.bit("flag"));
  EXPECT_EQ(b.byte("x"), 3);
  EXPECT_EQ(b.core().reg(arr + 3), 0x04);
  EXPECT_EQ(b.core().reg(arr + 1), 0x80);
  EXPECT_EQ(b.direction('B'), directionB);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxPinStatements, ::testing::ValuesIn(kChips), ChipName);

std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(VORTEL_FIXTURES) + "/" + name);
  if (!in) throw BenchError("cannot read fixture " + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The golden programs run from reset to their END on their chips without a fault.
TEST(SxPinFixtures, RunToTheirEnd) {
  for (const char* name : {"pins_sx20.bas", "pins_sx28.bas", "pins_sx48.bas", "pins_sx52.bas"}) {
    SCOPED_TRACE(name);
    Bench b = Bench::from_basic(ReadFixture(name));
    b.run_to_end();
  }
}

// --- The templates of the device statements -------------------------------------------------

// A program compiled for the chip whose "  NOP" after Mark: is replaced by `code`.
Bench WithCode(const Chip& chip, const std::string& code) {
  CompileResult r = compile_basic(Program(chip, "Mark:\n  NOP"));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::string src = r.src;
  std::size_t mark = src.find("\nMark:");
  std::size_t nop = src.find("  NOP", mark);
  std::size_t end = src.find('\n', nop);
  src.replace(nop, end - nop, code);
  return Bench::from_source(src);
}

class SxDirectionTemplates : public ::testing::TestWithParam<Chip> {};

// The prologue makes the pin an input or an output, changes no other bit, keeps the shadow equal
// to the register and restores the bank; the select in either order and the bit write do the same.
TEST_P(SxDirectionTemplates, PrologueAndItsParts) {
  const Chip& chip = GetParam();
  for (bool input : {true, false}) {
    for (int form = 0; form < 3; ++form) {
      SCOPED_TRACE(std::string(input ? "input" : "output") + " form " + std::to_string(form));
      vortel::testing::StatementRig rig(chip);
      vortel::Operand pin;
      vortel::InitBitVar(pin, "RB.6", "RB", 6, 6);
      vortel::CodeSink sink = vortel::CodeSink::Writing(rig.st);
      int words = 0;
      if (form == 0) {
        words = vortel::PinDirectionPrologue(rig.st, sink, pin, input);
      } else {
        words = form == 1 ? vortel::SelectDirectionShadow(rig.st, sink, 6)
                          : vortel::SelectDirectionShadowModeFirst(rig.st, sink, 6);
        words += vortel::WriteDirectionBit(sink, pin, input);
        words += vortel::RestoreBank(rig.st, sink);
      }
      std::string code = rig.TakeCode();
      vortel::CodeSink counting = vortel::CodeSink::Counting();
      EXPECT_EQ(vortel::PinDirectionPrologue(rig.st, counting, pin, input), words);
      Bench b = WithCode(chip, "Code0:\n" + code + "Code1:");
      b.run_until("Start");
      const std::uint8_t before = b.direction('B');  // RB.5 and RB.6 outputs
      const std::uint8_t fsr = b.fsr();
      b.run_until("Code1");
      EXPECT_EQ(b.program().label("Code1") - b.program().label("Code0"), words) << code;
      EXPECT_EQ(b.direction('B'), input ? (before | 0x40) : (before & ~0x40)) << code;
      // BANK sets only the bank bits of FSR (7:5) on the small chips.
      const std::uint8_t bankBits = IsBig(chip) ? 0xFF : 0xE0;
      EXPECT_EQ(b.fsr() & bankBits, fsr & bankBits) << "bank restored";
      if (!IsBig(chip)) {
        EXPECT_EQ(b.byte("__TRISB"), b.direction('B'));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, SxDirectionTemplates, ::testing::ValuesIn(kChips), ChipName);

}  // namespace
}  // namespace sxbench
