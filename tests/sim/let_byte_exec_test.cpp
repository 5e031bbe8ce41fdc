// Byte and W destinations and mode registers, run on the chip: every copy row with its boundary
// values on a small (SX28) and a big (SX52) chip.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::IsBig;
using vortel::testing::kChips;

// The device lines: the small chip with the options its stack and OPTION tests need.
std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") +
         "\nFREQ 4_000_000\n";
}

const int kByteValues[] = {0, 1, 127, 128, 255};

// The program: the declarations, then the statements between the labels Start and Done (a
// skip at the end of the statements lands on the NOP after Done).
Bench Build(const Chip& chip, const std::string& decls, const std::string& body,
            const std::string& routines = "") {
  return Bench::from_basic(Header(chip) + decls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n" +
                           routines);
}

// From reset to Start (the start-up code has cleared RAM), then `set`, then on to Done.
void RunFromStart(Bench& b, const std::function<void(Bench&)>& set) {
  b.reset();
  b.run_until("Start");
  set(b);
  b.run_until("Done");
}

int Negated(int v) { return (256 - v) & 0xFF; }
int Complemented(int v) { return ~v & 0xFF; }
int Same(int v) { return v & 0xFF; }

// --- Byte, W and word sources -----------------------------------------------------------------

struct ByteCase {
  const char* statements;
  bool resultInW;  // the result is read from W (else from dst)
  int (*expect)(int);
};

const ByteCase kByteCases[] = {
    {"dst = src", false, Same},
    {"dst = -src", false, Negated},
    {"dst = ~src", false, Complemented},
    {"dst = src\n  dst = -dst", false, Negated},
    {"dst = src\n  dst = ~dst", false, Complemented},
    {"W = src", true, Same},
    {"W = -src", true, Negated},
    {"W = ~src", true, Complemented},
    {"W = src\n  W = -W", true, Negated},
    {"W = src\n  W = ~W", true, Complemented},
    {"W = src\n  W = W", true, Same},
    {"W = src\n  dst = W", false, Same},
    {"W = src\n  dst = -W", false, Negated},
    {"W = src\n  dst = ~W", false, Complemented},
    {"W = src\n  lo = -W", false, Negated},
};

TEST(SxLetByteCopy, ByteAndWSources) {
  for (const Chip& chip : kChips) {
    for (const ByteCase& c : kByteCases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statements);
      Bench b = Build(chip, "lo VAR BYTE\nsrc VAR BYTE\ndst VAR BYTE\n", std::string("  ") + c.statements + "\n");
      const bool toLo = std::string(c.statements).find("lo =") != std::string::npos;
      for (int v : kByteValues) {
        RunFromStart(b, [v](Bench& bb) { bb.set_byte("src", static_cast<uint8_t>(v)); });
        int got = c.resultInW ? b.w() : b.byte(toLo ? "lo" : "dst");
        EXPECT_EQ(got, c.expect(v)) << "src = " << v;
      }
    }
  }
}

TEST(SxLetByteCopy, WordSourceGivesItsLowByte) {
  const int words[] = {0, 1, 127, 128, 255, 256, 0x1280, 0x8000, 0xFFFF};
  const ByteCase cases[] = {
      {"dst = ws", false, Same},          {"dst = -ws", false, Negated}, {"dst = ~ws", false, Complemented},
      {"W = ws", true, Same},             {"W = -ws", true, Negated},    {"W = ~ws", true, Complemented},
  };
  for (const Chip& chip : kChips) {
    for (const ByteCase& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statements);
      Bench b = Build(chip, "ws VAR WORD\ndst VAR BYTE\n", std::string("  ") + c.statements + "\n");
      for (int v : words) {
        RunFromStart(b, [v](Bench& bb) { bb.set_word("ws", static_cast<uint16_t>(v)); });
        EXPECT_EQ(c.resultInW ? b.w() : b.byte("dst"), c.expect(v & 0xFF)) << "ws = " << v;
      }
    }
  }
}

// --- Constants --------------------------------------------------------------------------------

struct ConstantCase {
  const char* source;  // the right-hand side
  int value;           // the byte it must give
};

const ConstantCase kConstants[] = {
    {"0", 0},       {"1", 1},         {"127", 127},    {"128", 128},   {"255", 255},
    {"256", 0},     {"300", 44},      {"-0", 0},       {"-1", 255},    {"-5", 251},
    {"-128", 128},  {"-255", 1},      {"-256", 0},     {"-300", 212},  {"~0", 255},
    {"~5", 250},    {"~255", 0},      {"~256", 255},   {"$FF", 255},   {"%1010", 10},
    {"kneg", 251},    {"-kneg", 5},    {"~kneg", 4},   {"kbig", 0x34},
};

