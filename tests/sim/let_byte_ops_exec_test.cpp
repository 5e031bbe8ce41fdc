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

// Picked around the byte's edges: 127 and 128 sit on either side of the sign bit, and 255 wraps on
// the next add. As b they also reach special cases: 0 is a zero divisor or an empty shift, and 127
// and above are shift counts past the byte's width.
const int kValues[] = {0, 1, 127, 128, 255};
const int kBits[] = {0, 1};

std::string Header(const Chip& chip) { return std::string("DEVICE ") + chip.name + ", OSC4MHZ\nFREQ 4_000_000\n"; }

// a comes from cc, W, fa, arr(ia).3, arr(ia) or a constant; b from dd, W, fb, brr(ib).5,
// brr(ib) or a constant. The elements sit at index 2 of their arrays.
const char* kDecls =
    "bb VAR BYTE\ncc VAR BYTE\ndd VAR BYTE\nia VAR BYTE\nib VAR BYTE\nwv VAR BYTE\n"
    "arr VAR BYTE(4)\nbrr VAR BYTE(4)\nfa VAR BIT\nfb VAR BIT\nNEG CON -5\nK CON 1+2\nal VAR bb\n";

// Each kind needs a spelling in Text, a way to load it in SetSource and a value list in ValuesOf,
// so a new kind has to be added in all three as well as in kSources.
enum class Src { kConst, kByte, kW, kBit, kBit5, kElem };
const Src kSources[] = {Src::kConst, Src::kByte, Src::kW, Src::kBit, Src::kBit5, Src::kElem};

// The bit kinds take only 0 and 1, and RunOperator leaves them out for operators whose bits flag
// is false.
bool IsBitSource(Src s) { return s == Src::kBit || s == Src::kBit5; }

// `first` picks the name on a's side or b's side. `constant` matters for kConst alone; W has one
// spelling because both sides share the register.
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

// Pokes an operand's value into the simulated chip while it is stopped at Start. A constant needs
// nothing, since its value is already in the statement text.
void SetSource(Bench& b, Src s, bool first, int v) {
  const std::string arr = first ? "arr" : "brr";
  switch (s) {
    case Src::kConst: break;
    case Src::kByte: b.set_byte(first ? "cc" : "dd", static_cast<uint8_t>(v)); break;
    // W is not set directly: the value waits in wv until the program's own "W = wv" line copies
    // it, right before the statement. The lines setting ia and ib run before that copy, so they
    // cannot spoil it.
    case Src::kW: b.set_byte("wv", static_cast<uint8_t>(v)); break;
    case Src::kBit: b.set_bit(first ? "fa" : "fb", v != 0); break;
    // The mask 0x08 is bit 3 for arr and 0x20 is bit 5 for brr. 0xD7 is 1101 0111 in binary, with
    // both of those bits clear, so one value serves as the zero case on either side.
    case Src::kBit5:
      // Every other bit set, so that a test of the wrong bit shows.
      b.core().set_reg(b.program().find(arr)->value + 2, static_cast<uint8_t>(v ? (first ? 0x08 : 0x20) : 0xD7));
      break;
    // The offset 2 must match the "ia = 2" and "ib = 2" lines that the programs run before the
    // statement.
    case Src::kElem: b.core().set_reg(b.program().find(arr)->value + 2, static_cast<uint8_t>(v)); break;
  }
}

struct Operator {
  const char* text;
  int (*ref)(int a, int b);  // the byte the statement must give
  bool bits;                 // whether the byte group takes bit operands with it
};

// The tests pick rows by index, so a new row belongs at the end. MIN sets a lower limit and so
// gives the larger value (5 MIN 10 is 10), while MAX gives the smaller. Shift counts of 8 or more
// give 0, and a zero divisor gives 0 for "/" and the unchanged dividend for "//".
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

