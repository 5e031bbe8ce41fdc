// The bit and byte statements run on the chip: PUTBIT clears, sets or inverts one bit for a
// constant or run-time value (a larger run-time value leaves the variable alone), GETBIT copies
// each bit, DJNZ counts every kind of variable down (an element too after the bank restore of
// the big chips), SWAP exchanges nibbles, bytes and variables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

std::string ChipName(const ::testing::TestParamInfo<Chip>& info) { return info.param.name; }

const char* const kDecl =
    "b VAR BYTE\n"
    "wv VAR WORD\n"
    "arr VAR BYTE(4)\n"
    "wa VAR BYTE(2)\n"
    "wb VAR BYTE(2)\n"
    "f VAR BIT\n"
    "x VAR BYTE\n"
    "i VAR BYTE\n"
    "n VAR BYTE\n";

// A byte of an array: its name and the offset from its first byte.
struct Preset {
  const char* array;
  int offset;
  int value;
};

int ByteAddress(const Bench& b, const char* array, int offset) {
  const Symbol* s = b.program().find(array);
  if (s == nullptr) throw BenchError(std::string("no array ") + array);
  return s->value + offset;
}
int ByteAt(const Bench& b, const char* array, int offset) {
  return b.core().reg(ByteAddress(b, array, offset));
}

// Compiles the code after the declarations, runs to Start (the start-up code clears RAM), writes
// the array bytes given and runs to END.
Bench RunProgram(const Chip& chip, const std::string& code, std::initializer_list<Preset> cells = {}) {
  const std::string text = std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n" +
                           kDecl + "PROGRAM Start\nStart:\n" + code + "  END\n";
  CompileResult c = compile_basic(text);
  EXPECT_EQ(c.exit_code, 0) << c.err << c.src;
  Bench bench = Bench::from_source(c.src);
  bench.run_until("Start");
  for (const Preset& cell : cells) {
    bench.core().set_reg(ByteAddress(bench, cell.array, cell.offset), static_cast<uint8_t>(cell.value));
  }
  bench.run_to_end();
  return bench;
}

class SxBitByte : public ::testing::TestWithParam<Chip> {};

// Start value, bit, value -> result, for a byte and an element, the value as a constant, in a
// byte variable and in an element.
struct PutCase {
  int start, bit, value, expected;
};
const PutCase kPutCases[] = {
    {0x00, 0, 1, 0x01}, {0xFF, 0, 0, 0xFE}, {0x00, 7, 1, 0x80}, {0xFF, 7, 0, 0x7F},
    {0x08, 3, 2, 0x00}, {0x00, 3, 2, 0x08}, {0x5A, 7, 2, 0xDA}, {0x00, 3, 1, 0x08},
};

TEST_P(SxBitByte, PutBitWritesOneBitOfAByteAndAnElement) {
  for (const PutCase& p : kPutCases) {
    const std::string s = std::to_string(p.start), bt = std::to_string(p.bit), v = std::to_string(p.value);
    Bench k = RunProgram(GetParam(), "  b = " + s + "\n  PUTBIT b, " + bt + ", " + v + "\n  PUTBIT arr(2), " + bt +
                                  ", " + v + "\n", {{"arr", 2, p.start}});
    EXPECT_EQ(k.byte("b"), p.expected) << s << " bit " << bt << " value " << v;
    EXPECT_EQ(ByteAt(k, "arr", 2), p.expected) << s << " bit " << bt << " value " << v;
    Bench r = RunProgram(GetParam(), "  b = " + s + "\n  x = " + v + "\n  i = " + bt +
                                  "\n  PUTBIT b, i, x\n  PUTBIT arr(2), arr(3), arr(1)\n",
                  {{"arr", 2, p.start}, {"arr", 3, p.bit}, {"arr", 1, p.value}});
    EXPECT_EQ(r.byte("b"), p.expected) << "run-time " << s << " bit " << bt << " value " << v;
    EXPECT_EQ(ByteAt(r, "arr", 2), p.expected) << "run-time " << s << " bit " << bt << " value " << v;
  }
}