TEST(SxLetByteCopy, ConstantsKeepTheirLowByte) {
  for (const Chip& chip : kChips) {
    for (const ConstantCase& c : kConstants) {
      for (const char* dst : {"dst", "W"}) {
        SCOPED_TRACE(std::string(chip.name) + ": " + dst + " = " + c.source);
        Bench b = Build(chip, "dst VAR BYTE\nkneg CON -5\nkbig CON $1234\n",
                        std::string("  ") + dst + " = " + c.source + "\n");
        RunFromStart(b, [](Bench&) {});
        EXPECT_EQ(std::string(dst) == "W" ? b.w() : b.byte("dst"), c.value);
      }
    }
  }
}

// --- Bits -------------------------------------------------------------------------------------

struct BitCase {
  const char* statement;
  const char* result;  // "W" or a byte variable
  int ifClear, ifSet;
};

const BitCase kBitCases[] = {
    {"dst = f", "dst", 0, 1},     {"dst = -f", "dst", 0, 255}, {"dst = ~f", "dst", 1, 0},
    {"W = f", "W", 0, 1},         {"W = -f", "W", 0, 255},     {"W = ~f", "W", 1, 0},
    // The destination is the byte that holds the bit.
    {"fl = fl.3", "fl", 0, 1},    {"fl = -fl.3", "fl", 0, 255}, {"fl = ~fl.3", "fl", 1, 0},
};

TEST(SxLetByteCopy, BitSources) {
  for (const Chip& chip : kChips) {
    for (const BitCase& c : kBitCases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
      Bench b = Build(chip, "fl VAR BYTE\nf VAR BIT\ndst VAR BYTE\n", std::string("  ") + c.statement + "\n");
      for (bool set : {false, true}) {
        RunFromStart(b, [set](Bench& bb) {
          bb.set_bit("f", set);
          // Bit 3 of fl, among neighbours that differ from it.
          bb.set_byte("fl", set ? 0x08 : 0xF7);
          bb.set_byte("dst", 0x5A);
        });
        int got = std::string(c.result) == "W" ? b.w() : b.byte(c.result);
        EXPECT_EQ(got, set ? c.ifSet : c.ifClear) << "bit " << set;
      }
    }
  }
}

// --- Array elements ---------------------------------------------------------------------------

// The address through FSR of element i of an array: an SX28 array of more than 16 bytes keeps to
// the upper half of each bank window.
int ElementAddress(const Bench& b, const std::string& array, int i, bool spread) {
  const Symbol* s = b.program().find(array);
  if (s == nullptr) throw BenchError("no symbol " + array);
  return spread ? ((s->value + (i & 0xF0) + i) | 0x10) : s->value + i;
}

struct ElementCase {
  const char* statement;  // reads arr(idx) or arr(17)
  const char* result;     // "W", "lo" (a global register) or "dst" (banked)
  int (*expect)(int);
};

const ElementCase kElementCases[] = {
    {"lo = arr(idx)", "lo", Same},    {"lo = -arr(idx)", "lo", Negated},   {"lo = ~arr(idx)", "lo", Complemented},
    {"dst = arr(idx)", "dst", Same},  {"dst = -arr(idx)", "dst", Negated}, {"dst = ~arr(idx)", "dst", Complemented},
    {"W = arr(idx)", "W", Same},      {"W = -arr(idx)", "W", Negated},     {"W = ~arr(idx)", "W", Complemented},
    {"lo = arr(17)", "lo", Same},     {"dst = -arr(17)", "dst", Negated},  {"W = ~arr(17)", "W", Complemented},
    // FSR is a global register too, but the bank restore after the copy must not undo it.
    {"FSR = arr(idx)", "FSR", Same},  {"FSR = -arr(idx)", "FSR", Negated}, {"FSR = arr(17)", "FSR", Same},
};

