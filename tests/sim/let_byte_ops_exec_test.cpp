// Byte and W destinations with the operators, run on the chip: every operator with constant,
// byte, W, bit, kind-5 bit and element operands at the byte boundaries, on a small (SX28) and a
// big (SX52) chip, checked against the arithmetic the statement names.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;

const int kValues[] = {0, 1, 127, 128, 255};
const int kBits[] = {0, 1};

std::string Header(const Chip& chip) { return std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n"; }

// a comes from cc, W, fa, arr(ia).3, arr(ia) or a constant; b from dd, W, fb, brr(ib).5,
// brr(ib) or a constant. The elements sit at index 2 of their arrays.
const char* kDecls =
    "bb VAR BYTE\ncc VAR BYTE\ndd VAR BYTE\nia VAR BYTE\nib VAR BYTE\nwv VAR BYTE\n"
    "arr VAR BYTE(4)\nbrr VAR BYTE(4)\nfa VAR BIT\nfb VAR BIT\nNEG CON -5\nK CON 1+2\n";

enum class Src { kConst, kByte, kW, kBit, kBit5, kElem };
const Src kSources[] = {Src::kConst, Src::kByte, Src::kW, Src::kBit, Src::kBit5, Src::kElem};

bool IsBitSource(Src s) { return s == Src::kBit || s == Src::kBit5; }

std::string Text(Src s, bool first, int constant) {
  switch (s) {
    case Src::kConst: return std::to_string(constant);
    case Src::kByte: return first ? "cc" : "dd";
    case Src::kW: return "W";
    case Src::kBit: return first ? "fa" : "fb";
    case Src::kBit5: return first ? "arr(ia).3" : "brr(ib).5";
    case Src::kElem: return first ? "arr(ia)" : "brr(ib)";
  }
  return "";
}

void SetSource(Bench& b, Src s, bool first, int v) {
  const std::string arr = first ? "arr" : "brr";
  switch (s) {
    case Src::kConst: break;
    case Src::kByte: b.set_byte(first ? "cc" : "dd", static_cast<uint8_t>(v)); break;
    case Src::kW: b.set_byte("wv", static_cast<uint8_t>(v)); break;
    case Src::kBit: b.set_bit(first ? "fa" : "fb", v != 0); break;
    case Src::kBit5:
      // Every other bit set, so that a test of the wrong bit shows.
      b.core().set_reg(b.program().find(arr)->value + 2, static_cast<uint8_t>(v ? (first ? 0x08 : 0x20) : 0xD7));
      break;
    case Src::kElem: b.core().set_reg(b.program().find(arr)->value + 2, static_cast<uint8_t>(v)); break;
  }
}

struct Operator {
  const char* text;
  int (*ref)(int a, int b);  // the byte the statement must give
  bool bits;                 // whether the byte group takes bit operands with it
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
};

// Runs `statement` (x = a op b) with every pair of input values; W, when a or b, is loaded from
// wv first. x is bb, W, or (inPlace) a's own variable.
void RunCase(const Chip& chip, const Operator& op, Src sa, Src sb, const std::string& x, int ca, int cb,
             const std::vector<int>& va, const std::vector<int>& vb) {
  const std::string stmt = x + " = " + Text(sa, true, ca) + " " + op.text + " " + Text(sb, false, cb);
  SCOPED_TRACE(std::string(chip.name) + ": " + stmt);
  const bool usesW = sa == Src::kW || sb == Src::kW;
  std::string body = "  ia = 2\n  ib = 2\n";
  if (usesW) body += "  W = wv\n";
  body += "  " + stmt + "\n";
  Bench b = Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n");
  for (int a : va) {
    for (int bv : vb) {
      if (sa == Src::kW && sb == Src::kW && a != bv) continue;
      b.reset();
      b.run_until("Start");
      SetSource(b, sa, true, a);
      SetSource(b, sb, false, bv);
      b.run_until("Done");
      const int got = x == "W" ? b.w() : x == "cc" ? b.byte("cc") : b.byte("bb");
      const int av = sa == Src::kConst ? ca : a;
      const int bw = sb == Src::kConst ? cb : bv;
      EXPECT_EQ(got, op.ref(av & 0xFF, bw & 0xFF)) << "a = " << av << ", b = " << bw;
    }
  }
}

std::vector<int> ValuesOf(Src s) {
  if (IsBitSource(s)) return {std::begin(kBits), std::end(kBits)};
  if (s == Src::kConst) return {0};
  return {std::begin(kValues), std::end(kValues)};
}

void RunOperator(const Operator& op) {
  for (const Chip& chip : kChips) {
    for (Src sa : kSources) {
      for (Src sb : kSources) {
        if (!op.bits && (IsBitSource(sa) || IsBitSource(sb))) continue;
        const std::vector<int> ca = sa == Src::kConst ? std::vector<int>{1, 128, 255} : std::vector<int>{0};
        const std::vector<int> cb = sb == Src::kConst ? std::vector<int>{1, 128, 255} : std::vector<int>{0};
        for (const char* x : {"bb", "W"}) {
          for (int a1 : ca) {
            for (int b1 : cb) {
              if (sa == Src::kConst && sb == Src::kConst && a1 != b1 && a1 != 0) continue;  // a few folds
              RunCase(chip, op, sa, sb, x, a1, b1, ValuesOf(sa), ValuesOf(sb));
            }
          }
        }
        // In place: x is a.
        if (sa == Src::kByte || sa == Src::kW) {
          const std::string x = sa == Src::kW ? "W" : "cc";
          for (int b1 : cb) RunCase(chip, op, sa, sb, x, 0, b1, ValuesOf(sa), ValuesOf(sb));
        }
      }
    }
  }
}

TEST(SxLetByteOps, AddWithEveryOperandKind) { RunOperator(kOperators[0]); }
TEST(SxLetByteOps, SubtractWithEveryOperandKind) { RunOperator(kOperators[1]); }
TEST(SxLetByteOps, AndOrXorWithEveryOperandKind) {
  for (int i : {2, 3, 4}) RunOperator(kOperators[i]);
}
TEST(SxLetByteOps, AndNotWithEveryOperandKind) { RunOperator(kOperators[5]); }
TEST(SxLetByteOps, MinMaxWithEveryOperandKind) {
  for (int i : {6, 7}) RunOperator(kOperators[i]);
}
TEST(SxLetByteOps, ShiftsWithEveryOperandKind) {
  for (int i : {8, 9}) RunOperator(kOperators[i]);
}

// --- The cases of the issue and the mends --------------------------------------------------------

struct Input {
  const char* name;  // a byte, a bit, "W" (loaded from wv), "arr" or "brr" (element 2)
  int value;
};

struct MendCase {
  const char* statement;
  std::vector<Input> in;
  const char* result;  // "W" or a byte
  int expect;
  // The lines the compiler would emit without the mend, ";" between them; nullptr: the lines of
  // the W rule undone (no save into __PARAM4, W named where __PARAM4 is).
  const char* former = nullptr;
};

Bench BuildCase(const Chip& chip, const MendCase& c) {
  std::string body = "  ia = 2\n  ib = 2\n";
  for (const Input& i : c.in) {
    if (std::string(i.name) == "W") body += "  W = wv\n";
  }
  body += std::string("  ") + c.statement + "\n";
  return Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n");
}

int RunMendCase(Bench& b, const MendCase& c) {
  b.reset();
  b.run_until("Start");
  for (const Input& i : c.in) {
    const std::string n = i.name;
    if (n == "W") {
      b.set_byte("wv", static_cast<uint8_t>(i.value));
    } else if (n == "arr" || n == "brr") {
      b.core().set_reg(b.program().find(n)->value + 2, static_cast<uint8_t>(i.value));
    } else if (n == "fa" || n == "fb") {
      b.set_bit(n, i.value != 0);
    } else {
      b.set_byte(n, static_cast<uint8_t>(i.value));
    }
  }
  b.run_until("Done");
  return std::string(c.result) == "W" ? b.w() : b.byte(c.result);
}

// The program with the statement's lines replaced by its former lines.
std::string WithFormerLines(const std::string& src, const MendCase& c, bool& changed) {
  changed = c.former != nullptr;
  const std::string tag = std::string(";  ") + c.statement + "\n";
  const std::size_t comment = src.find(tag);
  if (comment == std::string::npos) throw BenchError(std::string("no code for ") + c.statement);
  const std::size_t begin = src.rfind("\n\n", comment) + 2;
  const std::size_t end = src.find("\n\n", comment);
  std::string code;
  if (c.former != nullptr) {
    std::string rest = c.former;
    for (std::size_t p = 0; p != std::string::npos;) {
      const std::size_t semi = rest.find(';', p);
      code += rest.substr(p, semi == std::string::npos ? std::string::npos : semi - p) + "\n";
      p = semi == std::string::npos ? semi : semi + 1;
    }
  } else {
    std::vector<std::string> lines;
    for (std::size_t p = begin; p < end;) {
      std::size_t eol = src.find('\n', p);
      if (eol == std::string::npos || eol > end) eol = end;
      std::string line = src.substr(p, eol - p);
      line = line.substr(0, line.find(';'));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      p = eol + 1;
      if (line.find("__PARAM4") != std::string::npos) changed = true;
      lines.push_back(line);
    }
    // The save comes first, the move into W last.
    if (!lines.empty() && lines.back() == "  MOV W,__PARAM4") lines.pop_back();
    if (!lines.empty() && lines.front() == "  MOV __PARAM4,W") lines.erase(lines.begin());
    for (std::string& line : lines) {
      for (std::size_t q = line.find("__PARAM4"); q != std::string::npos; q = line.find("__PARAM4", q)) {
        line.replace(q, 8, "W");
      }
      code += line + "\n";
    }
  }
  code.pop_back();
  return src.substr(0, begin) + code + src.substr(end);
}

void CheckMends(const std::vector<MendCase>& cases) {
  for (const Chip& chip : kChips) {
    for (const MendCase& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
      Bench b = BuildCase(chip, c);
      EXPECT_EQ(RunMendCase(b, c), c.expect);
      bool changed = false;
      const std::string formerSource = WithFormerLines(b.source(), c, changed);
      if (!changed) continue;  // a row that keeps its own lines
      bool wrong = false;
      try {
        Bench former = Bench::from_source(formerSource);
        wrong = RunMendCase(former, c) != c.expect;
      } catch (const BenchError&) {
        wrong = true;
      }
      EXPECT_TRUE(wrong) << "the former lines give the sound value too";
    }
  }
}

TEST(SxLetByteOps, AddAndSubtractCasesAndMends) {
  CheckMends({
      {"bb = cc + dd", {{"cc", 200}, {"dd", 100}}, "bb", 44},
      {"bb = cc - dd", {{"cc", 3}, {"dd", 5}}, "bb", 254},
      {"bb = 10 - fa", {{"fa", 1}}, "bb", 9},
      {"W = W + arr(ia)", {{"W", 5}, {"arr", 7}}, "W", 12},
      {"bb = W + 5", {{"W", 7}}, "bb", 12},
      {"W = W + 5", {{"W", 250}}, "W", 255},
      {"W = W + W", {{"W", 100}}, "W", 200},
      {"W = fa + 5", {{"fa", 1}}, "W", 6},
      {"W = fa + fb", {{"fa", 1}, {"fb", 1}}, "W", 2},
      {"W = arr(ia).3 + 5", {{"arr", 8}}, "W", 6},
      {"W = 10 - W", {{"W", 3}}, "W", 7},
      {"W = W - cc", {{"W", 10}, {"cc", 3}}, "W", 7},
      {"bb = cc - W", {{"cc", 10}, {"W", 3}}, "bb", 7},
      {"bb = W - cc", {{"W", 10}, {"cc", 3}}, "bb", 7},
      {"W = W - 1", {{"W", 0}}, "W", 255},
      {"W = W - fa", {{"fa", 1}, {"W", 0}}, "W", 255},
      {"bb = arr(ia) - W", {{"arr", 10}, {"W", 3}}, "bb", 7},
      {"bb = 10 - W", {{"W", 3}}, "bb", 7},
      {"W = 10 - fa", {{"fa", 1}}, "W", 9, "  MOV W,#10;  SNB fa;  MOV W,#(10-1);  MOV W,W"},
      {"bb = 200 + 100", {}, "bb", 44, "  MOV bb,#200 + 100"},
  });
}

TEST(SxLetByteOps, LogicalLimitAndShiftCasesAndMends) {
  CheckMends({
      {"W = W MIN 10", {{"W", 200}}, "W", 200},
      {"W = W MIN 10", {{"W", 5}}, "W", 10},
      {"W = W MAX 10", {{"W", 200}}, "W", 10},
      {"W = cc MIN 10", {{"cc", 5}}, "W", 10, "  CJAE cc,#10,@$+9;  MOV W,#10;  JMP @$+4;  MOV W,cc"},
      {"W = W << 3", {{"W", 0x11}}, "W", 0x88},
      {"W = W >> 5", {{"W", 0xE7}}, "W", 7},
      {"bb = cc << W", {{"cc", 0x96}, {"W", 3}}, "bb", 0xB0},
      {"W = W &~ dd", {{"W", 0xFF}, {"dd", 0x0F}}, "W", 0xF0},
      {"bb = cc &~ dd", {{"cc", 0xFF}, {"dd", 0x0F}}, "bb", 0xF0},
      {"W = W & arr(ia)", {{"W", 0x3C}, {"arr", 0x0F}}, "W", 0x0C},
      {"bb = W | dd", {{"W", 0x30}, {"dd", 0x03}}, "bb", 0x33},
      {"W = W << dd", {{"W", 1}, {"dd", 0}}, "W", 1},
      {"cc = cc << arr(ia)", {{"cc", 5}, {"arr", 0}}, "cc", 5},
      {"bb = 5 MIN NEG", {}, "bb", 251, "  MOV bb,#5"},
      {"bb = cc << K", {{"cc", 1}}, "bb", 8, "  MOV __PARAM1,cc;  MOV bb,__PARAM1"},
      {"bb = 255 << 3", {}, "bb", 0xF8, "  MOV bb,#255 << 3"},
  });
}

}  // namespace
}  // namespace sxbench
