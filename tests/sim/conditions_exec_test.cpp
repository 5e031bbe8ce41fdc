// IF conditions run on the chip: every operator against every kind of right operand at the
// boundary values, in the jump form and in the block form with an ELSE, on an SX28 and an SX52.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "condition_rig.hpp"

namespace sxbench {
namespace {

const unsigned kBytes[] = {0, 1, 127, 128, 254, 255};
const unsigned kWords[] = {0, 1, 255, 256, 257, 65279, 65280, 65535};

// The six conditions "left op right".
std::vector<std::string> AllOperators(const std::string& left, const std::string& right) {
  std::vector<std::string> c;
  for (const char* op : kOperators) c.push_back(left + " " + op + " " + right);
  return c;
}

std::vector<bool> Expected(unsigned a, unsigned b) {
  std::vector<bool> e;
  for (const char* op : kOperators) e.push_back(Holds(op, a, b));
  return e;
}

std::string Case(const char* chip, unsigned a, unsigned b) {
  return std::string(chip) + " a " + std::to_string(a) + " b " + std::to_string(b);
}

struct ConstantCase {
  const char* text;
  unsigned value;
};

TEST(SxConditions, ByteAgainstConstants) {
  // 0 takes the zero forms (TEST) for "=", "<>", ">" and "<="; ">= 0" always holds, "< 0" never.
  const ConstantCase constants[] = {{"0", 0}, {"1", 1}, {"254", 254}, {"255", 255}, {"-1", 255}};
  for (const TestChip& chip : kChips) {
    for (const ConstantCase& k : constants) {
      ConditionProgram p(chip, "a VAR BYTE\n", AllOperators("a", k.text));
      for (unsigned a : kBytes) {
        p.Check([a](Bench& b) { b.set_byte("a", static_cast<uint8_t>(a)); }, Expected(a, k.value),
                Case(chip.name, a, k.value) + " (" + k.text + ")");
      }
    }
  }
}

TEST(SxConditions, ByteAgainstByteVariable) {
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "a VAR BYTE\ncv VAR BYTE\n", AllOperators("a", "cv"));
    for (unsigned a : kBytes) {
      for (unsigned c : kBytes) {
        p.Check(
            [a, c](Bench& b) {
              b.set_byte("a", static_cast<uint8_t>(a));
              b.set_byte("cv", static_cast<uint8_t>(c));
            },
            Expected(a, c), Case(chip.name, a, c));
      }
    }
  }
}

TEST(SxConditions, WordAgainstConstants) {
  const ConstantCase constants[] = {{"0", 0}, {"255", 255}, {"256", 256}, {"65535", 65535}, {"-1", 65535}};
  for (const TestChip& chip : kChips) {
    for (const ConstantCase& k : constants) {
      ConditionProgram p(chip, "a VAR WORD\n", AllOperators("a", k.text));
      for (unsigned a : kWords) {
        p.Check([a](Bench& b) { b.set_word("a", static_cast<uint16_t>(a)); }, Expected(a, k.value),
                Case(chip.name, a, k.value) + " (" + k.text + ")");
      }
    }
  }
}

TEST(SxConditions, WordAgainstWordVariable) {
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "a VAR WORD\ncv VAR WORD\n", AllOperators("a", "cv"));
    for (unsigned a : kWords) {
      for (unsigned c : kWords) {
        p.Check(
            [a, c](Bench& b) {
              b.set_word("a", static_cast<uint16_t>(a));
              b.set_word("cv", static_cast<uint16_t>(c));
            },
            Expected(a, c), Case(chip.name, a, c));
      }
    }
  }
}

TEST(SxConditions, WordAgainstByteVariable) {
  // Among them: (256, 0) is not equal but greater; (511, 255) not equal; (255, 255) equal.
  const unsigned words[] = {0, 1, 255, 256, 257, 511, 65280, 65535};
  const unsigned bytes[] = {0, 1, 255};
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "a VAR WORD\ncv VAR BYTE\n", AllOperators("a", "cv"));
    for (unsigned a : words) {
      for (unsigned c : bytes) {
        p.Check(
            [a, c](Bench& b) {
              b.set_word("a", static_cast<uint16_t>(a));
              b.set_byte("cv", static_cast<uint8_t>(c));
            },
            Expected(a, c), Case(chip.name, a, c));
      }
    }
  }
}

TEST(SxConditions, BareOperandsAndTheirNegation) {
  // IF a THEN is "a <> 0"; IF ~a THEN is "a = 0", for every kind with a bare form.
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "bv VAR BYTE\nwv VAR WORD\nfl VAR BIT\narr VAR BYTE(3)\npr VAR BYTE(2)\n",
                       {"bv", "~bv", "wv", "~wv", "fl", "~fl", "arr(1)", "~arr(1)", "pr()", "~pr()"});
    for (unsigned v : {0u, 1u, 128u, 255u, 256u, 65280u}) {
      const unsigned byte = v & 0xFF;
      const bool bit = (v & 1) != 0;
      p.Check(
          [v, byte, bit](Bench& b) {
            b.set_byte("bv", static_cast<uint8_t>(byte));
            b.set_word("wv", static_cast<uint16_t>(v));
            b.set_bit("fl", bit);
            SetElement(b, "arr", 1, static_cast<uint8_t>(byte));
            SetElement(b, "pr", 0, static_cast<uint8_t>(v));
            SetElement(b, "pr", 1, static_cast<uint8_t>(v >> 8));
          },
          {byte != 0, byte == 0, v != 0, v == 0, bit, !bit, byte != 0, byte == 0, v != 0, v == 0},
          std::string(chip.name) + " value " + std::to_string(v));
    }
  }
}

