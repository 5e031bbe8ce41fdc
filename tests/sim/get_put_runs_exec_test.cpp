// The block forms of GET and PUT whose run has an end known only at run time: first TO last
// with an element indexed by a variable (global, in the program's bank window, or W). The run
// counts its elements from the indexes the chip holds, across bank windows in a spread array;
// a run whose end is before its start copies nothing; and the runs of a routine's local arrays
// lie on its stack, one byte after another.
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
  // Places: src (4 bytes), lin (8 bytes in one window, the word lw after it), run (20 bytes).
  int src, lin, run;
};

// On the SX28 run's elements 3 and 4 straddle a window's end.
const Chip kChips[] = {
    {"SX28", "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n", false, 0xB4, 0xD4, 0x7C},
    {"SX52", "DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n", true, 0xC4, 0x64, 0x4C},
};

// Byte k of an n-byte array at a: on the small chip one that leaves its window goes on in the
// upper half of the next bank.
int Addr(const Chip& chip, int a, int n, int k) {
  const bool spread = !chip.big && (a % 16) + n > 16;
  for (int j = 0; j < k; ++j) a = spread ? ((a + 1) | 0x10) : a + 1;
  return a;
}

// A byte to check: array ('s' src, 'l' lin, 'w' lw, 'r' run, 'a' la, 'b' lb), element, value.
struct Expect {
  char array;
  int k;
  int value;
};

// The index variables: gi in the global registers, bi and bj in the program's bank window.
struct Indexes {
  int gi, bi, bj;
};

struct Case {
  const char* what;
  const char* line;
  Indexes x;
  std::vector<Expect> expect;  // every other byte keeps its fill
};

// Before the line: src(k) = $A0+k, lin(k) = $60+k, lw's bytes $70, $71, run(k) = $40+k; p holds
// src's address.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"GET, first by a global index, across windows", "  GET src, run(gi) TO run(4)\n", {3, 0, 0},
       {{'r', 3, 0xA0}, {'r', 4, 0xA1}}},
      {"GET, last by a banked index", "  GET src, run(2) TO run(bj)\n", {0, 0, 4},
       {{'r', 2, 0xA0}, {'r', 3, 0xA1}, {'r', 4, 0xA2}}},
      {"GET, both by banked indexes", "  GET src, run(bi) TO run(bj)\n", {0, 2, 5},
       {{'r', 2, 0xA0}, {'r', 3, 0xA1}, {'r', 4, 0xA2}, {'r', 5, 0xA3}}},
      {"GET, both ends one element", "  GET src, run(bi) TO run(bj)\n", {0, 19, 19}, {{'r', 19, 0xA0}}},
      {"GET reversed at run time copies nothing", "  GET src, run(bi) TO run(bj)\n", {0, 5, 2}, {}},
      {"GET reversed by one copies nothing", "  GET src, lin(bi) TO lin(bj)\n", {0, 1, 0}, {}},
      {"PUT, both variable, across windows", "  PUT src, run(bi) TO run(bj)\n", {0, 3, 4},
       {{'s', 0, 0x43}, {'s', 1, 0x44}}},
      {"PUT reversed at run time copies nothing", "  PUT src, run(bi) TO run(bj)\n", {0, 4, 3}, {}},
      {"PUT, last by a global index, in one window", "  PUT src, lin(5) TO lin(gi)\n", {7, 0, 0},
       {{'s', 0, 0x65}, {'s', 1, 0x66}, {'s', 2, 0x67}}},
      {"PUT, first by a banked index, last by a global one", "  PUT src, lin(bi) TO lin(gi)\n", {3, 0, 0},
       {{'s', 0, 0x60}, {'s', 1, 0x61}, {'s', 2, 0x62}, {'s', 3, 0x63}}},
      {"PUT reversed in one window copies nothing", "  PUT src, lin(bi) TO lin(gi)\n", {5, 6, 0}, {}},
      {"GET in one window, both variable", "  GET src, lin(gi) TO lin(bj)\n", {1, 0, 4},
       {{'l', 1, 0xA0}, {'l', 2, 0xA1}, {'l', 3, 0xA2}, {'l', 4, 0xA3}}},
      {"GET through a banked pointer", "  GET p, lin(bi) TO lin(bj)\n", {0, 6, 7}, {{'l', 6, 0xA0}, {'l', 7, 0xA1}}},
      {"PUT a spread run into one window", "  PUT lin(bi), run(2) TO run(bj)\n", {0, 1, 5},
       {{'l', 1, 0x42}, {'l', 2, 0x43}, {'l', 3, 0x44}, {'l', 4, 0x45}}},
      {"GET into a spread run from an element with a banked index", "  GET src(bi), run(gi) TO run(bj)\n", {3, 1, 5},
       {{'r', 3, 0xA1}, {'r', 4, 0xA2}, {'r', 5, 0xA3}}},
      {"GET, first by a global index, last a word after the array", "  GET src, lin(gi) TO lw\n", {6, 0, 0},
       {{'l', 6, 0xA0}, {'l', 7, 0xA1}, {'w', 0, 0xA2}, {'w', 1, 0xA3}}},
      {"W as the last index", "  W = bi\n  GET src, run(2) TO run(W)\n", {0, 4, 0},
       {{'r', 2, 0xA0}, {'r', 3, 0xA1}, {'r', 4, 0xA2}}},
      {"W as the source's index", "  W = bi\n  GET src(W), lin(2) TO lin(gi)\n", {3, 1, 0},
       {{'l', 2, 0xA1}, {'l', 3, 0xA2}}},
      {"W as the index of both ends", "  W = bi\n  PUT src, lin(W) TO lin(W)\n", {0, 6, 0}, {{'s', 0, 0x66}}},
      {"W as the source's index, both ends constant", "  W = bi\n  GET src(W), lin(2) TO lin(3)\n", {0, 2, 0},
       {{'l', 2, 0xA2}, {'l', 3, 0xA3}}},
      {"W as GET's pointer", "  W = p\n  GET W, lin(1) TO lin(2)\n", {0, 0, 0}, {{'l', 1, 0xA0}, {'l', 2, 0xA1}}},
  };
  return cases;
}