// A run-time 2 inverts the bit and 3 or more leaves it as it was, for a byte, an element and a
// word (a chain that decrements before each of its three operations set the bit for 2 and
// cleared it for 3).
TEST_P(SxBitByte, PutBitRunTimeValueTwoInvertsAndLargerValuesChangeNothing) {
  for (int value : {2, 3, 4, 255}) {
    for (int start : {0x00, 0xFF, 0x5A}) {
      const std::string s = std::to_string(start);
      Bench r = RunProgram(GetParam(), "  b = " + s + "\n  wv_LSB = " + s + "\n  x = " + std::to_string(value) +
                                    "\n  i = 3\n  PUTBIT b, i, x\n  PUTBIT arr(1), 3, x\n"
                                    "  PUTBIT wv, 12, arr(3)\n",
                    {{"arr", 1, start}, {"arr", 3, value}});
      const int b = value == 2 ? start ^ 0x08 : start;
      const int w = value == 2 ? start ^ 0x1000 : start;
      EXPECT_EQ(r.byte("b"), b) << value << " " << start;
      EXPECT_EQ(ByteAt(r, "arr", 1), b) << value << " " << start;
      EXPECT_EQ(r.word("wv"), w) << value << " " << start;
    }
  }
}

TEST_P(SxBitByte, PutBitOfAWordAndAnElementFromABitAndFromConstants) {
  Bench r = RunProgram(GetParam(),
                "  \\ SETB f\n  PUTBIT wv, 12, f\n  n = wv_MSB\n  \\ CLRB f\n  PUTBIT wv, 12, f\n"
                "  x = wv_MSB\n  wv_LSB = $FF\n  wv_MSB = $FF\n  PUTBIT wv, 15, 0\n  PUTBIT wv, 0, 2\n  PUTBIT wv, 8, 1\n"
                "  \\ SETB f\n  PUTBIT arr(0), 7, f\n  \\ CLRB f\n  PUTBIT arr(1), 0, f\n",
                {{"arr", 0, 0x00}, {"arr", 1, 0xFF}});
  EXPECT_EQ(r.byte("n"), 0x10);
  EXPECT_EQ(r.byte("x"), 0x00);
  EXPECT_EQ(r.word("wv"), 0x7FFE);
  EXPECT_EQ(ByteAt(r, "arr", 0), 0x80);
  EXPECT_EQ(ByteAt(r, "arr", 1), 0xFE);
}

TEST_P(SxBitByte, GetBitCopiesEveryBitOfAWordAByteAndAnElement) {
  for (int bit = 0; bit < 16; ++bit) {
    const std::string bt = std::to_string(bit);
    Bench r = RunProgram(GetParam(), "  wv_LSB = $C3\n  wv_MSB = $A5\n  i = " + bt + "\n  GETBIT wv, " + bt +
                                  ", f\n  x = f\n  GETBIT wv, i, f\n  n = f\n");
    const int expected = (0xA5C3 >> bit) & 1;
    EXPECT_EQ(r.byte("x"), expected) << bit;
    EXPECT_EQ(r.byte("n"), expected) << bit;
  }
  for (int bit : {0, 3, 7}) {
    const std::string bt = std::to_string(bit);
    Bench r = RunProgram(GetParam(), "  b = $81\n  i = " + bt + "\n  GETBIT b, i, f\n  x = f\n"
                                  "  GETBIT arr(1), " + bt + ", f\n  n = f\n  GETBIT arr(1), arr(2), f\n  i = f\n",
                  {{"arr", 1, 0x88}, {"arr", 2, bit}});
    EXPECT_EQ(r.byte("x"), (0x81 >> bit) & 1) << bit;
    EXPECT_EQ(r.byte("n"), (0x88 >> bit) & 1) << bit;
    EXPECT_EQ(r.byte("i"), (0x88 >> bit) & 1) << bit;
  }
}