TEST(SxLetByteCopy, ElementsOfABankSpreadArray) {
  for (const Chip& chip : kChips) {
    for (const ElementCase& c : kElementCases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
      Bench b = Build(chip, "lo VAR BYTE\nidx VAR BYTE\ndst VAR BYTE\narr VAR BYTE(20)\n",
                      std::string("  ") + c.statement + "\n");
      const bool constant = std::string(c.statement).find("(17)") != std::string::npos;
      for (int i : {0, 1, 15, 16, 17, 19}) {
        if (constant && i != 17) continue;
        for (int v : kByteValues) {
          RunFromStart(b, [&](Bench& bb) {
            for (int k = 0; k < 20; ++k) {
              bb.core().set_reg(ElementAddress(bb, "arr", k, !IsBig(chip)), static_cast<uint8_t>(0x40 + k));
            }
            bb.core().set_reg(ElementAddress(bb, "arr", i, !IsBig(chip)), static_cast<uint8_t>(v));
            bb.set_byte("idx", static_cast<uint8_t>(i));
          });
          const std::string result(c.result);
          int got = result == "W" ? b.w() : result == "FSR" ? b.fsr() : b.byte(c.result);
          EXPECT_EQ(got, c.expect(v)) << "element " << i << " = " << v;
        }
      }
    }
  }
}

const BitCase kElementBitCases[] = {
    {"dst = arr(idx).3", "dst", 0, 1},  {"dst = -arr(idx).3", "dst", 0, 255}, {"dst = ~arr(idx).3", "dst", 1, 0},
    {"W = arr(idx).3", "W", 0, 1},      {"W = -arr(idx).3", "W", 0, 255},     {"W = ~arr(idx).3", "W", 1, 0},
    // The destination is the register into which the element's byte is loaded.
    {"__PARAM1 = arr(idx).3", "__PARAM1", 0, 1},
};

// Bit 3 of element i of arr (size bytes; spread over banks on a small chip when above 16),
// among elements whose bit 3 is the opposite.
void CheckElementBits(const Chip& chip, int size, std::initializer_list<int> indices) {
  for (const BitCase& c : kElementBitCases) {
    SCOPED_TRACE(std::string(chip.name) + ": " + c.statement + " with " + std::to_string(size) + " bytes");
    Bench b = Build(chip, "idx VAR BYTE\ndst VAR BYTE\narr VAR BYTE(" + std::to_string(size) + ")\n",
                    std::string("  ") + c.statement + "\n");
    const bool spread = !IsBig(chip) && size > 16;
    for (int i : indices) {
      for (bool set : {false, true}) {
        RunFromStart(b, [&](Bench& bb) {
          for (int k = 0; k < size; ++k) bb.core().set_reg(ElementAddress(bb, "arr", k, spread), set ? 0xF7 : 0x08);
          bb.core().set_reg(ElementAddress(bb, "arr", i, spread), set ? 0x08 : 0xF7);
          bb.set_byte("idx", static_cast<uint8_t>(i));
        });
        int got = std::string(c.result) == "W" ? b.w() : b.byte(c.result);
        EXPECT_EQ(got, set ? c.ifSet : c.ifClear) << "element " << i << " bit " << set;
      }
    }
  }
}

TEST(SxLetByteCopy, BitsOfElements) {
  for (const Chip& chip : kChips) CheckElementBits(chip, 8, {0, 3, 7});
}

// A bit of an element indexed at run time must be found with the array's bank-spread
// addressing, as the element itself is.
TEST(SxLetByteCopy, BitsOfBankSpreadElements) {
  for (const Chip& chip : kChips) CheckElementBits(chip, 20, {0, 15, 16, 19});
}

// --- Mode registers ---------------------------------------------------------------------------

// The control register of a port selected by a MODE value, as the chip keeps it.
uint8_t Control(const Bench& b, char port, int mode) { return b.core().control(port - 'A', mode); }

TEST(SxLetModeRegister, WritesEveryKindOfSource) {
  for (const Chip& chip : kChips) {
    const int plp = IsBig(chip) ? 0x1E : 0x0E;
    for (int v : kByteValues) {
      SCOPED_TRACE(std::string(chip.name) + " value " + std::to_string(v));
      const std::string k = std::to_string(v);
      Bench b = Build(chip, "src VAR BYTE\nidx VAR BYTE\narr VAR BYTE(20)\n",
                      "  PLP_A = " + k + "\n  PLP_B = src\n  PLP_C = arr(idx)\n  W = src\n  LVL_A = W\n"
                      "  LVL_B = ~" + k + "\n");
      b.reset();
      b.run_until("Start");
      b.set_byte("src", static_cast<uint8_t>(v));
      b.set_byte("idx", 17);
      b.core().set_reg(ElementAddress(b, "arr", 17, !IsBig(chip)), static_cast<uint8_t>(v));
      b.run_until("Done");
      EXPECT_EQ(Control(b, 'A', plp), v) << "constant";
      EXPECT_EQ(Control(b, 'B', plp), v) << "byte";
      EXPECT_EQ(Control(b, 'C', plp), v) << "element";
      EXPECT_EQ(Control(b, 'A', plp - 1), v) << "W";
      EXPECT_EQ(Control(b, 'B', plp - 1), Complemented(v)) << "complemented constant";
    }
  }
}

