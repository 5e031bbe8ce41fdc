// Bit destinations run on the chip: bit variables, bits of bytes, bits of array elements (with a
// constant and a run-time index) and bits of local bytes receive copies, function results and
// AND, OR and XOR of every bit operand form, on a small (SX28) and a big (SX52) chip. Each truth
// table is checked with the destination's old value both 0 and 1, and every other bit of the
// destination's byte must keep its value.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;
using vortel::testing::ProgramHeader;

// The arrays come first, so that on the SX28 they fill a bank window of their own and the
// scalars after them lie in another. On the SX28 fa lies among the global registers and hb in
// the bank window; on the SX52 both are banked.
const char* kDecls =
    "arr VAR BYTE(4)\nbrr VAR BYTE(4)\ncrr VAR BYTE(4)\n"
    "flags VAR BYTE\nfa VAR BIT\nfb VAR BIT\nfc VAR BIT\ndst VAR BIT\ncnt VAR BYTE\nws VAR WORD\n"
    "ia VAR BYTE\nib VAR BYTE\nix VAR BYTE\nsel VAR BYTE\nK0 CON 5-5\nK1 CON 2*128\nhold VAR BYTE\nhb VAR hold.4\n";

// An operand of the operators: its text and how a test gives it the value v.
struct BitOperand {
  const char* text;
  bool inverted;
  std::function<void(Bench&, bool)> set;
};

void SetElement(Bench& b, const char* array, int index, int bit, bool v) {
  // The other bits hold the opposite value, so that a test of the wrong bit shows.
  const uint8_t mask = static_cast<uint8_t>(1u << bit);
  b.core().set_reg(b.program().find(array)->value + index, v ? mask : static_cast<uint8_t>(~mask));
}

void SetFlagsBit(Bench& b, int bit, bool v) {
  uint8_t f = b.byte("flags");
  f = static_cast<uint8_t>(v ? (f | (1u << bit)) : (f & ~(1u << bit)));
  b.set_byte("flags", f);
}

// A prefix on the first operand is refused; the second's "~" reaches word 4 when the exchange
// puts the bit variable first.
std::vector<BitOperand> FirstOperands() {
  return {
      {"fa", false, [](Bench& b, bool v) { b.set_bit("fa", v); }},
      {"flags.5", false, [](Bench& b, bool v) { SetFlagsBit(b, 5, v); }},
      {"arr(ia).3", false, [](Bench& b, bool v) { SetElement(b, "arr", 2, 3, v); }},
      {"arr(2).3", false, [](Bench& b, bool v) { SetElement(b, "arr", 2, 3, v); }},
  };
}

std::vector<BitOperand> SecondOperands() {
  return {
      {"fb", false, [](Bench& b, bool v) { b.set_bit("fb", v); }},
      {"~fb", true, [](Bench& b, bool v) { b.set_bit("fb", v); }},
      {"flags.6", false, [](Bench& b, bool v) { SetFlagsBit(b, 6, v); }},
      {"brr(ib).5", false, [](Bench& b, bool v) { SetElement(b, "brr", 1, 5, v); }},
      {"~brr(ib).5", true, [](Bench& b, bool v) { SetElement(b, "brr", 1, 5, v); }},
      {"brr(1).5", false, [](Bench& b, bool v) { SetElement(b, "brr", 1, 5, v); }},
  };
}

// A destination: its text, and how a test reads it and the rest of its byte.
struct BitDest {
  const char* text;
  const char* byteName;  // "" for the bit variable dst, else the byte or array
  int index;             // element index
  int bit;
};

const BitDest kDests[] = {
    {"dst", "", 0, 0},
    {"flags.3", "flags", 0, 3},
    {"crr(ix).6", "crr", 3, 6},
    {"crr(0).6", "crr", 0, 6},
};

// The byte that holds the destination, and its bit.
struct Place {
  int address;
  int bit;
};

Place PlaceOf(Bench& b, const BitDest& d) {
  if (std::string(d.byteName).empty()) {
    const Symbol* s = b.program().find("dst");
    return {s->value, s->bit};
  }
  return {b.program().find(d.byteName)->value + d.index, d.bit};
}

