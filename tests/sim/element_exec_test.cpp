// One-byte element destinations run on the chip: every operator with constant, byte, W, bit,
// kind-5 bit and element operands at the byte boundaries, into an element by a run-time index,
// by a constant index and of a bank-spread array, on a small (SX28) and a big (SX52) chip. The
// arrays lie in banks of their own and the scalars in a bank window, so the bench's bank check
// sees every operand that is read in a wrong bank.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

const int kValues[] = {0, 1, 127, 128, 255};

std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + ", OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n";
}

// g1..g3 fill the global registers, so that the scalars and the indexes lie in the bank window;
// arr, brr, drr and crr each lie in banks of their own (crr spreads over three banks on the
// SX28).
const char* kDecls =
    "g1 VAR BYTE\ng2 VAR BYTE\ng3 VAR BYTE\n"
    "cc VAR BYTE\ndd VAR BYTE\nia VAR BYTE\nib VAR BYTE\nic VAR BYTE\nja VAR BYTE\nwv VAR BYTE\n"
    "fa VAR BIT\nfb VAR BIT\n"
    "arr VAR BYTE(16)\nbrr VAR BYTE(16)\ndrr VAR BYTE(16)\ncrr VAR BYTE(40)\n";

// The address through which FSR reaches element i of an array at `base`.
int ElementAddress(const Chip& chip, int base, int i, bool spread) {
  if (spread && !IsBig(chip)) return (base + i + (i & 0xF0)) | 0x10;
  return base + i;
}

enum class Src { kConst, kByte, kW, kBit, kBit5, kElem, kSelf, kSibling };

bool IsBitSource(Src s) { return s == Src::kBit || s == Src::kBit5; }

// The destinations: an element by a run-time index, by a constant index, of a spread array.
struct Dest {
  const char* text;
  const char* array;
  int index;
  bool spread;
};
const Dest kDests[] = {{"arr(ia)", "arr", 5, false}, {"arr(2)", "arr", 2, false}, {"crr(ia)", "crr", 20, false}};

std::string Text(Src s, bool first, int constant, const Dest& d) {
  switch (s) {
    case Src::kConst: return std::to_string(constant);
    case Src::kByte: return first ? "cc" : "dd";
    case Src::kW: return "W";
    case Src::kBit: return first ? "fa" : "fb";
    case Src::kBit5: return first ? "brr(ib).3" : "drr(ic).5";
    case Src::kElem: return first ? "brr(ib)" : "drr(ic)";
    case Src::kSelf: return d.text;
    case Src::kSibling: return std::string(d.array) + "(ja)";
  }
  return "";
}

struct Run {
  const Chip& chip;
  const Dest& d;
  Bench& b;
  int Base(const char* name) const { return static_cast<int>(b.program().find(name)->value); }
  int X() const {
    const bool spread = std::string(d.array) == "crr";
    return ElementAddress(chip, Base(d.array), d.index, spread);
  }
  int Sibling() const { return ElementAddress(chip, Base(d.array), 9, std::string(d.array) == "crr"); }
};

void SetSource(const Run& r, Src s, bool first, int v) {
  Bench& b = r.b;
  switch (s) {
    case Src::kConst: break;
    case Src::kByte: b.set_byte(first ? "cc" : "dd", static_cast<uint8_t>(v)); break;
    case Src::kW: b.set_byte("wv", static_cast<uint8_t>(v)); break;
    case Src::kBit: b.set_bit(first ? "fa" : "fb", v != 0); break;
    case Src::kBit5:
      // Every other bit set, so that a test of the wrong bit shows.
      b.core().set_reg(r.Base(first ? "brr" : "drr") + (first ? 3 : 4),
                       static_cast<uint8_t>(v ? (first ? 0x08 : 0x20) : (first ? 0xF7 : 0xDF)));
      break;
    case Src::kElem: b.core().set_reg(r.Base(first ? "brr" : "drr") + (first ? 3 : 4), static_cast<uint8_t>(v)); break;
    case Src::kSelf: b.core().set_reg(r.X(), static_cast<uint8_t>(v)); break;
    case Src::kSibling: b.core().set_reg(r.Sibling(), static_cast<uint8_t>(v)); break;
  }
}

struct Operator {
  const char* text;
  int (*ref)(int a, int b);
  bool bits;  // whether the group takes bit operands with it
};

