// One-byte element destinations, the forms one at a time: copies of every kind, W as an operand,
// ABS and SGN, function results over several bytes, port shadows, locals, constants that only
// the assembler knows, and the bank forms (BANK 0, BANK naming a variable, indexes in the global
// registers), on a small (SX28) and a big (SX52) chip.
#include <gtest/gtest.h>

#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + ", OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n";
}

class SxElementForms : public ::testing::TestWithParam<Chip> {
 protected:
  // The scalars after g1..g3 lie in a bank window; ig sits in the global registers.
  Bench Build(const std::string& decls, const std::string& body, const std::string& first = "") {
    const std::string text = Header(GetParam()) + first + "ig VAR BYTE\ng1 VAR BYTE\ng2 VAR BYTE\ng3 VAR BYTE\n" +
                             "cc VAR BYTE\ndd VAR BYTE\nia VAR BYTE\nwv VAR BYTE\nfa VAR BIT\n" +
                             "arr VAR BYTE(16)\nbrr VAR BYTE(16)\ncrr VAR BYTE(40)\n" + decls +
                             "PROGRAM Start\n" + body;
    return Bench::from_basic(text);
  }
  int Element(Bench& b, const char* array, int i) {
    const int base = static_cast<int>(b.program().find(array)->value);
    if (std::string(array) == "crr" && !IsBig(GetParam())) return (base + i + (i & 0xF0)) | 0x10;
    return base + i;
  }
};

struct Case {
  const char* statement;
  int cc, dd, w, before, expected;  // before: arr(ia)'s value before the statement
};

// Each statement (Q the destination) into arr(ia) with ia = 5 (in the bank window) and into arr(ig) with ig = 5 (a
// global index), from cc, dd and W as given.
const Case kCases[] = {
    {"Q = W", 0, 0, 99, 0, 99},
    {"Q = -cc", 3, 0, 0, 0, 253},
    {"Q = ~cc", 3, 0, 0, 0, 252},
    {"Q = -g1", 0, 0, 0, 0, 253},  // g1 = 3, a global register
    {"Q = ~5", 0, 0, 0, 7, 250},
    {"Q = -5", 0, 0, 0, 7, 251},
    {"Q = -0", 0, 0, 0, 7, 0},
    {"Q = 300", 0, 0, 0, 7, 44},
    {"Q = fa", 0, 0, 0, 7, 1},      // fa = 1
    {"Q = -fa", 0, 0, 0, 7, 255},
    {"Q = ~fa", 0, 0, 0, 7, 0},
    {"Q = brr(3).4", 0, 0, 0, 7, 1},  // brr(3) = $10
    {"Q = ~brr(3).4", 0, 0, 0, 7, 0},
    {"Q = -brr(3).4", 0, 0, 0, 7, 255},
    {"Q = ~brr(3)", 0, 0, 0, 7, 0xEF},
    {"Q = -brr(3)", 0, 0, 0, 7, 0xF0},
    {"Q = Q + 1", 0, 0, 0, 0xFF, 0},
    {"Q = 1 - Q", 0, 0, 0, 3, 254},
    {"Q = cc - W", 10, 0, 3, 0, 7},
    {"Q = cc & W", 0x3C, 0, 0x0F, 0, 0x0C},
    {"Q = W - cc", 10, 0, 3, 0, 249},
    {"Q = W MIN cc", 10, 0, 3, 0, 10},
    {"Q = Q MIN 10", 0, 0, 0, 5, 10},
    {"Q = cc MAX dd", 9, 4, 0, 0, 4},
    {"Q = 200 MIN NEG", 0, 0, 0, 0, 251},
    {"Q = 10 MAX 20", 0, 0, 0, 0, 10},
    {"Q = 10 MIN 20", 0, 0, 0, 0, 20},
    {"Q = 200 + 100", 0, 0, 0, 0, 44},
    // Folded constants beyond 16 bits: the assembler computes them at full width.
    {"Q = 65535 + 1", 0, 0, 0, 7, 0},
    {"Q = $80 << 9", 0, 0, 0, 7, 0},
    {"Q = 3 << 20", 0, 0, 0, 7, 0},
    {"Q = 0 - 65535", 0, 0, 0, 7, 1},
    {"Q = Q << cc", 0, 0, 0, 0x13, 0x13},
    {"Q = Q << cc", 3, 0, 0, 0x13, 0x98},
    {"Q = Q << K3", 0, 0, 0, 0x13, 0x98},  // K3 CON 1+2, known to the assembler only
    {"Q = cc >> K3", 0x98, 0, 0, 0, 0x13},
    {"Q = Q << 9", 0, 0, 0, 0x13, 0},
    {"Q = cc * 3", 100, 0, 0, 0, 44},
    {"Q = W * cc", 3, 0, 100, 0, 44},
    {"Q = cc / dd", 77, 0, 0, 9, 0},
    {"Q = cc // dd", 77, 0, 0, 9, 77},
    {"Q = cc / K10", 200, 0, 0, 9, 20},  // K10 CON 2*5
    {"Q = cc // dd", 200, 7, 0, 9, 4},
    {"Q = W / cc", 7, 0, 200, 9, 28},
    {"Q = ABS cc", 0x80, 0, 0, 0, 0x80},
    {"Q = ABS cc", 0xFF, 0, 0, 0, 1},
    {"Q = ABS W", 0, 0, 0xFF, 0, 1},
    {"Q = ABS brr(3)", 0, 0, 0, 0, 0x10},
    {"Q = ABS -5", 0, 0, 0, 0, 5},
    {"Q = SGN cc", 0x85, 0, 0, 7, 0xFF},
    {"Q = SGN cc", 0, 0, 0, 7, 0},
    {"Q = SGN cc", 1, 0, 0, 7, 1},
    {"Q = SGN W", 0, 0, 0x85, 7, 0xFF},
    {"Q = SGN K10", 0, 0, 0, 7, 1},
    {"Q = SGN NEG", 0, 0, 0, 7, 0xFF},
    {"Q = SGN Q", 0, 0, 0, 0x80, 0xFF},
    {"Q = ABS Q", 0, 0, 0, 0x80, 0x80},
    {"Q = brr(3) &~ Q", 0, 0, 0, 0xF0, 0x00},
    {"Q = Q ANDN 3", 0, 0, 0, 0xFF, 0xFC},
};