// The program: sel chooses the case; each case runs one statement and goes to Done.
Bench BuildCases(const Chip& chip, const std::vector<std::string>& statements, const std::string& routines = "") {
  std::string labels;
  std::string body;
  for (size_t k = 0; k < statements.size(); ++k) {
    labels += ", C" + std::to_string(k);
    body += "C" + std::to_string(k) + ":\n  " + statements[k] + "\n  GOTO Done\n";
  }
  return Bench::from_basic(ProgramHeader(chip) + kDecls + "PROGRAM Start\nStart:\n  BRANCH sel" + labels + "\n  GOTO Done\n" +
                           body + "Done:\n  NOP\n  END\n" + routines);
}

// Runs case k with the destination's old value `old` and its byte's other bits `fill`; `set`
// gives the operands their values. Returns the destination bit; fails when another bit of its
// byte changed.
bool RunCase(Bench& b, int k, const BitDest& d, bool old, const std::function<void(Bench&)>& set) {
  b.reset();
  b.run_until("Start");
  b.set_byte("sel", static_cast<uint8_t>(k));
  b.set_byte("ia", 2);
  b.set_byte("ib", 1);
  b.set_byte("ix", 3);
  b.set_byte("flags", 0x5A);
  const Place p = PlaceOf(b, d);
  const uint8_t fill = static_cast<uint8_t>(std::string(d.byteName) == "flags" ? 0x5A : 0xA5);
  if (std::string(d.byteName) != "flags") b.core().set_reg(p.address, fill);
  set(b);
  // The destination's old value is written last: in flags it shares a byte with operands.
  uint8_t before = static_cast<uint8_t>(b.core().reg(p.address));
  before = static_cast<uint8_t>(old ? (before | (1u << p.bit)) : (before & ~(1u << p.bit)));
  b.core().set_reg(p.address, before);
  b.run_until("Done");
  const uint8_t after = static_cast<uint8_t>(b.core().reg(p.address));
  EXPECT_EQ(after & ~(1u << p.bit), before & ~(1u << p.bit)) << "other bits of the destination's byte changed";
  return ((after >> p.bit) & 1) != 0;
}

bool Apply(const std::string& op, bool a, bool b) {
  if (op == "AND") return a && b;
  if (op == "OR") return a || b;
  return a != b;
}

TEST(SxLetBit, OperatorTruthTables) {
  const std::vector<BitOperand> as = FirstOperands();
  const std::vector<BitOperand> bs = SecondOperands();
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      for (const char* op : {"AND", "OR", "XOR"}) {
        std::vector<std::string> statements;
        for (const BitOperand& a : as) {
          for (const BitOperand& bo : bs) statements.push_back(std::string(d.text) + " = " + a.text + " " + op + " " + bo.text);
        }
        SCOPED_TRACE(std::string(chip.name) + ": " + d.text + " " + op);
        Bench b = BuildCases(chip, statements);
        for (size_t ia = 0; ia < as.size(); ++ia) {
          for (size_t ib = 0; ib < bs.size(); ++ib) {
            const int k = static_cast<int>(ia * bs.size() + ib);
            for (int va = 0; va < 2; ++va) {
              for (int vb = 0; vb < 2; ++vb) {
                for (int old = 0; old < 2; ++old) {
                  const bool got = RunCase(b, k, d, old != 0, [&](Bench& bb) {
                    as[ia].set(bb, va != 0);
                    bs[ib].set(bb, vb != 0);
                  });
                  const bool want = Apply(op, (va != 0) != as[ia].inverted, (vb != 0) != bs[ib].inverted);
                  EXPECT_EQ(got, want) << statements[static_cast<size_t>(k)] << " with " << va << ", " << vb
                                       << ", old " << old;
                }
              }
            }
          }
        }
      }
    }
  }
}

