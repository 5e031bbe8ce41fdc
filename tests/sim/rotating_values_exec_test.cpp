// Call arguments and RETURN values that move W and the work registers round among themselves,
// run on the chip: each value is the one its operand had when the statement began, whatever
// order the loads need. W is lost by every load that goes through it, so where a load must come
// before one that reads W, W waits in a work register that no value fills. A list that leaves
// no register to carry a value (or W) over is refused with error 10.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") +
         "\nFREQ 4_000_000\n";
}

struct RotatingCase {
  const char* list;            // the values, as a call writes its arguments
  int count;                   // bytes the list fills
  std::array<int, 6> before;   // W, then __PARAM1 to __PARAM5, when the statement begins
  std::vector<int> expected;   // the bytes in __PARAM1 onward; empty: refused with error 10
};

constexpr std::array<int, 6> kSet = {5, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr std::array<int, 6> kZeros = {0, 0, 0, 0, 0, 0};
constexpr std::array<int, 6> kEdges = {128, 255, 1, 127, 0, 128};

// The statements that set the registers and then W: setting a register goes through W.
std::string SetRegisters(const std::array<int, 6>& before) {
  std::string s;
  for (int n = 1; n <= 5; ++n) {
    s += "  \\ MOV __PARAM" + std::to_string(n) + ",#" + std::to_string(before[static_cast<std::size_t>(n)]) + "\n";
  }
  return s + "  W = " + std::to_string(before[0]) + "\n";
}

std::string Declarations(int count) {
  std::string s = "a1 VAR BYTE\na2 VAR BYTE\na3 VAR BYTE\na4 VAR BYTE\na5 VAR BYTE\n";
  s += "Take SUB " + std::to_string(count) + "\n";
  s += "Give FUNC " + std::to_string(count) + "\n";
  return s;
}

// Take copies its arguments into a1 onward; Give sets the registers and returns the list.
std::string Program(const Chip& chip, const RotatingCase& c, bool asReturn) {
  std::string copy;
  for (int n = 1; n <= c.count; ++n) {
    copy += "  \\ MOV a" + std::to_string(n) + ",__PARAM" + std::to_string(n) + "\n";
  }
  std::string s = Header(chip) + Declarations(c.count) + "PROGRAM Start\n";
  s += "SUB Take\n" + copy + "ENDSUB\n";
  s += "FUNC Give\n" + SetRegisters(c.before) + "  RETURN " + c.list + "\nENDFUNC\n";
  s += "Start:\n";
  if (asReturn) {
    s += "  GOSUB Give\n" + copy;
  } else {
    s += SetRegisters(c.before) + "  Take " + c.list + "\n";
  }
  return s + "  END\n";
}

class SxRotatingValues : public ::testing::TestWithParam<Chip> {};

const RotatingCase kCases[] = {
    // W twice (once through "-"), then registers that W's own loads overwrite.
    {"W, -W, -__PARAM1, __PARAM2", 4, kSet, {5, 0xFB, 0xEF, 0x22}},
    {"W, -W, -__PARAM1, __PARAM2", 4, kZeros, {0, 0, 0, 0}},
    {"W, -W, -__PARAM1, __PARAM2", 4, kEdges, {128, 128, 1, 1}},
    {"~W, __PARAM1, __PARAM2", 3, kSet, {0xFA, 0x11, 0x22}},
    {"~W, __PARAM1, __PARAM2", 3, kEdges, {127, 255, 1}},
    {"-__PARAM2, W, ~__PARAM1, __PARAM3", 4, kSet, {0xDE, 5, 0xEE, 0x33}},
    {"-__PARAM2, W, ~__PARAM1, __PARAM3", 4, kEdges, {255, 128, 0, 127}},
    {"W, __PARAM1, __PARAM2, __PARAM3", 4, kSet, {5, 0x11, 0x22, 0x33}},
    {"-W, __PARAM1", 2, kSet, {0xFB, 0x11}},
    {"__PARAM2, -W", 2, kEdges, {1, 128}},
    // W beside a swap and a rotation of registers.
    {"__PARAM2, __PARAM1, W", 3, kSet, {0x22, 0x11, 5}},
    {"__PARAM2, __PARAM3, __PARAM1, -W", 4, kSet, {0x22, 0x33, 0x11, 0xFB}},
    {"-W, __PARAM3, __PARAM2", 3, kEdges, {128, 127, 1}},
    // A constant is loaded last: its register keeps W meanwhile.
    {"W, __PARAM1, __PARAM2, __PARAM3, 7", 5, kSet, {5, 0x11, 0x22, 0x33, 7}},
    {"-W, ~__PARAM1, __PARAM2, -__PARAM3, 0", 5, kEdges, {128, 0, 1, 129, 0}},
    // Every register a value's and every value reads a register or W: nothing to carry over.
    {"-W, __PARAM1, __PARAM2, __PARAM3, __PARAM4", 5, kSet, {}},
    {"W, -W, __PARAM1, __PARAM2, __PARAM3", 5, kSet, {}},
    {"W, -W, ~__PARAM1, -__PARAM2, __PARAM3", 5, kSet, {}},
    {"__PARAM2, __PARAM3, __PARAM4, __PARAM5, __PARAM1", 5, kSet, {}},
    {"__PARAM5, __PARAM4, __PARAM3, __PARAM2, __PARAM1", 5, kSet, {}},
};

TEST_P(SxRotatingValues, CallArgumentsAndReturnValues) {
  for (const RotatingCase& c : kCases) {
    for (const bool asReturn : {false, true}) {
      SCOPED_TRACE(std::string(asReturn ? "RETURN " : "Take ") + c.list + " from W = " + std::to_string(c.before[0]));
      const std::string basic = Program(GetParam(), c, asReturn);
      if (c.expected.empty()) {
        const CompileResult r = compile_basic(basic);
        EXPECT_NE(r.exit_code, 0);
        EXPECT_NE(r.err.find("INVALID NUMBER OF PARAMETERS"), std::string::npos) << r.err;
        continue;
      }
      try {
        Bench b = Bench::from_basic(basic);
        b.run_to_end();
        for (int n = 1; n <= c.count; ++n) {
          EXPECT_EQ(b.byte("a" + std::to_string(n)), c.expected[static_cast<std::size_t>(n - 1)]) << "byte " << n;
        }
      } catch (const BenchError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, SxRotatingValues, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<Chip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sxbench