TEST(SxConditions, SixteenBitElementAgainstWord) {
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "pr VAR BYTE(2)\ncv VAR WORD\n", AllOperators("pr()", "cv"));
    for (unsigned a : {0u, 255u, 256u, 65535u}) {
      for (unsigned c : {0u, 256u, 65279u, 65535u}) {
        p.Check(
            [a, c](Bench& b) {
              SetElement(b, "pr", 0, static_cast<uint8_t>(a));
              SetElement(b, "pr", 1, static_cast<uint8_t>(a >> 8));
              b.set_word("cv", static_cast<uint16_t>(c));
            },
            Expected(a, c), Case(chip.name, a, c));
      }
    }
  }
}

TEST(SxConditions, OneByteElementAgainstZeroAndAnElementWithABankedIndex) {
  // The index variables come after six bytes of filler, so they lie in a bank, not in the globals.
  std::string decls = "arr VAR BYTE(4)\nother VAR BYTE(4)\n";
  for (int k = 0; k < 6; ++k) decls += "fill" + std::to_string(k) + " VAR BYTE\n";
  decls += "i VAR BYTE\nj VAR BYTE\n";
  for (const TestChip& chip : kChips) {
    std::vector<std::string> conds = AllOperators("arr(2)", "0");
    for (const std::string& c : AllOperators("arr(i)", "other(j)")) conds.push_back(c);
    ConditionProgram p(chip, decls, conds);
    for (unsigned a : kBytes) {
      for (unsigned c : {0u, 1u, 128u, 255u}) {
        std::vector<bool> expected = Expected(a, 0);
        for (bool e : Expected(a, c)) expected.push_back(e);
        p.Check(
            [a, c](Bench& b) {
              b.set_byte("i", 2);
              b.set_byte("j", 3);
              SetElement(b, "arr", 2, static_cast<uint8_t>(a));
              SetElement(b, "other", 3, static_cast<uint8_t>(c));
            },
            expected, Case(chip.name, a, c));
      }
    }
  }
}

TEST(SxConditions, Bits) {
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "f1 VAR BIT\nf2 VAR BIT\narr VAR BYTE(3)\ni VAR BYTE\n",
                       {"f1 = f2", "f1 <> f2", "f1 = 0", "f1 = 1", "f1 <> 0", "f1 <> 1", "arr(1).3 = f2",
                        "arr(1).3 <> f2", "f2 = arr(i).5", "f2 <> arr(i).5", "arr(1).3 = arr(i).5",
                        "arr(1).3 = 1"});
    for (int x : {0, 1}) {
      for (int y : {0, 1}) {
        p.Check(
            [x, y](Bench& b) {
              b.set_bit("f1", x != 0);
              b.set_bit("f2", y != 0);
              b.set_byte("i", 2);
              SetElement(b, "arr", 1, static_cast<uint8_t>(x << 3));
              SetElement(b, "arr", 2, static_cast<uint8_t>((x ^ y) << 5));
            },
            {x == y, x != y, x == 0, x == 1, x != 0, x != 1, x == y, x != y, y == (x ^ y), y != (x ^ y),
             x == (x ^ y), x == 1},
            std::string(chip.name) + " bits " + std::to_string(x) + std::to_string(y));
      }
    }
  }
}

TEST(SxConditions, TheZeroFlagComparedAsItStandsAtTheStartOfTheLine) {
  // Z is set from zv just before each IF (MOV W,zv sets Z when zv is 0); clearing the register
  // that sums the two bits, or loading an element, would change it before it is read.
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "zv VAR BYTE\nf2 VAR BIT\narr VAR BYTE(3)\ni VAR BYTE\n",
                       {"Z = f2", "Z <> f2", "f2 = Z", "f2 <> Z", "arr(1).3 = Z", "arr(1).3 <> Z", "Z = arr(i).5",
                        "Z <> arr(i).5", "Z", "Z = 1"},
                       "  \\ MOV W,zv\n");
    for (int z : {0, 1}) {
      for (int y : {0, 1}) {
        p.Check(
            [z, y](Bench& b) {
              b.set_byte("zv", z != 0 ? 0 : 7);
              b.set_bit("f2", y != 0);
              b.set_byte("i", 2);
              SetElement(b, "arr", 1, static_cast<uint8_t>(y << 3));
              SetElement(b, "arr", 2, static_cast<uint8_t>(y << 5));
            },
            {z == y, z != y, z == y, z != y, z == y, z != y, z == y, z != y, z == 1, z == 1},
            std::string(chip.name) + " Z " + std::to_string(z) + " bit " + std::to_string(y));
      }
    }
  }
}