// x itself among the operands: read before it is written, whichever word it stands in.
TEST(SxLetBit, DestinationAmongTheOperands) {
  struct Case {
    const char* rhs;  // with X for the destination
    std::function<bool(bool x, bool f)> want;
  };
  const Case cases[] = {
      {"X AND fa", [](bool x, bool f) { return x && f; }},
      {"fa AND X", [](bool x, bool f) { return x && f; }},
      {"X OR ~fa", [](bool x, bool f) { return x || !f; }},
      {"fa OR X", [](bool x, bool f) { return x || f; }},
      {"X XOR fa", [](bool x, bool f) { return x != f; }},
      {"fa XOR X", [](bool x, bool f) { return x != f; }},
      {"X XOR ~fa", [](bool x, bool f) { return x == f; }},
      {"fa AND ~X", [](bool x, bool f) { return !x && f; }},
      {"fa OR ~X", [](bool x, bool f) { return !x || f; }},
      {"fa XOR ~X", [](bool x, bool f) { return x == f; }},
      {"X AND arr(ia).3", [](bool x, bool f) { return x && f; }},
      {"arr(ia).3 XOR X", [](bool x, bool f) { return x != f; }},
      {"X OR ~arr(ia).3", [](bool x, bool f) { return x || !f; }},
      {"arr(ia).3 AND ~X", [](bool x, bool f) { return !x && f; }},
      {"X AND X", [](bool x, bool) { return x; }},
      {"X AND ~X", [](bool, bool) { return false; }},
      {"X OR ~X", [](bool, bool) { return true; }},
            {"X XOR X", [](bool, bool) { return false; }},
      {"X XOR ~X", [](bool, bool) { return true; }},
      {"X", [](bool x, bool) { return x; }},
      {"~X", [](bool x, bool) { return !x; }},
  };
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      std::vector<std::string> statements;
      for (const Case& c : cases) {
        std::string rhs = c.rhs;
        for (size_t at = rhs.find('X'); at != std::string::npos; at = rhs.find('X', at)) {
          if (at > 0 && rhs[at - 1] != ' ' && rhs[at - 1] != '~') { ++at; continue; }
          if (at + 1 < rhs.size() && rhs[at + 1] != ' ') { ++at; continue; }
          rhs.replace(at, 1, d.text);
          at += std::string(d.text).size();
        }
        statements.push_back(std::string(d.text) + " = " + rhs);
      }
      SCOPED_TRACE(std::string(chip.name) + ": " + d.text);
      Bench b = BuildCases(chip, statements);
      for (size_t k = 0; k < statements.size(); ++k) {
        for (int x = 0; x < 2; ++x) {
          for (int f = 0; f < 2; ++f) {
            const bool got = RunCase(b, static_cast<int>(k), d, x != 0, [&](Bench& bb) {
              bb.set_bit("fa", f != 0);
              SetElement(bb, "arr", 2, 3, f != 0);
            });
            EXPECT_EQ(got, cases[k].want(x != 0, f != 0)) << statements[k] << " with x " << x << ", f " << f;
          }
        }
      }
    }
  }
}

