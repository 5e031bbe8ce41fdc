// A 16-bit value held in an array's first two bytes, run on the chip side by side with a word
// variable: every statement is compiled twice in one program, once into the word res and once
// into tbl(), from the same inputs, and the two results must be equal. On an SX28 and an SX52,
// after BANK 0 and after BANK names a variable (a two-word bank restore), and with tbl a
// two-byte array whose bytes lie in two bank windows ($3F and $50 on the SX28).
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kSX28;
using vortel::testing::kSX52;

struct Variant {
  std::string name;
  const Chip* chip;
  const char* bank;
  const char* table;  // tbl's declaration
};

const Variant kVariants[] = {
    {"SX28", &kSX28, "", "tbl VAR BYTE(4)\n"},
    {"SX52", &kSX52, "", "tbl VAR BYTE(4)\n"},
    {"SX28 BANK 0", &kSX28, "  BANK 0\n", "tbl VAR BYTE(4)\n"},
    {"SX52 BANK y", &kSX52, "  BANK y\n", "tbl VAR BYTE(4)\n"},
    {"SX28 tbl across two windows", &kSX28, "", "tbl VAR BYTE(2) @ $3F\n"},
};

std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") +
         "\nFREQ 4_000_000\n";
}

// The statement with @ for its destination, once as res, once as tbl().
Bench Build(const Variant& v, const std::string& statement) {
  auto with = [&](const std::string& x) {
    std::string s = statement;
    for (std::size_t at = s.find('@'); at != std::string::npos; at = s.find('@', at + x.size())) s.replace(at, 1, x);
    return "  " + s + "\n";
  };
  const std::string decls = std::string("va VAR WORD\nvb VAR WORD\nres VAR WORD\ny VAR WORD\ncnt VAR BYTE\n") +
                            "flag VAR BIT\ni VAR BYTE\narr VAR BYTE(4)\n" + v.table + "al VAR tbl\nNEG CON -5\nK CON 10*100\nKN CON 0-107\n";
  return Bench::from_basic(Header(*v.chip) + decls + "PROGRAM Start\nStart:\n" + v.bank + "Go:\n" + with("res") +
                           "Mid:\n" + with("tbl()") + "Done:\n  NOP\n  END\n");
}

// Byte k of an array: on a small chip a step that leaves a window's upper half goes on in the
// next window's upper half (the array's bytes all have bit 4 set there).
int At(const Bench& b, bool small, const std::string& array, int k) {
  int at = b.program().find(array)->value;
  for (int j = 0; j < k; ++j) at = small ? ((at + 1) | 0x10) : at + 1;
  return at;
}

struct Inputs {
  int a = 0;
  int b = 0;
  int x = 0;  // the destination's value before the statement
  int i = 2;
};

void Set(Bench& bench, bool small, const Inputs& in, bool table) {
  bench.set_word("va", static_cast<uint16_t>(in.a));
  bench.set_word("vb", static_cast<uint16_t>(in.b));
  bench.set_byte("cnt", static_cast<uint8_t>(in.b));
  bench.set_bit("flag", (in.b & 1) != 0);
  bench.set_byte("i", static_cast<uint8_t>(in.i));
  for (int k = 0; k < 4; ++k) bench.core().set_reg(bench.program().find("arr")->value + k, static_cast<uint8_t>(in.b >> (k % 2 * 8)));
  bench.core().set_reg(At(bench, small, "tbl", 0), static_cast<uint8_t>(in.x));
  bench.core().set_reg(At(bench, small, "tbl", 1), static_cast<uint8_t>(in.x >> 8));
  if (!table) bench.set_word("res", static_cast<uint16_t>(in.x));
  bench.core().set_w(static_cast<uint8_t>(in.b));
  // The flags as a statement may find them: Z and C left set or clear by whatever ran before,
  // so that a test of a flag that the statement did not set itself goes both ways.
  const uint8_t flags = static_cast<uint8_t>((in.a & 1) << 2 | ((in.a >> 7) & 1));
  bench.core().set_reg(3, static_cast<uint8_t>((bench.core().status() & ~0x07) | flags));
}

