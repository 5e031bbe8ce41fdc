// Values placed in the work registers, run on the chip: call arguments and RETURN values that
// are themselves work registers get the values those registers had when the statement began,
// and W serves as an array index wherever an element is read (arguments, RETURN values,
// assignments, mode registers).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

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

// The routines copy what they received into a1 to a3.
const char* const kDeclarations = R"(a1 VAR BYTE
a2 VAR BYTE
a3 VAR BYTE
r0 VAR BYTE
r1 VAR BYTE
arr VAR BYTE(8)
big VAR BYTE(20)
Take3 SUB 3
Take2 SUB 2
Swap2 FUNC 2, 2
Pick FUNC 2, 1
five VAR BYTE(5)
wc WCON 200
GiveFive FUNC 5
GiveWc FUNC 2
a4 VAR BYTE
a5 VAR BYTE
Take5 SUB 5
Outer SUB 2
Take4 SUB 4
)";

const char* const kRoutines = R"(SUB Take3
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV a3,__PARAM3
ENDSUB
SUB Take2
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
ENDSUB
FUNC Swap2
  RETURN __PARAM2, __PARAM1
ENDFUNC
FUNC Pick
  W = __PARAM1
  RETURN arr(W), W
ENDFUNC
SUB Take5
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV a3,__PARAM3
  \ MOV a4,__PARAM4
  \ MOV a5,__PARAM5
ENDSUB
SUB Take4
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV a3,__PARAM3
  \ MOV a4,__PARAM4
ENDSUB
SUB Outer
  Take2 __PARAM2, __PARAM1
ENDSUB
FUNC GiveFive
  RETURN five
ENDFUNC
FUNC GiveWc
  RETURN wc
ENDFUNC
)";

// The work registers before each statement.
const char* const kSetRegisters = "  \\ MOV __PARAM1,#$11\n  \\ MOV __PARAM2,#$22\n  \\ MOV __PARAM3,#$33\n";

Bench Build(const Chip& chip, const std::string& body) {
  return Bench::from_basic(Header(chip) + kDeclarations + "PROGRAM Start\n" + kRoutines + "Start:\n" + body +
                           "Done:\n  END\n");
}

// The address through FSR of element i: on the small chips an array of more than 16 bytes keeps
// to the upper half of each bank window.
int ElementAddress(const Bench& b, const std::string& array, int i, bool spread) {
  const Symbol* s = b.program().find(array);
  if (s == nullptr) throw BenchError("no symbol " + array);
  return spread ? ((s->value + (i & 0xF0) + i) | 0x10) : s->value + i;
}

// arr(i) holds $A0 + i, big(i) holds $C0 + i.
void FillArrays(Bench& b, bool small) {
  for (int i = 0; i < 8; ++i) b.core().set_reg(ElementAddress(b, "arr", i, false), static_cast<uint8_t>(0xA0 + i));
  for (int i = 0; i < 20; ++i) b.core().set_reg(ElementAddress(b, "big", i, small), static_cast<uint8_t>(0xC0 + i));
}

Bench Started(const Chip& chip, const std::string& body) {
  Bench b = Build(chip, body);
  b.run_until("Start");
  FillArrays(b, !IsBig(chip));
  return b;
}

class SxValuePlacement : public ::testing::TestWithParam<Chip> {};

// Every order of __PARAM1 to __PARAM3 as the three arguments: each a cycle, a swap or no move;
// with the registers at distinct boundary values.
TEST_P(SxValuePlacement, EveryPermutationOfThreeWorkRegisters) {
  const std::array<std::array<int, 3>, 2> valueSets = {{{0x11, 0x22, 0x33}, {0, 128, 255}}};
  for (const std::array<int, 3>& values : valueSets) {
    std::string set;
    for (int n = 0; n < 3; ++n) {
      set += "  \\ MOV __PARAM" + std::to_string(n + 1) + ",#" + std::to_string(values[static_cast<std::size_t>(n)]) + "\n";
    }
    std::array<int, 3> order = {1, 2, 3};
    do {
      std::string args;
      for (int n : order) args += (args.empty() ? "__PARAM" : ", __PARAM") + std::to_string(n);
      SCOPED_TRACE("Take3 " + args + " from " + set);
      Bench b = Started(GetParam(), set + "  Take3 " + args + "\n");
      b.run_to_end();
      EXPECT_EQ(b.byte("a1"), values[static_cast<std::size_t>(order[0] - 1)]);
      EXPECT_EQ(b.byte("a2"), values[static_cast<std::size_t>(order[1] - 1)]);
      EXPECT_EQ(b.byte("a3"), values[static_cast<std::size_t>(order[2] - 1)]);
    } while (std::next_permutation(order.begin(), order.end()));
  }
}