// The copy x = a from every source kind at its boundary values.
TEST(SxLetBit, Copies) {
  struct Case {
    const char* src;
    std::function<void(Bench&, int)> set;
    std::vector<int> values;
    std::function<bool(int)> want;
  };
  auto truth = [](int v) { return v != 0; };
  auto setCnt = [](Bench& b, int v) { b.set_byte("cnt", static_cast<uint8_t>(v)); };
  auto setWs = [](Bench& b, int v) { b.set_word("ws", static_cast<uint16_t>(v)); };
  auto setArr = [](Bench& b, int v) { b.core().set_reg(b.program().find("arr")->value + 2, static_cast<uint8_t>(v)); };
  auto setFa = [](Bench& b, int v) { b.set_bit("fa", v != 0); };
  auto none = [](Bench&, int) {};
  const std::vector<int> bytes = {0, 1, 127, 128, 255};
  const std::vector<int> words = {0, 1, 255, 256, 32767, 32768, 65535};
  const std::vector<int> one = {0};
  const Case cases[] = {
      {"0", none, one, [](int) { return false; }},
      {"1", none, one, [](int) { return true; }},
      {"256", none, one, [](int) { return true; }},
      {"65536", none, one, [](int) { return false; }},
      {"-0", none, one, [](int) { return true; }},
      {"-1", none, one, [](int) { return true; }},
      {"~0", none, one, [](int) { return true; }},
      {"~1", none, one, [](int) { return false; }},
      {"K0", none, one, [](int) { return false; }},
      {"K1", none, one, [](int) { return true; }},
      {"~K0", none, one, [](int) { return true; }},
      {"~K1", none, one, [](int) { return false; }},
      {"fa", setFa, {0, 1}, truth},
      {"~fa", setFa, {0, 1}, [](int v) { return v == 0; }},
      {"cnt", setCnt, bytes, truth},
      {"-cnt", setCnt, bytes, truth},
      {"~cnt", setCnt, bytes, [](int v) { return v != 255; }},
      {"ws", setWs, words, truth},
      {"-ws", setWs, words, truth},
      {"~ws", setWs, words, [](int v) { return v != 65535; }},
      {"arr(ia)", setArr, bytes, truth},
      {"~arr(ia)", setArr, bytes, [](int v) { return v != 255; }},
      {"arr(2)", setArr, bytes, truth},
      {"arr(ia).7", setArr, bytes, [](int v) { return (v & 0x80) != 0; }},
      {"~arr(ia).0", setArr, bytes, [](int v) { return (v & 1) == 0; }},
      {"arr(2).0", setArr, bytes, [](int v) { return (v & 1) != 0; }},
  };
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      std::vector<std::string> statements;
      for (const Case& c : cases) statements.push_back(std::string(d.text) + " = " + c.src);
      SCOPED_TRACE(std::string(chip.name) + ": " + d.text);
      Bench b = BuildCases(chip, statements);
      for (size_t k = 0; k < statements.size(); ++k) {
        for (int v : cases[k].values) {
          for (int old = 0; old < 2; ++old) {
            const bool got = RunCase(b, static_cast<int>(k), d, old != 0, [&](Bench& bb) { cases[k].set(bb, v); });
            EXPECT_EQ(got, cases[k].want(v)) << statements[k] << " with " << v << ", old " << old;
          }
        }
      }
    }
  }
}

// W is no register the chip can test: the copy from W gives its truth (-W is 0 exactly when W is).
TEST(SxLetBit, CopyFromW) {
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      const std::string s = std::string(d.text) + " = W";
      const std::string t = std::string(d.text) + " = ~W";
      SCOPED_TRACE(std::string(chip.name) + ": " + s);
      const std::string u = std::string(d.text) + " = -W";
      Bench b = BuildCases(chip, {"W = cnt\n  " + s, "W = cnt\n  " + t, "W = cnt\n  " + u});
      for (int v : {0, 1, 7, 128, 255}) {
        for (int old = 0; old < 2; ++old) {
          auto set = [&](Bench& bb) { bb.set_byte("cnt", static_cast<uint8_t>(v)); };
          EXPECT_EQ(RunCase(b, 0, d, old != 0, set), v != 0) << s << " with W " << v;
          EXPECT_EQ(RunCase(b, 1, d, old != 0, set), v != 255) << t << " with W " << v;
          EXPECT_EQ(RunCase(b, 2, d, old != 0, set), v != 0) << u << " with W " << v;
        }
      }
    }
  }
}