TEST_P(SxElementForms, EveryFormIntoARunTimeIndex) {
  for (const Case& c : kCases) {
    for (const char* x : {"arr(ia)", "arr(ig)", "crr(ia)"}) {
      std::string stmt = c.statement;
      for (std::size_t p; (p = stmt.find('Q')) != std::string::npos;) stmt.replace(p, 1, x);
      SCOPED_TRACE(std::string(GetParam().name) + ": " + stmt);
      const bool spread = x[0] == 'c';
      Bench b = Build("NEG CON -5\nK3 CON 1+2\nK10 CON 2*5\n",
                      std::string("Start:\n  ia = ") + (spread ? "20" : "5") + "\n  ig = 5\n  g1 = 3\n" +
                          "  brr(3) = $10\n  W = wv\n  " + stmt + "\nDone:\n  NOP\n");
      b.run_until("Start");
      b.set_byte("cc", static_cast<uint8_t>(c.cc));
      b.set_byte("dd", static_cast<uint8_t>(c.dd));
      b.set_byte("wv", static_cast<uint8_t>(c.w));
      b.set_bit("fa", true);
      const int target = spread ? Element(b, "crr", 20) : Element(b, "arr", 5);
      b.core().set_reg(target, static_cast<uint8_t>(c.before));
      b.run_until("Done");
      EXPECT_EQ(b.core().reg(target), c.expected);
    }
  }
}

// An element indexed by W keeps W's value as its index while the line's loads go through W.
TEST_P(SxElementForms, IndexInW) {
  Bench b = Build("", "Start:\n  W = 5\n  arr(W) = cc + 1\n  W = 5\n  brr(W) = arr(W) - cc\n"
                      "  W = 5\n  arr(W) = arr(W) * brr(W)\n  W = 20\n  crr(W) = W MAX cc\n"
                      "  W = 5\n  brr(W) = SGN arr(W)\nDone:\n  NOP\n");
  b.run_until("Start");
  b.set_byte("cc", 9);
  b.run_until("Done");
  EXPECT_EQ(b.core().reg(Element(b, "arr", 5)), 10);
  EXPECT_EQ(b.core().reg(Element(b, "brr", 5)), 1);
  EXPECT_EQ(b.core().reg(Element(b, "crr", 20)), 9);
}

// The flags as bit operands are read as they were when the line began, before the loads and the
// address code change them.
TEST_P(SxElementForms, FlagsAsBitOperands) {
  struct FlagCase {
    const char* statement;
    int (*expected)(int flag);
  };
  const FlagCase cases[] = {
      {"arr(ia) = F", [](int f) { return f; }},
      {"arr(ia) = cc + F", [](int f) { return 9 + f; }},
      {"arr(ia) = F + brr(3)", [](int f) { return 0x10 + f; }},
      {"arr(ia) = F + cc", [](int f) { return 9 + f; }},
      {"arr(ia) = arr(ia) + F", [](int f) { return 0x41 + f; }},
      {"arr(ia) = brr(3) - F", [](int f) { return 0x10 - f; }},
      {"arr(ia) = cc - F", [](int f) { return 9 - f; }},
      {"arr(ia) = F - cc", [](int f) { return (f - 9) & 0xFF; }},
  };
  for (const FlagCase& c : cases) {
    for (const char* flag : {"Z", "C"}) {
      for (int f : {0, 1}) {
        std::string stmt = c.statement;
        stmt.replace(stmt.find('F'), 1, flag);
        SCOPED_TRACE(std::string(GetParam().name) + ": " + stmt + " with " + flag + " = " + std::to_string(f));
        const std::string set = std::string(f ? "  \\ SETB " : "  \\ CLRB ") + "STATUS." + (flag[0] == 'Z' ? "2" : "0");
        Bench b = Build("", "Start:\n  ia = 5\n  brr(3) = $10\n  arr(ia) = $41\n" + set + "\n  " + stmt + "\nDone:\n  NOP\n");
        b.run_until("Start");
        b.set_byte("cc", 9);
        b.run_until("Done");
        EXPECT_EQ(b.core().reg(Element(b, "arr", 5)), c.expected(f));
      }
    }
  }
}