// Passes of a loop that counts down from a start value: 0 wraps and gives 256 for a byte, 1
// gives one pass. A two-byte array counts its two bytes as one 16-bit value.
TEST_P(SxBitByte, DjnzCountsEveryKindOfVariableDown) {
  struct Row {
    const char* var;
    int low, high;
    int passes;
  };
  const Row rows[] = {{"b", 1, 0, 1},      {"b", 5, 0, 5},      {"b", 255, 0, 255}, {"b", 0, 0, 256},
                      {"arr(1)", 1, 0, 1}, {"arr(1)", 5, 0, 5}, {"arr(1)", 255, 0, 255},
                      {"arr(1)", 0, 0, 256}, {"wv", 5, 0, 5},   {"wv", 0, 1, 256},  {"wv", 1, 0, 1},
                      {"wa", 5, 0, 5},     {"wa", 0, 1, 256},   {"wa", 1, 0, 1}};
  for (const Row& row : rows) {
    const std::string v = row.var;
    const std::string set = v == "b" ? "  b = " + std::to_string(row.low) + "\n"
                            : v == "wv" ? "  wv_LSB = " + std::to_string(row.low) + "\n  wv_MSB = " + std::to_string(row.high) + "\n"
                                        : "";
    Bench r = RunProgram(GetParam(), set + "  n = 0\n  i = 0\nTop:\n  \\ INC n\n  IF n = 0 THEN\n    \\ INC i\n  ENDIF\n"
                                    "  DJNZ " + v + ", Top\n",
                  {{"arr", 1, row.low}, {"wa", 0, row.low}, {"wa", 1, row.high}});
    EXPECT_EQ(r.byte("n") + 256 * r.byte("i"), row.passes) << v << " from " << row.low + 256 * row.high;
  }
}

// After BANK 0 the bank restore of the big chips is CLR FSR, which sets Z: the jump must still
// see the element's decremented value.
TEST_P(SxBitByte, DjnzOfAnElementAfterBankZeroRepeats) {
  Bench r = RunProgram(GetParam(), "  BANK 0\n  \\ CLR __PARAM4\nTop:\n  \\ INC __PARAM4\n  DJNZ arr(1), Top\n"
                                   "Top2:\n  \\ INC __PARAM4\n  DJNZ wa, Top2\n  BANK\n  \\ MOV n,__PARAM4\n",
                {{"arr", 1, 5}, {"wa", 0, 5}, {"wa", 1, 0}});
  EXPECT_EQ(r.byte("n"), 10);
}

TEST_P(SxBitByte, SwapExchangesNibblesAndBytes) {
  Bench r = RunProgram(GetParam(), "  b = $12\n  SWAP b\n  x = $F0\n  SWAP x\n  SWAP arr(0)\n  wv_LSB = $34\n  wv_MSB = $12\n  SWAP wv\n"
                            "  SWAP wa\n",
                {{"arr", 0, 0x3C}, {"wa", 0, 0xCD}, {"wa", 1, 0xAB}});
  EXPECT_EQ(r.byte("b"), 0x21);
  EXPECT_EQ(r.byte("x"), 0x0F);
  EXPECT_EQ(ByteAt(r, "arr", 0), 0xC3);
  EXPECT_EQ(r.word("wv"), 0x3412);
  EXPECT_EQ(ByteAt(r, "wa", 0), 0xAB);
  EXPECT_EQ(ByteAt(r, "wa", 1), 0xCD);
}