// A write of WKPND_B or CMP_B exchanges W with the register: the source gets the former value.
TEST(SxLetModeRegister, ExchangeRegistersGiveBackTheirFormerValue) {
  for (const Chip& chip : kChips) {
    for (const char* reg : {"WKPND_B", "CMP_B"}) {
      SCOPED_TRACE(std::string(chip.name) + " " + reg);
      const std::string r(reg);
      Bench b = Build(chip, "src VAR BYTE\nold VAR BYTE\nback VAR BYTE\n",
                      "  " + r + " = src\n  old = src\n  " + r + " = 77\n  W = 99\n  " + r +
                          " = W\n  back = W\n");
      RunFromStart(b, [](Bench& bb) { bb.set_byte("src", 200); });
      EXPECT_EQ(b.byte("old"), 0) << "the register starts at 0";
      EXPECT_EQ(b.byte("back"), 77) << "W gives back the value written before";
    }
  }
}

// Reading WKPND_B or CMP_B is an exchange too: the destination's former value goes into the
// register (on the SX48/52 W's value is kept across the select that goes through W).
TEST(SxLetByteCopy, ReadingAnExchangeRegisterWritesTheFormerValueIn) {
  for (const Chip& chip : kChips) {
    for (const char* reg : {"WKPND_B", "CMP_B"}) {
      SCOPED_TRACE(std::string(chip.name) + " " + reg);
      const std::string r(reg);
      Bench b = Build(chip, "dst VAR BYTE\nfirst VAR BYTE\nsecond VAR BYTE\n",
                      "  " + r + " = 0\n  W = 0\n  dst = 55\n  dst = " + r + "\n  first = dst\n  W = 99\n  W = " +
                          r + "\n  second = W\n  W = 0\n  W = " + r + "\n  dst = W\n");
      RunFromStart(b, [](Bench&) {});
      EXPECT_EQ(b.byte("first"), 0) << "the register read into a byte";
      EXPECT_EQ(b.byte("second"), 55) << "the byte's former value went in";
      EXPECT_EQ(b.byte("dst"), 99) << "W's former value went in";
    }
  }
}

// The zero flag as a source is read as it was before the copy began (clearing the destination
// first would set it), with each prefix, into a byte and into W; a routine gets it the same way.
TEST(SxLetByteCopy, TheZeroFlagIsReadAsItWas) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Build(chip,
                    "z0 VAR BYTE\nz1 VAR BYTE\nn0 VAR BYTE\nn1 VAR BYTE\nm0 VAR BYTE\nm1 VAR BYTE\nw0 VAR BYTE\n"
                    "w1 VAR BYTE\np0 VAR BYTE\np1 VAR BYTE\ntmp VAR BYTE\nTake SUB 1\n",
                    "  \\ CLZ\n  z0 = Z\n  \\ CLR tmp\n  z1 = Z\n"
                    "  \\ CLZ\n  n0 = ~Z\n  \\ CLR tmp\n  n1 = ~Z\n"
                    "  \\ CLZ\n  m0 = -Z\n  \\ CLR tmp\n  m1 = -Z\n"
                    "  \\ CLZ\n  W = Z\n  w0 = W\n  \\ CLR tmp\n  W = Z\n  w1 = W\n"
                    "  \\ CLZ\n  Take Z\n  \\ MOV p0,__PARAM1\n  \\ CLR tmp\n  Take Z\n  \\ MOV p1,__PARAM1\n",
                    "SUB Take\nENDSUB\n");
    RunFromStart(b, [](Bench&) {});
    EXPECT_EQ(b.byte("z0"), 0);
    EXPECT_EQ(b.byte("z1"), 1);
    EXPECT_EQ(b.byte("n0"), 1);
    EXPECT_EQ(b.byte("n1"), 0);
    EXPECT_EQ(b.byte("m0"), 0);
    EXPECT_EQ(b.byte("m1"), 255);
    EXPECT_EQ(b.byte("w0"), 0);
    EXPECT_EQ(b.byte("w1"), 1);
    EXPECT_EQ(b.byte("p0"), 0);
    EXPECT_EQ(b.byte("p1"), 1);
  }
}