// A three-byte function result fills x and the two bytes after it, across a bank boundary of a
// spread array.
TEST_P(SxElementForms, FunctionResultFillsTheFollowingBytes) {
  Bench b = Build("Three FUNC 3\n",
                  "FUNC Three\n  RETURN $11, $22, $33\nENDFUNC\nStart:\n  ia = 15\n  crr(ia) = Three\n"
                  "  ia = 2\n  arr(ia) = Three\nDone:\n  NOP\n");
  b.run_until("Done");
  EXPECT_EQ(b.core().reg(Element(b, "crr", 15)), 0x11);
  EXPECT_EQ(b.core().reg(Element(b, "crr", 16)), 0x22);
  EXPECT_EQ(b.core().reg(Element(b, "crr", 17)), 0x33);
  EXPECT_EQ(b.core().reg(Element(b, "arr", 2)), 0x11);
  EXPECT_EQ(b.core().reg(Element(b, "arr", 3)), 0x22);
  EXPECT_EQ(b.core().reg(Element(b, "arr", 4)), 0x33);
  EXPECT_EQ(b.stack_depth(), 0);
}

// A local byte on the RAM stack takes the operators like an element.
TEST_P(SxElementForms, LocalBytes) {
  Bench b = Build("r1 VAR BYTE\nr2 VAR BYTE\nTwice FUNC 1, 1\n",
                  "FUNC Twice\n  lo VAR BYTE\n  lo = __PARAM1 * 2\n  lo = lo + cc\n  lo = lo MIN 50\n"
                  "  RETURN lo\nENDFUNC\nStart:\n  r1 = Twice 21\n  cc = 250\n  r2 = Twice 100\nDone:\n  NOP\n",
                  "STACK 4\n");
  b.run_until("Start");
  b.set_byte("cc", 3);
  b.run_until("Done");
  EXPECT_EQ(b.byte("r1"), 50);
  EXPECT_EQ(b.byte("r2"), 194);
}

// After BANK names a variable, the scalars of that bank are read directly and the bank comes
// back after every element.
TEST_P(SxElementForms, AfterBankNamesAVariable) {
  Bench b = Build("b1 VAR BYTE @ $F1\nb2 VAR BYTE @ $F2\n",
                  "Start:\n  BANK b1\n  arr(b1) = b2 + 1\n  arr(b1) = arr(b1) * b2\n  b2 = 7\n"
                  "  crr(b1) = b2 - arr(b1)\n  BANK\n  ia = 3\n  arr(ia) = ia\nDone:\n  NOP\n");
  b.run_until("Start");
  b.core().set_reg(0xF1, 4);
  b.core().set_reg(0xF2, 9);
  b.run_until("Done");
  EXPECT_EQ(b.core().reg(Element(b, "arr", 4)), 90);
  EXPECT_EQ(b.core().reg(Element(b, "crr", 4)), (7 - 90) & 0xFF);
  EXPECT_EQ(b.core().reg(Element(b, "arr", 3)), 3);
}

// A port's direction shadow is written through to the direction register.
TEST_P(SxElementForms, PortShadowWritesTheDirectionRegister) {
  if (IsBig(GetParam())) GTEST_SKIP() << "the big chips have no direction shadows";
  Bench b = Build("", "Start:\n  TRIS_A = 7\nOne:\n  TRIS_B = cc + 1\n  TRIS_C = TRIS_C & $0F\nDone:\n  NOP\n");
  b.run_until("Start");
  b.set_byte("cc", 0x40);
  b.run_until("One");
  EXPECT_EQ(b.direction('A'), 7);
  EXPECT_EQ(b.core().reg(static_cast<int>(b.program().find("TRIS_A")->value)), 7);
  b.run_until("Done");
  EXPECT_EQ(b.direction('B'), 0x41);
  EXPECT_EQ(b.core().reg(static_cast<int>(b.program().find("TRIS_B")->value)), 0x41);
  const int shadowC = b.core().reg(static_cast<int>(b.program().find("TRIS_C")->value));
  EXPECT_EQ(b.direction('C'), shadowC);
  EXPECT_EQ(shadowC & 0xF0, 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxElementForms, ::testing::ValuesIn(kChips));

}  // namespace
}  // namespace sxbench