// Runs `statement` (x = a op b) with every pair of input values; W, when a or b, is loaded from
// wv first. x is bb, W, or (inPlace) a's own variable.
void RunCase(const Chip& chip, const Operator& op, Src sa, Src sb, const std::string& x, int ca, int cb,
             const std::vector<int>& va, const std::vector<int>& vb) {
  // Only the constants ca and cb are written into the statement; the other operands appear by
  // name, so one compiled program serves every value pair.
  const std::string stmt = x + " = " + Text(sa, true, ca) + " " + op.text + " " + Text(sb, false, cb);
  SCOPED_TRACE(std::string(chip.name) + ": " + stmt);
  const bool usesW = sa == Src::kW || sb == Src::kW;
  // The index lines run after the inputs are poked at Start. That is harmless because ia and ib
  // are never inputs themselves.
  std::string body = "  ia = 2\n  ib = 2\n";
  if (usesW) body += "  W = wv\n";
  body += "  " + stmt + "\n";
  // Built once per statement, outside the value loops. The Done label marks where the run stops,
  // so the result is read straight after the statement.
  Bench b = Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n");
  for (int a : va) {
    for (int bv : vb) {
      // With W on both sides there is a single register to load, so only equal pairs can exist: of
      // the 25 pairs from kValues, 5 run.
      if (sa == Src::kW && sb == Src::kW && a != bv) continue;
      // The reset and the fresh load are needed for every pair, because an in-place statement
      // overwrites its own input.
      b.reset();
      b.run_until("Start");
      SetSource(b, sa, true, a);
      SetSource(b, sb, false, bv);
      b.run_until("Done");
      const int got = x == "W" ? b.w() : x == "cc" ? b.byte("cc") : b.byte("bb");
      // For a constant operand the loop value is only a placeholder, so the reference gets the
      // constant from the statement instead.
      const int av = sa == Src::kConst ? ca : a;
      const int bw = sb == Src::kConst ? cb : bv;
      // Both operands are cut to a byte before the reference sees them, and the result is compared
      // as 0 to 255. For 0 - 1 the expected value is therefore 255, not -1.
      EXPECT_EQ(got, op.ref(av & 0xFF, bw & 0xFF)) << "a = " << av << ", b = " << bw;
    }
  }
}

std::vector<int> ValuesOf(Src s) {
  if (IsBitSource(s)) return {std::begin(kBits), std::end(kBits)};
  // One dummy value makes RunCase's loop run once; an empty list would skip the case without any
  // failure.
  if (s == Src::kConst) return {0};
  return {std::begin(kValues), std::end(kValues)};
}

// Crosses all operand kinds on each chip, with bb and W as destinations. For an operand that is
// not a constant, the list {0} just keeps the constant loop to one pass.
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
              // With two constants only the equal pairs survive, so 1, 128 and 255 are each
              // combined with themselves: 3 of 9 combinations per destination.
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
  // Rows 2, 3 and 4 are "&", "|" and "^".
  for (int i : {2, 3, 4}) RunOperator(kOperators[i]);
}
TEST(SxLetByteOps, AndNotWithEveryOperandKind) { RunOperator(kOperators[5]); }
TEST(SxLetByteOps, MinMaxWithEveryOperandKind) {
  for (int i : {6, 7}) RunOperator(kOperators[i]);
}
TEST(SxLetByteOps, ShiftsWithEveryOperandKind) {
  // Rows 8 and 9 are "<<" and ">>".
  for (int i : {8, 9}) RunOperator(kOperators[i]);
}

// --- The cases of the issue and the mends --------------------------------------------------------

struct Input {
  const char* name;  // a byte, a bit, "W" (loaded from wv), "arr" or "brr" (element 2)
  int value;
};