TEST_P(SxValuePlacement, WorkRegistersAmongOtherArguments) {
  Bench b = Started(GetParam(), std::string(kSetRegisters) + "  Take3 5, __PARAM1, __PARAM2\nOne:\n" +
                                    kSetRegisters + "  Take2 __PARAM2, __PARAM1\nTwo:\n" + kSetRegisters +
                                    "  \\ MOV __PARAM1,#2\n  Take2 5, arr(__PARAM1)\nThree:\n" + kSetRegisters +
                                    "  \\ MOV __PARAM2,#3\n  Take3 arr(__PARAM2), __PARAM2, 9\n");
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 5);
  EXPECT_EQ(b.byte("a2"), 0x11);
  EXPECT_EQ(b.byte("a3"), 0x22);
  b.run_until("Two");
  EXPECT_EQ(b.byte("a1"), 0x22);
  EXPECT_EQ(b.byte("a2"), 0x11);
  b.run_until("Three");
  EXPECT_EQ(b.byte("a1"), 5);
  EXPECT_EQ(b.byte("a2"), 0xA2);
  b.run_to_end();
  EXPECT_EQ(b.byte("a1"), 0xA3);
  EXPECT_EQ(b.byte("a2"), 3);
  EXPECT_EQ(b.byte("a3"), 9);
}

// All five registers are arguments: the swap waits in the register of the constant, which is
// loaded last.
TEST_P(SxValuePlacement, SwapWithEveryRegisterAnArgument) {
  Bench b = Started(GetParam(), std::string(kSetRegisters) + "  \\ MOV __PARAM4,#$44\n" +
                                    "  Take5 __PARAM1, __PARAM2, __PARAM4, __PARAM3, 7\n");
  b.run_to_end();
  EXPECT_EQ(b.byte("a1"), 0x11);
  EXPECT_EQ(b.byte("a2"), 0x22);
  EXPECT_EQ(b.byte("a3"), 0x44);
  EXPECT_EQ(b.byte("a4"), 0x33);
  EXPECT_EQ(b.byte("a5"), 7);
}

// A routine that passes its own arguments on, swapped; a function call in an assignment.
TEST_P(SxValuePlacement, RoutinesPassTheirArgumentsOn) {
  Bench b = Started(GetParam(), "  Outer $11, $22\nOne:\n" + std::string(kSetRegisters) +
                                    "  r1 = Swap2 __PARAM2, __PARAM1\n");
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 0x22);
  EXPECT_EQ(b.byte("a2"), 0x11);
  b.run_to_end();
  EXPECT_EQ(b.byte("r1"), 0x11);  // Swap2 got $22, $11 and gave back $11, $22
}

TEST_P(SxValuePlacement, ReturnThatSwapsWorkRegisters) {
  Bench b = Started(GetParam(), "  GOSUB Swap2, $11, $22\n  \\ MOV a1,__PARAM1\n  \\ MOV a2,__PARAM2\n");
  b.run_to_end();
  EXPECT_EQ(b.byte("a1"), 0x22);
  EXPECT_EQ(b.byte("a2"), 0x11);
}

// A whole array comes back with all its bytes; a small word constant with a clear high byte.
TEST_P(SxValuePlacement, ReturnOfAWholeArrayAndOfAWordConstant) {
  Bench b = Started(GetParam(), "  \\ MOV __PARAM2,#$55\n  GOSUB GiveWc\n  \\ MOV a1,__PARAM1\n  \\ MOV a2,__PARAM2\n"
                                "  GOSUB GiveFive\n");
  for (int i = 0; i < 5; ++i) b.core().set_reg(ElementAddress(b, "five", i, false), static_cast<uint8_t>(0x80 + i));
  b.run_to_end();
  EXPECT_EQ(b.byte("a1"), 200);
  EXPECT_EQ(b.byte("a2"), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.byte("__PARAM" + std::to_string(i + 1)), 0x80 + i) << "byte " << i;
}

