// The block forms of GET and PUT with elements: a run of array elements copied to or from the
// bytes at another element. The run's count is its number of elements, each byte is read or
// written at its own address (across bank windows in a spread array), and a variable index is
// read in the program's bank, not in the bank the other side selected.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench.hpp"

namespace sxbench {
namespace {

struct Chip {
  const char* name;
  const char* header;
  bool big;
  // Places: vw7 (a word in the program's bank window), src (4 bytes), run (20 bytes), far (2 bytes).
  int vw7, src, run, far;
};

// On the SX28 run's elements 3 and 4 straddle a window's end, and far is spread across two.
const Chip kChips[] = {
    {"SX28", "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n", false, 0x12, 0x34, 0x7C, 0xDF},
    {"SX52", "DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n", true, 0x12, 0x34, 0x4C, 0x9F},
};

// Byte k of an n-byte array at a: on the small chip one that leaves its window goes on in the
// upper half of the next bank.
int Addr(const Chip& chip, int a, int n, int k) {
  const bool spread = !chip.big && (a % 16) + n > 16;
  for (int j = 0; j < k; ++j) a = spread ? ((a + 1) | 0x10) : a + 1;
  return a;
}

struct Case {
  const char* what;
  const char* line;
  // Bytes to check: (array, element, expected); every other byte of the arrays keeps its fill.
  struct Expect {
    char array;  // 's' src, 'r' run, 'f' far
    int k;
    int value;
  };
  std::vector<Expect> expect;
};

// Before the line: src(k) = $A0+k, run(k) = $40+k, far(k) = $F0+k, vw7 = $0100.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"GET through an element with a banked index into a run across windows",
       "  GET src(vw7_MSB), run(3) TO run(4)\n", {{'r', 3, 0xA1}, {'r', 4, 0xA2}}},
      {"PUT a run across windows", "  PUT src, run(3) TO run(4)\n", {{'s', 0, 0x43}, {'s', 1, 0x44}}},
      {"GET into a spread array", "  GET src(vw7_MSB), far(0) TO far(1)\n", {{'f', 0, 0xA1}, {'f', 1, 0xA2}}},
      {"PUT from a spread array into a run across windows", "  PUT run(3), far(0) TO far(1)\n",
       {{'r', 3, 0xF0}, {'r', 4, 0xF1}}},
      {"GET one element", "  GET src(vw7_MSB), run(4) TO run(4)\n", {{'r', 4, 0xA1}}},
  };
  return cases;
}

TEST(SxGetPutBlock, ElementRunsOnBothChips) {
  for (const Chip& chip : kChips) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.what);
      char decl[256];
      std::snprintf(decl, sizeof decl,
                    "vw7 VAR WORD @ $%02X\nsrc VAR BYTE(4) @ $%02X\nrun VAR BYTE(20) @ $%02X\nfar VAR BYTE(2) @ $%02X\n",
                    chip.vw7, chip.src, chip.run, chip.far);
      const std::string basic = std::string(chip.header) + decl + "PROGRAM Start\nStart:\n" + c.line +
                                "Done:\n  GOTO Done\n";
      try {
        Bench b = Bench::from_basic(basic);
        b.run_until("Start");
        b.set_word("vw7", 0x0100);
        struct Arr {
          char id;
          int at, n, fill;
        };
        const Arr arrays[] = {{'s', chip.src, 4, 0xA0}, {'r', chip.run, 20, 0x40}, {'f', chip.far, 2, 0xF0}};
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) b.core().set_reg(Addr(chip, a.at, a.n, k), static_cast<std::uint8_t>(a.fill + k));
        }
        b.run_until("Done");
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) {
            int want = a.fill + k;
            for (const Case::Expect& e : c.expect) {
              if (e.array == a.id && e.k == k) want = e.value;
            }
            EXPECT_EQ(b.core().reg(Addr(chip, a.at, a.n, k)), want) << a.id << "(" << k << ")";
          }
        }
        EXPECT_EQ(b.word("vw7"), 0x0100);
      } catch (const BenchError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