int Table(const Bench& b, bool small) {
  return b.core().reg(At(b, small, "tbl", 0)) | (b.core().reg(At(b, small, "tbl", 1)) << 8);
}

// Both results, from the same inputs.
std::pair<int, int> RunBoth(Bench& bench, bool small, const Inputs& in) {
  bench.reset();
  bench.run_until("Go");
  Set(bench, small, in, false);
  bench.run_until("Mid");
  const int word = bench.word("res");
  Set(bench, small, in, true);
  bench.run_until("Done");
  return {word, Table(bench, small)};
}

const int kValues[] = {0, 1, 127, 128, 255, 256, 511, 32767, 32768, 65280, 65408, 65535};

const char* const kStatements[] = {
    "@ = va", "@ = cnt", "@ = -cnt", "@ = ~cnt", "@ = flag", "@ = ~flag", "@ = -flag", "@ = NEG", "@ = 1000", "@ = 7",
    "@ = 0", "@ = -va", "@ = ~va", "@ = arr(i)", "@ = -arr(i)", "@ = W", "@ = K", "@ = tbl(i)", "@ = -tbl()", "@ = tbl(1) , tbl(0)",
    "@ = cnt , arr(i)", "@ = 5 , W", "@ = W , cnt", "@ = -cnt , ~cnt",
    "@ = va + vb", "@ = va + cnt", "@ = va + arr(i)", "@ = va + -arr(i)", "@ = va + flag", "@ = va + ~flag",
    "@ = va + 300", "@ = va + NEG", "@ = va + 7", "@ = va + W", "@ = va + @", "@ = @ + va", "@ = 300 + va",
    "@ = va + tbl(i)", "@ = va + tbl()", "@ = va + -5", "@ = va + K", "@ = tbl(i) + va",
    "@ = va - vb", "@ = va - cnt", "@ = va - arr(i)", "@ = va - 65535", "@ = va - flag", "@ = va - @",
    "@ = va - tbl(i)", "@ = va - W", "@ = va - 7", "@ = va - NEG", "@ = @ - va",
    "@ = va & vb", "@ = va & cnt", "@ = va & flag", "@ = va & ~flag", "@ = va & $0FF0", "@ = va | cnt", "@ = va | flag",
    "@ = va | vb", "@ = va ^ vb", "@ = va ^ cnt", "@ = va ^ flag", "@ = va ^ 4660", "@ = va & W",
    "@ = cnt &~ vb", "@ = arr(i) &~ cnt", "@ = cnt &~ 255", "@ = @ &~ vb",
    "@ = va << cnt", "@ = va >> cnt", "@ = va << 0", "@ = va << 1", "@ = va << 3", "@ = va << 8", "@ = va << 9",
    "@ = va << 12", "@ = va << 15", "@ = va >> 1", "@ = va >> 3", "@ = va >> 8", "@ = va >> 9", "@ = va >> 15",
    "@ = va << arr(i)", "@ = va >> W", "@ = va << @",
    "@ = va MIN vb", "@ = va MAX vb", "@ = va MIN cnt", "@ = va MAX cnt", "@ = va MIN 1000", "@ = va MAX 1000",
    "@ = va MIN arr(i)", "@ = va MAX W", "@ = va MIN @", "@ = va MAX NEG",
    "@ = va * vb", "@ = va */ vb", "@ = va ** vb", "@ = va * cnt", "@ = va */ cnt", "@ = va ** cnt",
    "@ = va * 1000", "@ = va */ 1000", "@ = va ** 1000", "@ = va * 200", "@ = va * $FF80", "@ = va ** $FFFF",
    "@ = va * arr(i)", "@ = va * tbl(i)", "@ = va * W", "@ = W * va", "@ = @ * va", "@ = 300 * 200",
    "@ = 300 */ 200", "@ = 300 ** 200", "@ = cnt * vb", "@ = va * K", "@ = va ** K",
    // A factor only the assembler knows whose high byte is $FF: adding it with the carry must
    // carry on out of the high byte.
    "@ = va * KN", "@ = va */ KN", "@ = va ** KN", "@ = KN ** cnt", "@ = KN */ va", "@ = va * al(1)", "@ = va - al(1)", "@ = va + al(0)", "@ = va MIN al()", "@ = tbl(i) * va", "@ = va */ tbl()",
    "@ = va / vb", "@ = va // vb", "@ = va / cnt", "@ = va // cnt", "@ = va / 7", "@ = va // 7", "@ = va / 511",
    "@ = va // 511", "@ = va / $FF80", "@ = va / arr(i)", "@ = va / W", "@ = @ / vb", "@ = va // @",
    "@ = ABS va", "@ = SGN va", "@ = ABS cnt", "@ = SGN cnt", "@ = ABS NEG",
    "@ = SGN NEG", "@ = SGN 0", "@ = ABS @", "@ = SGN @",
    // W beside the destination itself, on either side: W must be read before anything that
    // goes through it, and a zero count tested by a flag that the count's load set.
    "@ = @ + W", "@ = W + @", "@ = @ - W", "@ = W - @", "@ = @ & W", "@ = W & @", "@ = @ | W", "@ = W | @",
    "@ = @ ^ W", "@ = W ^ @", "@ = @ &~ W", "@ = W &~ @", "@ = @ << W", "@ = @ >> W", "@ = W << @", "@ = W >> @",
    "@ = @ MIN W", "@ = W MIN @", "@ = @ MAX W", "@ = W MAX @", "@ = @ * W", "@ = W * @", "@ = @ */ W", "@ = W ** @",
    "@ = @ / W", "@ = W / @", "@ = @ // W", "@ = W // @", "@ = W + W", "@ = W - W", "@ = W << W", "@ = W MAX W",
    "@ = W + cnt", "@ = W << cnt", "@ = cnt << W", "@ = cnt >> W", "@ = va << W", "@ = ABS W", "@ = SGN W", "@ = -W",
    "@ = ~W", "@ = W MIN cnt", "@ = W * cnt", "@ = W / cnt", "@ = W // 7", "@ = W &~ cnt", "@ = W - 300", "@ = W ^ flag",
};