// W = 2 then arr(W) reads arr(2); on the small chip big is spread over the bank windows.
TEST_P(SxValuePlacement, WIndexesAnElement) {
  const int indexes[] = {0, 1, 7};
  for (int i : indexes) {
    SCOPED_TRACE("index " + std::to_string(i));
    Bench b = Started(GetParam(), "  W = " + std::to_string(i) + "\n  r0 = arr(W)\n  W = " + std::to_string(i + 10) +
                                      "\n  r1 = big(W)\n");
    b.run_to_end();
    EXPECT_EQ(b.byte("r0"), 0xA0 + i);
    EXPECT_EQ(b.byte("r1"), 0xC0 + i + 10);
  }
  Bench b = Started(GetParam(), "  W = 17\n  r1 = big(W)\n  W = 2\n  r0 = arr(W)\n  W = 6\n  W = arr(W)\n"
                                "  a1 = W\n");
  b.run_to_end();
  EXPECT_EQ(b.byte("r1"), 0xC0 + 17);
  EXPECT_EQ(b.byte("r0"), 0xA2);
  EXPECT_EQ(b.byte("a1"), 0xA6);
}

// W as an index among call arguments, next to W itself and to other values; and in RETURN.
TEST_P(SxValuePlacement, WIndexInArgumentsAndReturnValues) {
  Bench b = Started(GetParam(), "  W = 3\n  Take3 7, arr(W), W\nOne:\n  W = 17\n  Take2 big(W), arr(W)\nTwo:\n"
                                "  W = 5\n  Take3 -W, big(W), W\nThree:\n"
                                "  r0 = Pick 6\n  \\ MOV r1,__PARAM2\n");
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 7);
  EXPECT_EQ(b.byte("a2"), 0xA3);
  EXPECT_EQ(b.byte("a3"), 3);
  b.run_until("Two");
  // arr has 8 bytes: arr(17) is the byte 17 places on, which is whatever RAM holds; only
  // big(17) is checked, and that the second index read W again.
  EXPECT_EQ(b.byte("a1"), 0xC0 + 17);
  b.run_until("Three");
  EXPECT_EQ(b.byte("a1"), 0xFB);  // -5
  EXPECT_EQ(b.byte("a2"), 0xC5);
  EXPECT_EQ(b.byte("a3"), 5);
  b.run_to_end();
  EXPECT_EQ(b.byte("r0"), 0xA6);
  EXPECT_EQ(b.byte("r1"), 6);
}

// Two elements indexed by W take it back from a spare register; the register is free again
// for the value that must wait until __PARAM2 has been read.
TEST_P(SxValuePlacement, TwoElementsIndexedByWBesideWorkRegisters) {
  Bench b = Started(GetParam(), std::string(kSetRegisters) + "  W = 6\n  Take4 arr(W), big(W), __PARAM3, -__PARAM2\n"
                                "One:\n" + kSetRegisters + "  W = 5\n  Take5 arr(W), big(W), __PARAM3, -__PARAM2, 9\n");
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 0xA6);
  EXPECT_EQ(b.byte("a2"), 0xC6);
  EXPECT_EQ(b.byte("a3"), 0x33);
  EXPECT_EQ(b.byte("a4"), 0xDE);  // -$22
  b.run_to_end();
  EXPECT_EQ(b.byte("a1"), 0xA5);
  EXPECT_EQ(b.byte("a2"), 0xC5);
  EXPECT_EQ(b.byte("a3"), 0x33);
  EXPECT_EQ(b.byte("a4"), 0xDE);
  EXPECT_EQ(b.byte("a5"), 9);
}

// A mode register written from an element that W indexes (the big chip selects the mode
// through W).
TEST_P(SxValuePlacement, WIndexInModeRegisterSource) {
  const bool big = IsBig(GetParam());
  Bench b = Started(GetParam(), "  W = 4\n  PLP_B = arr(W)\n  W = 18\n  PLP_C = big(W)\n");
  b.run_to_end();
  const int plp = big ? 0x1E : 0x0E;
  EXPECT_EQ(b.core().control(1, plp), 0xA4);
  EXPECT_EQ(b.core().control(2, plp), 0xC0 + 18);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxValuePlacement, ::testing::ValuesIn(kChips),
                         [](const ::testing::TestParamInfo<Chip>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sxbench