TEST(SxConditions, WOnEitherSideIsItsValueAtTheStartOfTheLine) {
  // W is loaded from wv just before each IF; the compare must see that value, although every
  // compare and every element load goes through W.
  std::vector<std::string> conds = AllOperators("W", "5");
  for (const std::string& c : AllOperators("cv", "W")) conds.push_back(c);
  for (const std::string& c : AllOperators("arr(i)", "W")) conds.push_back(c);
  conds.push_back("W");
  conds.push_back("~W");
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "wv VAR BYTE\ncv VAR BYTE\narr VAR BYTE(3)\ni VAR BYTE\n", conds, "  \\ MOV W,wv\n");
    for (unsigned w : {0u, 3u, 4u, 5u, 6u, 255u}) {
      const unsigned c = 3;
      std::vector<bool> expected = Expected(w, 5);
      for (bool e : Expected(c, w)) expected.push_back(e);
      for (bool e : Expected((w + 1) & 0xFF, w)) expected.push_back(e);
      expected.push_back(w != 0);
      expected.push_back(w == 0);
      p.Check(
          [w, c](Bench& b) {
            b.set_byte("wv", static_cast<uint8_t>(w));
            b.set_byte("cv", static_cast<uint8_t>(c));
            b.set_byte("i", 1);
            SetElement(b, "arr", 1, static_cast<uint8_t>(w + 1));
          },
          expected, std::string(chip.name) + " W " + std::to_string(w));
    }
  }
}

TEST(SxConditions, TildeBeforeAComparisonNegatesIt) {
  std::vector<std::string> conds;
  for (const char* op : kOperators) conds.push_back(std::string("~a ") + op + " cv");
  for (const TestChip& chip : kChips) {
    ConditionProgram p(chip, "a VAR BYTE\ncv VAR BYTE\n", conds);
    for (unsigned a : {0u, 5u, 255u}) {
      for (unsigned c : {0u, 5u, 255u}) {
        std::vector<bool> expected;
        for (bool e : Expected(a, c)) expected.push_back(!e);
        p.Check(
            [a, c](Bench& b) {
              b.set_byte("a", static_cast<uint8_t>(a));
              b.set_byte("cv", static_cast<uint8_t>(c));
            },
            expected, Case(chip.name, a, c));
      }
    }
  }
}

// IF / ELSEIF / ELSEIF / ELSE: exactly the branch of the first true condition runs; an IF inside
// an ELSEIF branch closes only itself.
TEST(SxConditions, ChainsRunExactlyTheFirstTrueBranch) {
  const std::string program = R"(a VAR BYTE
ran VAR BYTE
inner VAR BYTE
PROGRAM Start
Start:
  IF a = 1 THEN
    \ MOV ran,#1
  ELSEIF a = 2 THEN
    \ MOV ran,#2
    IF a = 2 THEN
      \ MOV inner,#1
    ENDIF
    \ INC ran
  ELSEIF a < 10 THEN
    \ MOV ran,#4
  ELSE
    \ MOV ran,#5
  ENDIF
Done:
  END
)";
  struct Row {
    unsigned a;
    unsigned ran;
    unsigned inner;
  };
  const Row rows[] = {{1, 1, 0}, {2, 3, 1}, {3, 4, 0}, {0, 4, 0}, {10, 5, 0}, {255, 5, 0}};
  for (const TestChip& chip : kChips) {
    Bench b = Bench::from_basic(Header(chip) + program);
    for (const Row& r : rows) {
      b.reset();
      b.run_until("Start");
      b.set_byte("a", static_cast<uint8_t>(r.a));
      b.run_until("Done");
      EXPECT_EQ(b.byte("ran"), r.ran) << chip.name << " a " << r.a;
      EXPECT_EQ(b.byte("inner"), r.inner) << chip.name << " a " << r.a;
    }
  }
}

}  // namespace
}  // namespace sxbench

namespace sxbench {
namespace {

// The golden outputs of IF, DO and LOOP assemble for their chip: no compare names W as a register,
// every jump distance lands on an instruction's first word (the bench checks the skips' targets
// as they run; here every line must at least be an instruction the chip has).
TEST(SxConditions, GoldenOutputsAssemble) {
  for (const char* name : {"if_wide", "if_wide_sx52", "if_narrow", "if_narrow_sx52", "if_chain", "if_chain_sx52", "do_loop", "do_loop_sx52"}) {
    SCOPED_TRACE(name);
    std::ifstream in(std::string(VORTEL_EXAMPLES) + "/../tests/fixtures/" + name + ".SRC", std::ios::binary);
    ASSERT_TRUE(in) << "no fixture " << name;
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NO_THROW(Bench::from_source(text.str()));
  }
}

}  // namespace
}  // namespace sxbench