// One statement with fixed inputs and its expected byte. CheckMends runs it as compiled, then with
// the former lines put in, and wants the second run to go wrong.
struct MendCase {
  const char* statement;
  std::vector<Input> in;
  const char* result;  // "W" or a byte
  // Compared with an unsigned byte, so a negative result is written in its byte form, such as 0xFF
  // for -1.
  int expect;
  // The lines the compiler would emit without the mend, ";" between them; nullptr: the lines of
  // the W rule undone (no save into __PARAM4, W named where __PARAM4 is).
  const char* former = nullptr;
};

Bench BuildCase(const Chip& chip, const MendCase& c) {
  std::string body = "  ia = 2\n  ib = 2\n";
  for (const Input& i : c.in) {
    // The load of W is added only when the case lists W as an input, so other programs do not
    // contain it.
    if (std::string(i.name) == "W") body += "  W = wv\n";
  }
  body += std::string("  ") + c.statement + "\n";
  return Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body + "Done:\n  NOP\n");
}

// Serves both the compiled program and the one with former lines, since that edit leaves the
// labels and variables outside the statement's block in place.
int RunMendCase(Bench& b, const MendCase& c) {
  b.reset();
  b.run_until("Start");
  for (const Input& i : c.in) {
    // Names outside these groups are taken as byte variables, so a new bit variable would need its
    // own mention here.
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
  // `changed` tells the caller whether the returned source really differs in its instructions. It
  // starts true when the case supplies former lines; otherwise it turns true once __PARAM4 is
  // found in the block.
  changed = c.former != nullptr;
  const std::string tag = std::string(";  ") + c.statement + "\n";
  const std::size_t comment = src.find(tag);
  // Thrown outside CheckMends' try block, so a statement that cannot be located is reported as an
  // error and not counted as a wrong former result.
  if (comment == std::string::npos) throw BenchError(std::string("no code for ") + c.statement);
  // The statement's block runs from just after the blank line before its comment up to the next
  // blank line. Only this text is replaced.
  const std::size_t begin = src.rfind("\n\n", comment) + 2;
  const std::size_t end = src.find("\n\n", comment);
  std::string code;
  if (c.former != nullptr) {
    std::string rest = c.former;
    // Splits at each semicolon and keeps the leading spaces: "  MOV W,cc;  CLC" becomes two
    // indented lines. Setting p to npos after the last piece ends the loop.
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
      // Comments and trailing spaces go first, because the save and the final move are recognised
      // below by comparing whole lines.
      line = line.substr(0, line.find(';'));
      while (!line.empty() && line.back() == ' ') line.pop_back();
      p = eol + 1;
      if (line.find("__PARAM4") != std::string::npos) changed = true;
      lines.push_back(line);
    }
    // The save comes first, the move into W last.
    if (!lines.empty() && lines.back() == "  MOV W,__PARAM4") lines.pop_back();
    // Both moves must be dropped before the names are replaced; afterwards they would read "MOV
    // W,W" and no longer match.
    if (!lines.empty() && lines.front() == "  MOV __PARAM4,W") lines.erase(lines.begin());
    for (std::string& line : lines) {
      for (std::size_t q = line.find("__PARAM4"); q != std::string::npos; q = line.find("__PARAM4", q)) {
        // 8 is the length of "__PARAM4". The search goes on from the same place, so several uses
        // on one line are all replaced.
        line.replace(q, 8, "W");
      }
      code += line + "\n";
    }
  }
  // The text from `end` on begins with its own newline, so the last one added here would make an
  // extra blank line.
  code.pop_back();
  return src.substr(0, begin) + code + src.substr(end);
}

// Proves two things per case: the compiled statement gives the expected value, and the former
// lines do not. The second keeps a case from passing when its inputs could not tell the two code
// sequences apart.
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
        // Former lines that cannot be built or run count as wrong too, just like a wrong value.
        wrong = true;
      }
      EXPECT_TRUE(wrong) << "the former lines give the sound value too";
    }
  }
}