TEST(SxLetModeRegister, ModeAndOption) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    const int top = IsBig(chip) ? 0x1A : 0x0A;
    Bench b = Build(chip, "dst VAR BYTE\nsrc VAR BYTE\n", "  M = 5\n  dst = M\n  OPTION = $88\n  M = src\n");
    RunFromStart(b, [](Bench& bb) { bb.set_byte("src", 3); });
    EXPECT_EQ(b.byte("dst"), 5);
    EXPECT_EQ(b.option(), 0x88);
    EXPECT_EQ(b.m(), 3);
    // On the SX52 M has a fifth bit, which no MODE literal reaches.
    Bench c = Build(chip, "", "  MODE = " + std::to_string(top) + "\n");
    RunFromStart(c, [](Bench&) {});
    EXPECT_EQ(c.m(), top);
  }
}

TEST(SxLetByteCopy, ReadsModeRegisters) {
  for (const Chip& chip : kChips) {
    if (!IsBig(chip)) continue;  // the SX28's port registers cannot be read
    for (int v : kByteValues) {
      SCOPED_TRACE(std::string(chip.name) + " value " + std::to_string(v));
      Bench b = Build(chip, "src VAR BYTE\ndst VAR BYTE\n",
                      "  PLP_B = src\n  dst = PLP_B\n  W = 0\n  W = PLP_B\n");
      RunFromStart(b, [v](Bench& bb) { bb.set_byte("src", static_cast<uint8_t>(v)); });
      EXPECT_EQ(b.byte("dst"), v);
      EXPECT_EQ(b.w(), v);
    }
  }
}

// --- Function calls and locals --------------------------------------------------------------

TEST(SxLetByteCall, FunctionsAndSubsGiveTheirResult) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Build(chip,
                    "src VAR BYTE\ndst VAR BYTE\nwd VAR BYTE\nc0 VAR BYTE\nc2 VAR BYTE\nsres VAR BYTE\n"
                    "Neg FUNC 1, 1, 1\nCount FUNC 1, 0, 2\nFortyTwo SUB\n",
                    "  dst = Neg src\n  W = Neg src\n  wd = W\n  c0 = Count\n  c2 = Count 5, src\n"
                    "  sres = FortyTwo\n",
                    "FUNC Neg\n  __PARAM1 = -__PARAM1\n  RETURN\nENDFUNC\n"
                    "FUNC Count\n  __PARAM1 = __PARAMCNT\n  RETURN\nENDFUNC\n"
                    "SUB FortyTwo\n  __PARAM1 = 42\nENDSUB\n");
    for (int v : kByteValues) {
      RunFromStart(b, [v](Bench& bb) { bb.set_byte("src", static_cast<uint8_t>(v)); });
      EXPECT_EQ(b.byte("dst"), Negated(v)) << v;
      EXPECT_EQ(b.byte("wd"), Negated(v)) << v;
      EXPECT_EQ(b.byte("c0"), 0);
      EXPECT_EQ(b.byte("c2"), 2);
      EXPECT_EQ(b.byte("sres"), 42);
      EXPECT_EQ(b.stack_depth(), 0);
    }
  }
}

// Locals live on the stack in RAM: a local byte, elements of a local array and the address of a
// local array, read from a FUNC body.
TEST(SxLetByteCall, LocalsAreReadThroughTheStackPointer) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Build(chip,
                    "STACK 8\nidx VAR BYTE\ndst VAR BYTE\np VAR BYTE\npw VAR BYTE\nhi VAR BYTE\n"
                    "wt VAR BYTE\ne1 VAR BYTE\ne2 VAR BYTE\ne3 VAR BYTE\nProbe FUNC 1, 0\n",
                    "  dst = Probe\n",
                    "FUNC Probe\n  t VAR BYTE\n  lb VAR BYTE(3)\n  p = @lb\n  W = @lb\n  pw = W\nInner:\n"
                    "  __PARAM2 = -t\n  hi = ~t\n  W = t\n  wt = W\n  e1 = lb(idx)\n  __PARAM3 = -lb(idx)\n"
                    "  e2 = __PARAM3\n  e3 = lb(1)\n  RETURN __PARAM2\nENDFUNC\n");
    for (int v : kByteValues) {
      b.reset();
      b.run_until("Inner");
      const int sp = b.byte("__STACKPTR");
      const int t = b.program().find("t")->value + sp;
      const int lb = b.program().find("lb")->value + sp;
      EXPECT_EQ(b.byte("p"), lb & 0xFF) << "@lb";
      EXPECT_EQ(b.byte("pw"), lb & 0xFF) << "W = @lb";
      b.core().set_reg(t, static_cast<uint8_t>(v));
      for (int k = 0; k < 3; ++k) b.core().set_reg(lb + k, static_cast<uint8_t>(0x60 + k));
      b.core().set_reg(lb + 2, static_cast<uint8_t>(v));
      b.set_byte("idx", 2);
      b.run_until("Done");
      EXPECT_EQ(b.byte("dst"), Negated(v)) << "-t through the result";
      EXPECT_EQ(b.byte("hi"), Complemented(v)) << "~t";
      EXPECT_EQ(b.byte("wt"), v) << "W = t";
      EXPECT_EQ(b.byte("e1"), v) << "lb(idx)";
      EXPECT_EQ(b.byte("e2"), Negated(v)) << "-lb(idx)";
      EXPECT_EQ(b.byte("e3"), 0x61) << "lb(1)";
    }
  }
}