// A flag of STATUS read beside a bit reached through FSR: the element's address code (ADD) and
// the bank restore change C and Z, so the flag is kept before them.
TEST(SxLetBit, StatusFlagBesideAnElementBit) {
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      std::vector<std::string> statements;
      for (const char* op : {"AND", "OR", "XOR"}) {
        statements.push_back("C = fc\n  " + std::string(d.text) + " = C " + op + " arr(ia).3");
        statements.push_back("Z = fc\n  " + std::string(d.text) + " = Z " + op + " arr(ia).3");
      }
      statements.push_back("C = fc\n  " + std::string(d.text) + " = C");
      statements.push_back("Z = fc\n  " + std::string(d.text) + " = ~Z");
      // C itself is x, beside an element bit.
      statements.push_back("C = fc\n  C = C AND arr(ia).3\n  " + std::string(d.text) + " = C");
      statements.push_back("C = fc\n  C = arr(ia).3 OR C\n  " + std::string(d.text) + " = C");
      statements.push_back("C = fc\n  C = C XOR arr(ia).3\n  " + std::string(d.text) + " = C");
      statements.push_back("C = fc\n  C = arr(ia).3 AND ~C\n  " + std::string(d.text) + " = C");
      SCOPED_TRACE(std::string(chip.name) + ": " + d.text);
      Bench b = BuildCases(chip, statements);
      const char* ops[] = {"AND", "AND", "OR", "OR", "XOR", "XOR"};
      for (size_t k = 0; k < statements.size(); ++k) {
        for (int f = 0; f < 2; ++f) {
          for (int e = 0; e < 2; ++e) {
            const bool got = RunCase(b, static_cast<int>(k), d, e == 0, [&](Bench& bb) {
              bb.set_bit("fc", f != 0);
              SetElement(bb, "arr", 2, 3, e != 0);
            });
            bool want = k < 6 ? Apply(ops[k], f != 0, e != 0) : (k == 6 ? f != 0 : f == 0);
            if (k == 8) want = f != 0 && e != 0;
            if (k == 9) want = f != 0 || e != 0;
            if (k == 10) want = (f != 0) != (e != 0);
            if (k == 11) want = f == 0 && e != 0;
            EXPECT_EQ(got, want) << statements[k] << " with flag " << f << ", element bit " << e;
          }
        }
      }
    }
  }
}

// The toggle of a bit reached through FSR only for the same bit of the same element; every
// other bit is copied inverted.
TEST(SxLetBit, ElementBitToggleOnlyForTheSameBit) {
  for (const Chip& chip : kChips) {
    Bench b = BuildCases(chip, {"arr(2).3 = ~arr(2).5", "arr(2).3 = ~arr(2).3", "arr(ia).3 = ~arr(ib).3",
                                "arr(ia).3 = ~arr(ia).3"});
    const int base = b.program().find("arr")->value;
    auto run = [&](int k, int at2, int at1) {
      b.reset();
      b.run_until("Start");
      b.set_byte("sel", static_cast<uint8_t>(k));
      b.set_byte("ia", 2);
      b.set_byte("ib", 1);
      b.core().set_reg(base + 2, static_cast<uint8_t>(at2));
      b.core().set_reg(base + 1, static_cast<uint8_t>(at1));
      b.run_until("Done");
      return std::pair<int, int>(b.core().reg(base + 2), b.core().reg(base + 1));
    };
    SCOPED_TRACE(chip.name);
    EXPECT_EQ(run(0, 0x20, 0).first, 0x20);
    EXPECT_EQ(run(0, 0x00, 0).first, 0x08);
    EXPECT_EQ(run(1, 0x00, 0).first, 0x08);
    EXPECT_EQ(run(1, 0x2C, 0).first, 0x24);
    EXPECT_EQ(run(2, 0x00, 0x08), (std::pair<int, int>(0x00, 0x08)));
    EXPECT_EQ(run(2, 0x08, 0x00), (std::pair<int, int>(0x08, 0x00)));
    EXPECT_EQ(run(2, 0x00, 0x00), (std::pair<int, int>(0x08, 0x00)));
    EXPECT_EQ(run(3, 0xFF, 0x00).first, 0xF7);
  }
}