// Expected values are cut to a byte: 200 + 100 is 300, less 256 is 44, and 3 - 5 is -2, stored as
// 254. In "arr(ia).3 + 5" the element 8 has only bit 3 set, so the sum is 1 + 5.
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
      {"bb = 28 + ~fa", {{"fa", 0}}, "bb", 29},
      {"bb = 28 + ~fa", {{"fa", 1}}, "bb", 28},
      {"bb = 28 + ~arr(ia).3", {{"arr", 0}}, "bb", 29},
  });
}

TEST(SxLetByteOps, MultiplyWithEveryOperandKind) { RunOperator(kOperators[10]); }
TEST(SxLetByteOps, DivideWithEveryOperandKind) {
  for (int i : {11, 12}) RunOperator(kOperators[i]);
}

// Products keep their low byte: 20 * 13 is 260, giving 4. ABS of 0x80 stays 0x80, since +128 has
// no signed byte form, and SGN gives 1, 0 or 0xFF. Where al is the destination the result is read
// from bb, because kDecls makes al another name for it.
TEST(SxLetByteOps, MultiplyDivideAbsSgnCasesAndMends) {
  CheckMends({
      {"W = cc * dd", {{"cc", 20}, {"dd", 13}}, "W", 4,
       "  MOV __PARAM1,cc;  CLR __PARAM3;  MOV W,#128;  RR __PARAM1;  MOV W,dd;  SNC;  ADD __PARAM3,W;"
       "  RR __PARAM3;  RR W;  JNC @$-6"},
      {"W = cc * 8", {{"cc", 3}}, "W", 24, "  MOV W,cc;  CLC;  RL W;  CLC;  RL W;  CLC;  RL W"},
      {"W = cc * 16", {{"cc", 3}}, "W", 48, "  MOV W,cc;  SWAP W;  AND W,#$F0"},
      {"bb = cc * dd", {{"cc", 255}, {"dd", 255}}, "bb", 1},
      {"bb = cc * cc", {{"cc", 16}}, "bb", 0},
      {"bb = bb * bb", {{"bb", 15}}, "bb", 225},
      {"bb = cc / dd", {{"cc", 200}, {"dd", 7}}, "bb", 28},
      {"bb = cc // dd", {{"cc", 200}, {"dd", 7}}, "bb", 4},
      {"bb = cc / dd", {{"cc", 77}, {"dd", 0}}, "bb", 0},
      {"bb = cc // dd", {{"cc", 77}, {"dd", 0}}, "bb", 77},
      {"bb = cc / 4", {{"cc", 255}}, "bb", 63},
      {"bb = cc // 32", {{"cc", 255}}, "bb", 31},
      {"W = cc / W", {{"cc", 100}, {"W", 7}}, "W", 14},
      {"W = ABS cc", {{"cc", 0xFF}}, "W", 1, "  MOV W,cc;  SNB cc.7;  MOV W,--cc;  SNB cc.7;  NOT W;  MOV W,W"},
      {"W = ABS cc", {{"cc", 0x80}}, "W", 0x80},
      {"bb = ABS W", {{"W", 0xFB}}, "bb", 5,
       "  MOV W,W;  SNB W.7;  MOV W,--W;  SNB W.7;  NOT W;  MOV bb,W"},
      {"W = SGN cc", {{"cc", 0x85}}, "W", 0xFF,
       "  CLR W;  SUBB W,cc.7;  TEST cc;  SZ;  SETB W.0"},
      {"bb = SGN bb", {{"bb", 5}}, "bb", 1, "  CLR bb;  SUBB bb,bb.7;  TEST bb;  SZ;  SETB bb.0"},
      {"bb = SGN bb", {{"bb", 0x85}}, "bb", 0xFF},
      {"bb = SGN bb", {{"bb", 0}}, "bb", 0},
      {"bb = SGN W", {{"W", 7}}, "bb", 1, "  CLR bb;  SUBB bb,W.7;  TEST W;  SZ;  SETB bb.0"},
      {"bb = ABS -5", {}, "bb", 5},
      {"bb = SGN -5", {}, "bb", 0xFF, "  MOV bb,#$01"},
      {"bb = ABS arr(ia)", {{"arr", 0x80}}, "bb", 0x80},
      {"bb = SGN arr(ia)", {{"arr", 0x7F}}, "bb", 1},
      // Another name for x's register is read before x is written.
      {"al = SGN bb", {{"bb", 5}}, "bb", 1, "  CLR al;  SUBB al,bb.7;  TEST bb;  SZ;  SETB al.0"},
      {"al = cc * bb", {{"cc", 3}, {"bb", 5}}, "bb", 15},
      {"bb = bb.3 + 5", {{"bb", 8}}, "bb", 6, "  MOV bb,#5;  ADDB bb,bb.3"},
      {"bb = bb.3 + bb.4", {{"bb", 0x18}}, "bb", 2, "  CLR bb;  ADDB bb,bb.3;  ADDB bb,bb.4"},
  });
}