TEST_P(SxBitByte, SwapOfTwoVariablesInEveryRow) {
  Bench r = RunProgram(GetParam(),
                "  b = 1\n  x = 2\n  SWAP b, x\n  n = b\n  i = x\n  SWAP b, arr(0)\n  SWAP arr(1), x\n"
                "  SWAP arr(2), arr(3)\n",
                {{"arr", 0, 7}, {"arr", 1, 9}, {"arr", 2, 11}, {"arr", 3, 13}});
  EXPECT_EQ(r.byte("n"), 2);
  EXPECT_EQ(r.byte("i"), 1);
  EXPECT_EQ(r.byte("b"), 7);
  EXPECT_EQ(ByteAt(r, "arr", 0), 2);
  EXPECT_EQ(ByteAt(r, "arr", 1), 1);
  EXPECT_EQ(r.byte("x"), 9);
  EXPECT_EQ(ByteAt(r, "arr", 2), 13);
  EXPECT_EQ(ByteAt(r, "arr", 3), 11);
  Bench w = RunProgram(GetParam(), "  wv_LSB = $34\n  wv_MSB = $12\n  SWAP wv, wa\n  i = wv_LSB\n  n = wv_MSB\n  SWAP wb, wv\n"
                            "  SWAP wa, wb\n",
                {{"wa", 0, 0x78}, {"wa", 1, 0x56}, {"wb", 0, 0xBC}, {"wb", 1, 0x9A}});
  EXPECT_EQ(w.byte("i"), 0x78);
  EXPECT_EQ(w.byte("n"), 0x56);
  EXPECT_EQ(w.word("wv"), 0x9ABC);
  // wa held $1234 and wb $5678 before the third exchange.
  EXPECT_EQ(ByteAt(w, "wa", 0), 0x78);
  EXPECT_EQ(ByteAt(w, "wa", 1), 0x56);
  EXPECT_EQ(ByteAt(w, "wb", 0), 0x34);
  EXPECT_EQ(ByteAt(w, "wb", 1), 0x12);
}

// A two-byte array whose first byte is the last of a bank window on an SX28: its high byte is
// in the next window ($50), and every step between the two bytes must land on the other one.
TEST(SxBitByteSpread, DjnzAndSwapReachBothBytesOfAPairAcrossBankWindows) {
  const std::string head = "DEVICE SX28, OSC4MHZ\nFREQ 4_000_000\ntbl VAR BYTE(2) @ $3F\nwv VAR WORD\n"
                           "u VAR BYTE(2)\nn VAR BYTE\ni VAR BYTE\nPROGRAM Start\nStart:\n";
  CompileResult c = compile_basic(head + "  n = 0\n  i = 0\nTop:\n  \\ INC n\n  IF n = 0 THEN\n    \\ INC i\n"
                                         "  ENDIF\n  DJNZ tbl, Top\n  END\n");
  ASSERT_EQ(c.exit_code, 0) << c.err << c.src;
  Bench d = Bench::from_source(c.src);
  d.run_until("Start");
  d.core().set_reg(0x3F, 0x00);
  d.core().set_reg(0x50, 0x01);
  d.run_to_end();
  EXPECT_EQ(d.byte("n") + 256 * d.byte("i"), 256);
  EXPECT_EQ(d.core().reg(0x40), 0x00);

  CompileResult s = compile_basic(head + "  SWAP tbl\n  n = tbl_LSB\n  i = tbl_MSB\n  wv_LSB = $CD\n  wv_MSB = $AB\n"
                                         "  SWAP wv, tbl\n  SWAP tbl, u\n  END\n");
  ASSERT_EQ(s.exit_code, 0) << s.err << s.src;
  Bench b = Bench::from_source(s.src);
  b.run_until("Start");
  b.core().set_reg(0x3F, 0x34);
  b.core().set_reg(0x50, 0x12);
  b.core().set_reg(ByteAddress(b, "u", 0), 0x78);
  b.core().set_reg(ByteAddress(b, "u", 1), 0x56);
  b.run_to_end();
  EXPECT_EQ(b.byte("n"), 0x12);
  EXPECT_EQ(b.byte("i"), 0x34);
  EXPECT_EQ(b.word("wv"), 0x3412);
  // tbl held $ABCD after the word exchange, u $5678.
  EXPECT_EQ(b.core().reg(0x3F), 0x78);
  EXPECT_EQ(b.core().reg(0x50), 0x56);
  EXPECT_EQ(ByteAt(b, "u", 0), 0xCD);
  EXPECT_EQ(ByteAt(b, "u", 1), 0xAB);
  EXPECT_EQ(b.core().reg(0x40), 0x00);
}

INSTANTIATE_TEST_SUITE_P(Chips, SxBitByte, ::testing::ValuesIn(kChips), ChipName);

}  // namespace
}  // namespace sxbench
