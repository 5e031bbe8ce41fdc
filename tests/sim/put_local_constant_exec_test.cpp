// PUT through a routine's stack-relative WCON: pointing FSR there goes through W ("MOV W,#lw",
// "ADD W,__STACKPTR", "MOV FSR,W"), so W holds the address plus the stack pointer, not lw. A
// first value equal to lw must be written as itself; only a value equal to the one written just
// before may reuse W.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

struct Chip {
  const char* name;
  const char* device;
};

const Chip kChips[] = {{"SX28", "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX"}, {"SX52", "DEVICE SX52, OSC4MHZ"}};

// Fill's local array lb takes the routine's whole frame of 6 bytes, so lb(0) is at __STACK while
// Fill runs (the stack pointer starts at 0); lw = __STACK - 6 then names lb(0) as well.
std::string Program(const Chip& chip, int lw) {
  return std::string(chip.device) + "\nFREQ 4_000_000\nSTACK 8\na VAR BYTE\nb VAR BYTE\nd VAR BYTE\ne VAR BYTE\n" +
         "Fill SUB 0\nPROGRAM Start\nSUB Fill\n  lb VAR BYTE(6)\n  lw WCON " + std::to_string(lw) +
         "\n  PUT lw, lw, " + std::to_string(lw) + ", 7, 7\n  a = lb(0)\n  b = lb(1)\n  d = lb(2)\n  e = lb(3)\n" +
         "ENDSUB\nStart:\n  Fill\nDone:\n  END\n";
}

int StackBase(const Chip& chip) {
  Bench probe = Bench::from_basic(Program(chip, 0));
  const Symbol* s = probe.program().find("__STACK");
  if (s == nullptr) throw BenchError("no __STACK in the program");
  return s->value;
}

void RunAndRead(Bench& b, int out[4]) {
  b.run_until("Start");
  b.set_byte("a", 0xAA);
  b.set_byte("b", 0xAA);
  b.set_byte("d", 0xAA);
  b.set_byte("e", 0xAA);
  b.run_until("Done");
  out[0] = b.byte("a");
  out[1] = b.byte("b");
  out[2] = b.byte("d");
  out[3] = b.byte("e");
}

TEST(SxGetPutStackConstant, EveryValueLandsAsWritten) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    try {
      const int lw = StackBase(chip) - 6;
      ASSERT_GT(lw, 0);
      Bench b = Bench::from_basic(Program(chip, lw));
      int got[4];
      RunAndRead(b, got);
      EXPECT_EQ(got[0], lw) << "the name itself as the first value";
      EXPECT_EQ(got[1], lw) << "the same value written again";
      EXPECT_EQ(got[2], 7);
      EXPECT_EQ(got[3], 7);
    } catch (const BenchError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// The lines that take W for a first value equal to the address word write the address plus the
// stack pointer instead: this is what the test above catches.
TEST(SxGetPutStackConstant, ReusingWForTheFirstValueWritesTheAddress) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    try {
      const int lw = StackBase(chip) - 6;
      CompileResult c = compile_basic(Program(chip, lw));
      ASSERT_EQ(c.exit_code, 0) << c.err;
      const std::string first = "  MOV IND,#lw";
      std::size_t at = c.src.find(first);
      ASSERT_NE(at, std::string::npos) << c.src;
      std::string src = c.src;
      src.replace(at, first.size(), "  MOV IND,W   ");
      Bench b = Bench::from_source(src);
      int got[4];
      RunAndRead(b, got);
      EXPECT_EQ(got[0], (lw + 6) & 0xFF);
      EXPECT_EQ(got[2], 7);
    } catch (const BenchError& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace
}  // namespace sxbench