// --- INC and DEC -------------------------------------------------------------------------------

struct StepCase {
  const char* statement;
  const char* decls;
  // Starting value of the variable being stepped; for W it is placed in wv, and the statement text
  // itself holds the copy into W.
  int in;
  const char* result;  // "W", a byte, a word, or "tbl" (its two bytes)
  int expect;
};

// Has no branch for "arr": that name would fall through to the plain byte read, so the test reads
// element 2 itself.
int ReadStep(Bench& b, const StepCase& c) {
  const std::string r = c.result;
  if (r == "W") return b.w();
  if (r == "ww") return b.word("ww");
  if (r == "tbl") {
    const int a = b.program().find("tbl")->value;
    // The low byte is at the lower address, so bytes 0x00 and 0x01 read back as 0x0100.
    return b.core().reg(a) | (b.core().reg(a + 1) << 8);
  }
  return b.byte(r);
}

TEST(SxIncDec, StepsWordsBytesWAndElements) {
  // The values sit where a carry or borrow must cross bytes or wrap: 0x00FF steps up to 0x0100, 0
  // steps down to 65535 in a word but to 255 in a byte.
  const StepCase cases[] = {
      {"W = wv\n  INC W", "", 255, "W", 0},       {"W = wv\n  DEC W", "", 0, "W", 255},
      {"W = wv\n  INC W", "", 127, "W", 128},     {"W = wv\n  DEC W", "", 128, "W", 127},
      {"INC ww", "ww VAR WORD\n", 255, "ww", 256}, {"DEC ww", "ww VAR WORD\n", 0, "ww", 65535},
      {"INC ww", "ww VAR WORD\n", 65535, "ww", 0}, {"DEC ww", "ww VAR WORD\n", 256, "ww", 255},
      {"INC ww", "ww VAR WORD\n", 32767, "ww", 32768},
      {"INC cc", "", 255, "cc", 0},                {"DEC cc", "", 0, "cc", 255},
      {"INC tbl()", "tbl VAR BYTE(2)\n", 0x00FF, "tbl", 0x0100},
      {"DEC tbl()", "tbl VAR BYTE(2)\n", 0x0100, "tbl", 0x00FF},
      {"INC tbl", "tbl VAR BYTE(2)\n", 0xFFFF, "tbl", 0},
      {"INC arr(ia)", "", 255, "arr", 0},          {"DEC arr(ia)", "", 0, "arr", 255},
  };
  for (const Chip& chip : kChips) {
    for (const StepCase& c : cases) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
      Bench b = Bench::from_basic(Header(chip) + kDecls + c.decls + "PROGRAM Start\nStart:\n  ia = 2\n  " +
                                  c.statement + "\nDone:\n  NOP\n");
      b.reset();
      b.run_until("Start");
      // INC and DEC work in place, so the result's name also says where the input goes.
      const std::string r = c.result;
      if (r == "ww") b.set_word("ww", static_cast<uint16_t>(c.in));
      if (r == "W") b.set_byte("wv", static_cast<uint8_t>(c.in));
      if (r == "cc") b.set_byte("cc", static_cast<uint8_t>(c.in));
      if (r == "arr") b.core().set_reg(b.program().find("arr")->value + 2, static_cast<uint8_t>(c.in));
      if (r == "tbl") {
        const int a = b.program().find("tbl")->value;
        b.core().set_reg(a, static_cast<uint8_t>(c.in & 0xFF));
        b.core().set_reg(a + 1, static_cast<uint8_t>(c.in >> 8));
      }
      b.run_until("Done");
      EXPECT_EQ(r == "arr" ? b.core().reg(b.program().find("arr")->value + 2) : ReadStep(b, c), c.expect);
    }
  }
}