// A banked bit into a bit reached through FSR: x's byte is fetched, changed while the bank is
// selected and put back; the other forms read it after the bank restore.
TEST(SxLetBit, BankedBitSources) {
  struct Case {
    const char* rhs;
    std::function<bool(bool h, bool e)> want;
  };
  const Case cases[] = {
      {"hb", [](bool h, bool) { return h; }},
      {"~hb", [](bool h, bool) { return !h; }},
      {"hb AND arr(ia).3", [](bool h, bool e) { return h && e; }},
      {"arr(ia).3 OR ~hb", [](bool h, bool e) { return !h || e; }},
      {"hb XOR arr(2).3", [](bool h, bool e) { return h != e; }},
  };
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      std::vector<std::string> statements;
      for (const Case& c : cases) statements.push_back(std::string(d.text) + " = " + c.rhs);
      SCOPED_TRACE(std::string(chip.name) + ": " + d.text);
      Bench b = BuildCases(chip, statements);
      ASSERT_GE(b.program().find("hb")->value, 0x10);
      for (size_t k = 0; k < statements.size(); ++k) {
        for (int h = 0; h < 2; ++h) {
          for (int e = 0; e < 2; ++e) {
            for (int old = 0; old < 2; ++old) {
              const bool got = RunCase(b, static_cast<int>(k), d, old != 0, [&](Bench& bb) {
                bb.set_bit("hb", h != 0);
                SetElement(bb, "arr", 2, 3, e != 0);
              });
              EXPECT_EQ(got, cases[k].want(h != 0, e != 0)) << statements[k] << " with " << h << ", " << e;
            }
          }
        }
      }
    }
  }
}

// An element bit indexed by W: every form that goes through W before it points FSR at x keeps
// the index first.
TEST(SxLetBit, DestinationIndexedByW) {
  struct Case {
    const char* rhs;
    std::function<bool(bool f)> want;
  };
  const Case cases[] = {
      {"arr(ia).3", [](bool f) { return f; }},
      {"~arr(2).3", [](bool f) { return !f; }},
      {"fa AND arr(ia).3", [](bool f) { return f; }},
      {"fa XOR ~fb", [](bool f) { return !f; }},
      {"fa OR fb", [](bool f) { return f; }},
      {"cnt", [](bool f) { return f; }},
      {"~ws", [](bool f) { return f; }},
      {"arr(ia)", [](bool f) { return f; }},
      {"fa", [](bool f) { return f; }},
      {"hb", [](bool f) { return f; }},
      {"1", [](bool) { return true; }},
  };
  const BitDest d{"crr(W).6", "crr", 3, 6};
  for (const Chip& chip : kChips) {
    std::vector<std::string> statements;
    for (const Case& c : cases) statements.push_back("C = fa\n  W = ix\n  crr(W).6 = " + std::string(c.rhs));
    statements.push_back("C = fa\n  W = ix\n  crr(W).6 = C");
    SCOPED_TRACE(chip.name);
    Bench b = BuildCases(chip, statements);
    for (size_t k = 0; k < statements.size(); ++k) {
      for (int f = 0; f < 2; ++f) {
        for (int old = 0; old < 2; ++old) {
          const bool got = RunCase(b, static_cast<int>(k), d, old != 0, [&](Bench& bb) {
            bb.set_bit("fa", f != 0);
            bb.set_bit("fb", false);
            bb.set_bit("hb", f != 0);
            bb.set_byte("cnt", static_cast<uint8_t>(f ? 200 : 0));
            bb.set_word("ws", static_cast<uint16_t>(f ? 0x00FF : 0xFFFF));
            SetElement(bb, "arr", 2, 3, f != 0);
            if (!f) bb.core().set_reg(bb.program().find("arr")->value + 2, 0);
          });
          const bool want = k < std::size(cases) ? cases[k].want(f != 0) : f != 0;
          EXPECT_EQ(got, want) << statements[k] << " with " << f << ", old " << old;
        }
      }
    }
  }
}