class ArrayWordExec : public ::testing::TestWithParam<Variant> {};

TEST_P(ArrayWordExec, EqualsTheWordVariable) {
  const Variant& v = GetParam();
  for (const char* statement : kStatements) {
    SCOPED_TRACE(statement);
    Bench bench = Build(v, statement);
    for (int a : kValues) {
      for (int b : kValues) {
        for (int i : {0, 2}) {
          const Inputs in{.a = a, .b = b, .x = (b * 7 + 3) & 0xFFFF, .i = i};
          const auto [word, table] = RunBoth(bench, !IsBig(*v.chip), in);
          ASSERT_EQ(table, word) << v.name << ": " << statement << " with va " << a << ", vb " << b << ", i " << i;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sx, ArrayWordExec, ::testing::ValuesIn(kVariants),
                         [](const auto& info) {
                           std::string n;
                           for (char c : info.param.name) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return n;
                         });

}  // namespace
}  // namespace sxbench

namespace sxbench {
namespace {

// The division's trial subtraction skips the high byte's subtraction when the divisor's high
// byte plus the low byte's borrow wraps to 0; without that skip the failed trial is kept.
TEST(SxArrayWordDivide, TrialSubtractionWithoutTheSkipKeepsAFailedTrial) {
  const std::string basic =
      "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\nva VAR WORD\nvb VAR WORD\ntbl VAR BYTE(2)\n"
      "PROGRAM Start\nStart:\nGo:\n  tbl() = va / vb\nDone:\n  NOP\n  END\n";
  const CompileResult c = compile_basic(basic);
  ASSERT_EQ(c.exit_code, 0);
  // The same code without the skip, its two distances shortened by its one word.
  std::string without = c.src;
  auto cut = [&](const std::string& from, const std::string& to) {
    const std::size_t at = without.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    without.replace(at, from.size(), to);
  };
  cut("  SZ                            \n  SUB __PARAM2,W", "  SUB __PARAM2,W");
  cut("JZ @$+43", "JZ @$+42");
  cut("DJNZ __PARAM5, @$-25", "DJNZ __PARAM5, @$-24");
  struct Case {
    int a, b, quotient;
  };
  const Case cases[] = {{784, 511, 1}, {40000, 511, 78}, {65280, 65408, 0}, {1000, 7, 142}, {1234, 0, 0}};
  for (const std::string* src : {&c.src, static_cast<const std::string*>(&without)}) {
    Bench b = Bench::from_source(*src);
    int wrong = 0;
    for (const Case& k : cases) {
      b.reset();
      b.run_until("Go");
      b.set_word("va", static_cast<uint16_t>(k.a));
      b.set_word("vb", static_cast<uint16_t>(k.b));
      b.run_until("Done");
      const int at = b.program().find("tbl")->value;
      const int q = b.core().reg(at) | (b.core().reg(at + 1) << 8);
      if (src == &c.src) {
        EXPECT_EQ(q, k.quotient) << k.a << " / " << k.b;
      }
      wrong += q != k.quotient;
    }
    if (src == &without) {
      EXPECT_GT(wrong, 0) << "the code without the skip divides these right too";
    }
  }
}

// A one-byte source of ABS and SGN is a signed byte.
TEST(SxArrayWordUnary, OneByteElementIsSigned) {
  for (const Chip* chip : {&kSX28, &kSX52}) {
    Bench b = Bench::from_basic(Header(*chip) +
                                "i VAR BYTE\narr VAR BYTE(4)\ntbl VAR BYTE(2)\nu VAR BYTE(2)\nPROGRAM Start\nStart:\nGo:\n"
                                "  tbl() = ABS arr(i)\n  u() = SGN arr(i)\nDone:\n  NOP\n  END\n");
    for (int v : {0, 1, 127, 128, 200, 255}) {
      b.reset();
      b.run_until("Go");
      b.set_byte("i", 1);
      b.core().set_reg(b.program().find("arr")->value + 1, static_cast<uint8_t>(v));
      b.run_until("Done");
      const int s = v >= 128 ? v - 256 : v;
      const int t = b.program().find("tbl")->value;
      const int u = b.program().find("u")->value;
      EXPECT_EQ(b.core().reg(t) | (b.core().reg(t + 1) << 8), s < 0 ? -s : s) << chip->name << " ABS " << v;
      EXPECT_EQ(b.core().reg(u) | (b.core().reg(u + 1) << 8), s < 0 ? 0xFFFF : s > 0 ? 1 : 0) << chip->name << " SGN " << v;
    }
  }
}

// A function's result fills no more bytes than the array has.
TEST(SxArrayWordCall, ResultStopsAtTheArraysEnd) {
  Bench b = Bench::from_basic(Header(kSX28) +
                              "F FUNC 3\ntbl VAR BYTE(2)\nafter VAR BYTE\nPROGRAM Start\nStart:\nGo:\n  tbl() = F\n"
                              "Done:\n  NOP\n  END\nF:\n  __PARAM1 = $11\n  __PARAM2 = $22\n  __PARAM3 = $33\n  RETURN\n");
  b.reset();
  b.run_until("Go");
  b.set_byte("after", 0x5A);
  b.run_until("Done");
  const int t = b.program().find("tbl")->value;
  EXPECT_EQ(b.core().reg(t) | (b.core().reg(t + 1) << 8), 0x2211);
  EXPECT_EQ(b.byte("after"), 0x5A);
}

// A fractional constant's four bytes, the most significant first, fill x and the bytes after
// it, never more than the array holds.
TEST(SxArrayWordCopy, FractionFillsNoMoreThanTheArray) {
  for (const Chip* chip : {&kSX28, &kSX52}) {
    Bench b = Bench::from_basic(Header(*chip) + "tbl VAR BYTE(4)\nsm VAR BYTE(2)\nPROGRAM Start\nStart:\nGo:\n"
                                                "  tbl() = #1.5\n  sm() = -#1.5\nDone:\n  NOP\n  END\n");
    b.reset();
    b.run_until("Go");
    const int t = b.program().find("tbl")->value;
    const int s = b.program().find("sm")->value;
    b.core().set_reg(s + 2, 0x5A);
    b.run_until("Done");
    EXPECT_EQ(b.core().reg(t), 0x3F) << chip->name;
    EXPECT_EQ(b.core().reg(t + 1), 0xC0) << chip->name;
    EXPECT_EQ(b.core().reg(t + 2), 0x00) << chip->name;
    EXPECT_EQ(b.core().reg(t + 3), 0x00) << chip->name;
    EXPECT_EQ(b.core().reg(s), 0xBF) << chip->name;
    EXPECT_EQ(b.core().reg(s + 1), 0xC0) << chip->name;
    EXPECT_EQ(b.core().reg(s + 2), 0x5A) << chip->name << ": the byte after the array";
  }
}

}  // namespace
}  // namespace sxbench

namespace sxbench {
namespace {

// Reading CMP_B or WKPND_B is an exchange: the byte of tbl that the value replaces goes into the
// register, in the copy (the low byte) and in the byte pair (the half it fills).
TEST(SxArrayWordCopy, ReadingAnExchangeRegisterWritesTheFormerByteIn) {
  for (const Chip* chip : {&kSX28, &kSX52}) {
    for (const char* reg : {"WKPND_B", "CMP_B"}) {
      SCOPED_TRACE(std::string(chip->name) + " " + reg);
      const std::string r(reg);
      Bench b = Bench::from_basic(Header(*chip) + "tbl VAR BYTE(2)\nfirst VAR BYTE\nsecond VAR BYTE\nlow VAR BYTE\n"
                                                  "high VAR BYTE\nPROGRAM Start\nStart:\n  " + r + " = 0\n"
                                                  "  tbl() = 300\n  tbl() = " + r + "\n  low = tbl(0)\n  high = tbl(1)\n"
                                                  "  first = " + r + "\n  tbl() = $1234\n  " + r + " = 0\n"
                                                  "  tbl() = 5 , " + r + "\n  second = " + r + "\nDone:\n  NOP\n  END\n");
      b.reset();
      b.run_until("Done");
      EXPECT_EQ(b.byte("low"), 0) << "the register read into tbl";
      EXPECT_EQ(b.byte("high"), 0);
      EXPECT_EQ(b.byte("first"), 300 & 255) << "tbl's former low byte went in";
      const int t = b.program().find("tbl")->value;
      EXPECT_EQ(b.core().reg(t), 5);
      EXPECT_EQ(b.core().reg(t + 1), 0) << "the register's 0 read into the high half";
      EXPECT_EQ(b.byte("second"), 0x12) << "tbl's former high byte went in";
    }
  }
}

// Two constants, one known only to the assembler: the product of their 16-bit values.
TEST(SxArrayWordMultiply, ConstantsOnlyTheAssemblerKnows) {
  Bench b = Bench::from_basic(Header(kSX52) + "tbl VAR BYTE(2)\nu VAR BYTE(2)\nv VAR BYTE(2)\nkc7 CON \"M\"\n"
                                              "kc8 CON kc7 * 2 + 2\nPROGRAM Start\nStart:\n  tbl() = ~$DD96 */ kc8\n"
                                              "  u() = ~$DD96 * kc8\n  v() = ~$DD96 ** kc8\nDone:\n  NOP\n  END\n");
  b.reset();
  b.run_until("Done");
  const std::uint64_t p = static_cast<std::uint64_t>(~0xDD96 & 0xFFFF) * (('M' * 2 + 2) & 0xFFFF);
  auto word = [&](const char* n) {
    const int at = b.program().find(n)->value;
    return b.core().reg(at) | (b.core().reg(at + 1) << 8);
  };
  EXPECT_EQ(word("tbl"), static_cast<int>((p >> 8) & 0xFFFF));
  EXPECT_EQ(word("u"), static_cast<int>(p & 0xFFFF));
  EXPECT_EQ(word("v"), static_cast<int>((p >> 16) & 0xFFFF));
}

}  // namespace
}  // namespace sxbench