// Bits known by names of their own, a local BIT on the stack and an alias of an element's bit,
// are read through their byte: into a byte, into W, as an argument and as a RETURN value.
TEST(SxLetByteCall, NamedBitsOfBytesReachedThroughFsr) {
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Build(chip,
                    "STACK 8\narr VAR BYTE(4)\nab VAR arr(1).3\ndst VAR BYTE\nd1 VAR BYTE\nd2 VAR BYTE\n"
                    "d3 VAR BYTE\nd4 VAR BYTE\nd5 VAR BYTE\nTake SUB 1\nProbe FUNC 1, 0\n",
                    "  d1 = ab\n  W = ~ab\n  d2 = W\n  Take ab\n  \\ MOV d3,__PARAM1\n  dst = Probe\n",
                    "SUB Take\nENDSUB\n"
                    "FUNC Probe\n  l1 VAR BIT\n  l2 VAR BIT\nInner:\n  d4 = l2\n  W = -l1\n  d5 = W\n"
                    "  RETURN l2\nENDFUNC\n");
    for (int v : {0, 1}) {
      b.reset();
      b.run_until("Start");
      const int arr = b.program().find("arr")->value;
      b.core().set_reg(arr + 1, static_cast<uint8_t>(v ? 0x08 : 0xF7));
      b.run_until("Inner");
      const int bits = b.program().find("__LocalBits1")->value + b.byte("__STACKPTR");
      b.core().set_reg(bits, static_cast<uint8_t>(v ? 0x02 : 0xFD));  // l2 is bit 1, l1 bit 0
      b.run_until("Done");
      EXPECT_EQ(b.byte("d1"), v) << "ab";
      EXPECT_EQ(b.byte("d2"), 1 - v) << "~ab";
      EXPECT_EQ(b.byte("d3"), v) << "Take ab";
      EXPECT_EQ(b.byte("d4"), v) << "l2";
      EXPECT_EQ(b.byte("d5"), v ? 0 : 255) << "-l1";
      EXPECT_EQ(b.byte("dst"), v) << "RETURN l2";
    }
  }
}

// --- The golden programs ----------------------------------------------------------------------

std::string ReadFixture(const std::string& name) {
  // The fixtures folder comes from the build, not from __FILE__, which a compiler cache or a
  // relative build may leave relative to another folder.
  std::string path = std::string(VORTEL_FIXTURES) + "/" + name;
  std::ifstream in(path);
  if (!in) throw BenchError("cannot read " + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every line of the fixtures whose text is fixed runs on its chip, in a row, without a fault
// (a bank not selected, a skip into an instruction, a form the chip does not have).
TEST(SxLetFixtures, RunFromStartToEnd) {
  for (const char* name : {"let_copy.bas", "let_copy52.bas", "let_mode.bas", "let_mode52.bas"}) {
    SCOPED_TRACE(name);
    Bench b = Bench::from_basic(ReadFixture(name) + "Done:\n  NOP\n");
    b.run_until("Start");
    b.run_until("Done");
  }
  // The word destinations' golden programs run to their END.
  for (const char* name : {"let_word.bas", "let_word52.bas", "let_word_mul.bas", "let_word_mul52.bas",
                           "let_byte_add.bas", "let_byte_add52.bas", "let_byte_logic.bas",
                           "let_byte_logic52.bas", "let_byte_mul.bas", "let_byte_mul52.bas"}) {
    SCOPED_TRACE(name);
    Bench b = Bench::from_basic(ReadFixture(name));
    b.run_to_end();
  }
}

}  // namespace
}  // namespace sxbench