// x = F: the bit is 1 when the result's low byte is not 0; a two-byte result is tested on its
// low byte only.
TEST(SxLetBit, FunctionResults) {
  const std::string routines =
      "GetB FUNC 1, 1\nGetW FUNC 2, 2\nFUNC GetB\n  RETURN __PARAM1\nENDFUNC\n"
      "FUNC GetW\n  RETURN __PARAM1, __PARAM2\nENDFUNC\n";
  for (const Chip& chip : kChips) {
    for (const BitDest& d : kDests) {
      SCOPED_TRACE(std::string(chip.name) + ": " + d.text);
      const std::string x = d.text;
      Bench b = Bench::from_basic(ProgramHeader(chip) + kDecls + routines.substr(0, routines.find("FUNC GetB")) +
                                  "PROGRAM Start\nStart:\n  BRANCH sel, C0, C1\n  GOTO Done\nC0:\n  " + x +
                                  " = GetB cnt\n  GOTO Done\nC1:\n  " + x + " = GetW ws\n  GOTO Done\nDone:\n  NOP\n  END\n" +
                                  routines.substr(routines.find("FUNC GetB")));
      for (int v : {0, 1, 128, 255}) {
        for (int old = 0; old < 2; ++old) {
          EXPECT_EQ(RunCase(b, 0, d, old != 0, [&](Bench& bb) { bb.set_byte("cnt", static_cast<uint8_t>(v)); }), v != 0)
              << "GetB " << v;
        }
      }
      for (int v : {0, 1, 255, 256, 0x8000, 0xFFFF}) {
        EXPECT_EQ(RunCase(b, 1, d, true, [&](Bench& bb) { bb.set_word("ws", static_cast<uint16_t>(v)); }),
                  (v & 0xFF) != 0)
            << "GetW " << v;
      }
    }
  }
}

// Bits of a local byte: written through FSR on the RAM stack, then read back into a global.
TEST(SxLetBit, LocalBits) {
  const std::string routine =
      "Work SUB\nSUB Work\n  lb VAR BYTE\n"
      "  lb.2 = fa\n  dst = lb.2\n"
      "  lb.5 = fa AND fb\n  fc = lb.5\n"
      "  lb.6 = lb.2 XOR ~fa\n  flags.0 = lb.6\n"
      "  lb.2 = ~lb.2\n  flags.1 = lb.2\n"
      "  lb.7 = cnt\n  flags.2 = lb.7\n"
      "  flags.4 = lb.5 OR fb\n"
      "ENDSUB\n";
  for (const Chip& chip : kChips) {
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(ProgramHeader(chip) + "STACK 8\n" + kDecls + routine.substr(0, routine.find("SUB Work")) +
                                "PROGRAM Start\nStart:\n  Work\nDone:\n  NOP\n  END\n" +
                                routine.substr(routine.find("SUB Work")));
    for (int fa = 0; fa < 2; ++fa) {
      for (int fb = 0; fb < 2; ++fb) {
        for (int cnt : {0, 200}) {
          b.reset();
          b.run_until("Start");
          b.set_bit("fa", fa != 0);
          b.set_bit("fb", fb != 0);
          b.set_byte("cnt", static_cast<uint8_t>(cnt));
          b.set_byte("flags", 0);
          b.run_until("Done");
          const int f = b.byte("flags");
          EXPECT_EQ(b.bit("dst"), fa != 0);
          EXPECT_EQ(b.bit("fc"), fa != 0 && fb != 0);
          EXPECT_TRUE((f & 1) != 0) << "lb.6 = fa XOR ~fa";
          EXPECT_EQ((f & 2) != 0, fa == 0) << "lb.2 toggled";
          EXPECT_EQ((f & 4) != 0, cnt != 0) << "lb.7";
          EXPECT_EQ((f & 16) != 0, (fa != 0 && fb != 0) || fb != 0) << "lb.5 OR fb";
        }
      }
    }
  }
}

// The golden programs of the bit destinations run from reset to their END on their chip: every
// form assembles, and no direct access reaches another bank than the one it names.
TEST(SxLetBit, GoldenProgramsRun) {
  for (const char* name : {"bit_sx28.bas", "bit_sx52.bas"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(VORTEL_FIXTURES) + "/" + name;
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    std::stringstream text;
    text << in.rdbuf();
    Bench b = Bench::from_basic(text.str());
    b.run_to_end();
  }
}

}  // namespace
}  // namespace sxbench