// A two-byte array that starts on the last byte of a bank window has its high byte in the next
// window ($50 after $3F); the global mirror at $40 is left alone.
TEST(SxIncDec, TwoBytesAcrossABankWindow) {
  for (const char* stmt : {"INC w2", "DEC w2"}) {
    SCOPED_TRACE(stmt);
    // Upwards the pair goes from 0x00FF to 0x0100, downwards from 0x0100 to 0x00FF, so both bytes
    // must change in either direction.
    const bool up = std::string(stmt) == "INC w2";
    Bench b = Bench::from_basic(std::string("DEVICE SX28, OSC4MHZ\nFREQ 4_000_000\nw2 VAR BYTE(2) @ $3F\n") +
                                "PROGRAM Start\nStart:\n  " + stmt + "\nDone:\n  NOP\n");
    b.reset();
    b.run_until("Start");
    std::vector<uint8_t> before;
    b.core().set_reg(0x3F, up ? 0xFF : 0x00);
    b.core().set_reg(0x50, up ? 0x00 : 0x01);
    // Taken after the two inputs are poked, so later differences come from the program alone. It
    // starts at 0x08 because the addresses below hold special registers, such as the program
    // counter and status, that change as code runs. Address a is at index a - 0x08.
    for (int a = 0x08; a < 0x100; ++a) before.push_back(b.core().reg(a));
    b.run_until("Done");
    EXPECT_EQ(b.core().reg(0x3F), up ? 0x00 : 0xFF);
    EXPECT_EQ(b.core().reg(0x50), up ? 0x01 : 0x00);
    for (int a = 0x08; a < 0x100; ++a) {
      // The lower half of every window above the first mirrors the global registers.
      if (a == 0x3F || a == 0x50 || (a >= 0x20 && (a & 0x10) == 0)) continue;
      EXPECT_EQ(b.core().reg(a), before[a - 0x08]) << "address " << a;
    }
    // Without the bank step the high byte is looked for at $40.
    const std::string src = b.source();
    // Searching from the statement's comment onward finds its own bank step and not an earlier
    // one. Setting bit 4 is what turns address 0x40, the one after 0x3F, into 0x50.
    const std::size_t p = src.find("  SETB FSR.4", src.find(std::string(";  ") + stmt));
    ASSERT_NE(p, std::string::npos);
    std::string former = src;
    // Removes the whole line with its newline, leaving the rest of the source as it was.
    former.erase(p, src.find('\n', p) + 1 - p);
    Bench f = Bench::from_source(former);
    f.reset();
    f.run_until("Start");
    f.core().set_reg(0x3F, up ? 0xFF : 0x00);
    f.core().set_reg(0x50, up ? 0x00 : 0x01);
    f.run_until("Done");
    // Without the step 0x50 must miss its new value; this shows that the checks above do depend on
    // that instruction.
    EXPECT_NE(f.core().reg(0x50), up ? 0x01 : 0x00);
  }
}

// Limits compare unsigned bytes: NEG is -5, which is 251, so 5 MIN NEG gives 251. Shifts drop the
// high bits, as 0x96 << 3 is 0x4B0 and leaves 0xB0. The rows with a zero count check that the
// value comes through unshifted.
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