struct Arr {
  char id;
  int at, n, fill;
};

std::vector<Arr> Arrays(const Chip& chip) {
  return {{'s', chip.src, 4, 0xA0}, {'l', chip.lin, 8, 0x60}, {'w', chip.lin + 8, 2, 0x70}, {'r', chip.run, 20, 0x40}};
}

TEST(SxGetPutRuns, RunTimeEndsOnBothChips) {
  for (const Chip& chip : kChips) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.what);
      char decl[256];
      std::snprintf(decl, sizeof decl,
                    "gi VAR BYTE\nbi VAR BYTE @ $13\nbj VAR BYTE @ $14\np VAR BYTE @ $15\n"
                    "src VAR BYTE(4) @ $%02X\nlin VAR BYTE(8) @ $%02X\nlw VAR WORD @ $%02X\n"
                    "run VAR BYTE(20) @ $%02X\n",
                    chip.src, chip.lin, chip.lin + 8, chip.run);
      const std::string basic =
          std::string(chip.header) + decl + "PROGRAM Start\nStart:\n" + c.line + "Done:\n  GOTO Done\n";
      try {
        Bench b = Bench::from_basic(basic);
        ASSERT_LT(b.program().find("gi")->value, 0x10) << "gi is a global register";
        b.run_until("Start");
        b.set_byte("gi", static_cast<std::uint8_t>(c.x.gi));
        b.set_byte("bi", static_cast<std::uint8_t>(c.x.bi));
        b.set_byte("bj", static_cast<std::uint8_t>(c.x.bj));
        b.set_byte("p", static_cast<std::uint8_t>(chip.src));
        const std::vector<Arr> arrays = Arrays(chip);
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) b.core().set_reg(Addr(chip, a.at, a.n, k), static_cast<std::uint8_t>(a.fill + k));
        }
        b.run_until("Done");
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) {
            int want = a.fill + k;
            for (const Expect& e : c.expect) {
              if (e.array == a.id && e.k == k) want = e.value;
            }
            EXPECT_EQ(b.core().reg(Addr(chip, a.at, a.n, k)), want) << a.id << "(" << k << ")";
          }
        }
        EXPECT_EQ(b.byte("bi"), c.x.bi);
        EXPECT_EQ(b.byte("bj"), c.x.bj);
      } catch (const BenchError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

// A routine's local arrays lie on its stack, one byte after another: lb (6 bytes) then la (8
// bytes), whose offset of 14 and size mark it as crossing a bank window. While the routine runs
// the stack pointer is 14: la(k) is at __STACK + k and lb(k) at __STACK + 8 + k.
const std::vector<Case>& LocalCases() {
  static const std::vector<Case> cases = {
      {"GET into a local run, both variable", "  GET src, la(bi) TO la(bj)\n", {0, 2, 4},
       {{'a', 2, 0xA0}, {'a', 3, 0xA1}, {'a', 4, 0xA2}}},
      {"PUT from a local run, first variable", "  PUT src, lb(bi) TO lb(3)\n", {0, 1, 0},
       {{'s', 0, 0x21}, {'s', 1, 0x22}, {'s', 2, 0x23}}},
      {"GET into a local run reversed copies nothing", "  GET src, la(bi) TO la(bj)\n", {0, 4, 2}, {}},
      {"GET into a local run, last by the index W", "  W = bj\n  GET src, la(1) TO la(W)\n", {0, 0, 3},
       {{'a', 1, 0xA0}, {'a', 2, 0xA1}, {'a', 3, 0xA2}}},
      {"PUT a run into a local array", "  PUT la(1), src(0) TO src(3)\n", {0, 0, 0},
       {{'a', 1, 0xA0}, {'a', 2, 0xA1}, {'a', 3, 0xA2}, {'a', 4, 0xA3}}},
      {"GET a run from a local array", "  GET la, src(0) TO src(3)\n", {0, 0, 0},
       {{'s', 0, 0x10}, {'s', 1, 0x11}, {'s', 2, 0x12}, {'s', 3, 0x13}}},
      {"GET a whole local array", "  GET lin, la\n", {0, 0, 0},
       {{'a', 0, 0x60}, {'a', 1, 0x61}, {'a', 2, 0x62}, {'a', 3, 0x63}, {'a', 4, 0x64}, {'a', 5, 0x65}, {'a', 6, 0x66},
        {'a', 7, 0x67}}},
      {"PUT a whole local array", "  PUT lin, la\n", {0, 0, 0},
       {{'l', 0, 0x10}, {'l', 1, 0x11}, {'l', 2, 0x12}, {'l', 3, 0x13}, {'l', 4, 0x14}, {'l', 5, 0x15}, {'l', 6, 0x16},
        {'l', 7, 0x17}}},
  };
  return cases;
}

TEST(SxGetPutRuns, LocalArraysOnBothChips) {
  for (const Chip& chip : kChips) {
    for (const Case& c : LocalCases()) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.what);
      char decl[256];
      std::snprintf(decl, sizeof decl,
                    "STACK 16\nbi VAR BYTE @ $13\nbj VAR BYTE @ $14\n"
                    "src VAR BYTE(4) @ $%02X\nlin VAR BYTE(8) @ $%02X\n",
                    chip.src, chip.lin);
      const std::string basic = std::string(chip.header) + decl +
                                "Work SUB 0\nPROGRAM Start\nSUB Work\n  lb VAR BYTE(6)\n  la VAR BYTE(8)\n" + c.line +
                                "ENDSUB\nStart:\n  Work\nDone:\n  GOTO Done\n";
      try {
        Bench b = Bench::from_basic(basic);
        const int stack = b.program().find("__STACK")->value;
        const std::vector<Arr> arrays = {{'s', chip.src, 4, 0xA0},
                                         {'l', chip.lin, 8, 0x60},
                                         {'a', stack, 8, 0x10},
                                         {'b', stack + 8, 6, 0x20}};
        b.run_until("Start");
        b.set_byte("bi", static_cast<std::uint8_t>(c.x.bi));
        b.set_byte("bj", static_cast<std::uint8_t>(c.x.bj));
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) b.core().set_reg(a.at + k, static_cast<std::uint8_t>(a.fill + k));
        }
        b.run_until("Done");
        for (const Arr& a : arrays) {
          for (int k = 0; k < a.n; ++k) {
            int want = a.fill + k;
            for (const Expect& e : c.expect) {
              if (e.array == a.id && e.k == k) want = e.value;
            }
            EXPECT_EQ(b.core().reg(a.at + k), want) << a.id << "(" << k << ")";
          }
        }
      } catch (const BenchError& e) {
        ADD_FAILURE() << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