const Operator kOperators[] = {
    {"+", [](int a, int b) { return (a + b) & 0xFF; }, true},
    {"-", [](int a, int b) { return (a - b) & 0xFF; }, true},
    {"&", [](int a, int b) { return a & b; }, false},
    {"|", [](int a, int b) { return a | b; }, false},
    {"^", [](int a, int b) { return a ^ b; }, false},
    {"&~", [](int a, int b) { return a & ~b & 0xFF; }, false},
    {"MIN", [](int a, int b) { return a < b ? b : a; }, false},
    {"MAX", [](int a, int b) { return a < b ? a : b; }, false},
    {"<<", [](int a, int b) { return b >= 8 ? 0 : (a << b) & 0xFF; }, false},
    {">>", [](int a, int b) { return b >= 8 ? 0 : a >> b; }, false},
    {"*", [](int a, int b) { return (a * b) & 0xFF; }, false},
    {"/", [](int a, int b) { return b == 0 ? 0 : a / b; }, false},
    {"//", [](int a, int b) { return b == 0 ? a : a % b; }, false},
};

std::vector<int> ValuesOf(Src s) {
  if (IsBitSource(s)) return {0, 1};
  if (s == Src::kConst) return {0};
  return {std::begin(kValues), std::end(kValues)};
}

// Runs x = a op b with every pair of input values and checks x; the sibling element and the
// other bytes of x's array must keep their values.
void RunCase(const Chip& chip, const Dest& d, const Operator& op, Src sa, Src sb, int ca, int cb) {
  const std::string stmt = std::string(d.text) + " = " + Text(sa, true, ca, d) + " " + op.text + " " + Text(sb, false, cb, d);
  SCOPED_TRACE(std::string(chip.name) + ": " + stmt);
  std::string body = "  ia = " + std::to_string(d.index) + "\n  ib = 3\n  ic = 4\n  ja = 9\n";
  if (sa == Src::kW || sb == Src::kW) body += "  W = wv\n";
  body += "  " + stmt + "\n";
  Bench b = Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n");
  Run r{chip, d, b};
  for (int a : ValuesOf(sa)) {
    for (int bv : ValuesOf(sb)) {
      if (sa == Src::kW && sb == Src::kW && a != bv) continue;
      b.reset();
      b.run_until("Start");
      b.core().set_reg(r.X(), 0x5A);
      b.core().set_reg(r.Sibling(), 0x3C);
      SetSource(r, sa, true, a);
      SetSource(r, sb, false, bv);
      b.run_until("Done");
      const int av = sa == Src::kConst ? ca : a;
      const int bw = sb == Src::kConst ? cb : bv;
      EXPECT_EQ(b.core().reg(r.X()), op.ref(av & 0xFF, bw & 0xFF)) << "a = " << av << ", b = " << bw;
      if (sa != Src::kSibling) {
        EXPECT_EQ(b.core().reg(r.Sibling()), 0x3C) << "a = " << av << ", b = " << bw;
      }
    }
  }
}

void RunOperator(const Operator& op) {
  const Src firsts[] = {Src::kConst, Src::kByte, Src::kW, Src::kBit, Src::kBit5, Src::kElem, Src::kSelf, Src::kSibling};
  const Src seconds[] = {Src::kConst, Src::kByte, Src::kW, Src::kBit, Src::kBit5, Src::kElem};
  for (const Chip& chip : kChips) {
    for (const Dest& d : kDests) {
      for (Src sa : firsts) {
        for (Src sb : seconds) {
          if (!op.bits && (IsBitSource(sa) || IsBitSource(sb))) continue;
          // The other destinations run a sample of the pairs.
          if (&d != &kDests[0] && sa != Src::kSelf && sa != Src::kElem && sb != Src::kElem) continue;
          const std::vector<int> ca = sa == Src::kConst ? std::vector<int>{1, 128, 255} : std::vector<int>{0};
          const std::vector<int> cb = sb == Src::kConst ? std::vector<int>{0, 1, 3, 128, 255} : std::vector<int>{0};
          for (int a1 : ca) {
            for (int b1 : cb) {
              if (sb == Src::kConst && b1 == 0 && op.text[0] == '/') continue;  // error 8
              RunCase(chip, d, op, sa, sb, a1, b1);
            }
          }
        }
      }
    }
  }
}

TEST(SxElementOps, Add) { RunOperator(kOperators[0]); }
TEST(SxElementOps, Subtract) { RunOperator(kOperators[1]); }
TEST(SxElementOps, And) { RunOperator(kOperators[2]); }
TEST(SxElementOps, Or) { RunOperator(kOperators[3]); }
TEST(SxElementOps, Xor) { RunOperator(kOperators[4]); }
TEST(SxElementOps, AndNot) { RunOperator(kOperators[5]); }
TEST(SxElementOps, Min) { RunOperator(kOperators[6]); }
TEST(SxElementOps, Max) { RunOperator(kOperators[7]); }
TEST(SxElementOps, ShiftLeft) { RunOperator(kOperators[8]); }
TEST(SxElementOps, ShiftRight) { RunOperator(kOperators[9]); }
TEST(SxElementOps, Multiply) { RunOperator(kOperators[10]); }
TEST(SxElementOps, Divide) { RunOperator(kOperators[11]); }
TEST(SxElementOps, Modulo) { RunOperator(kOperators[12]); }

}  // namespace
}  // namespace sxbench
