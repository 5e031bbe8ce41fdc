// Word destinations run on the chip: the copy, the byte pair, every operator with every kind of
// operand at its boundary values, multiply, divide, ABS and SGN, on a small (SX28) and a big
// (SX52) chip, after BANK 0 and after BANK names a variable (a two-word bank restore).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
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

// A chip, and a BANK line before the statements (or none).
struct Variant {
  // The label goes into the trace messages. The tests choose variants by their index in kVariants
  // and never by this text.
  std::string name;
  // Points at a chip description that outlives the variant. Build dereferences it without a check,
  // so it must not be null.
  const Chip* chip;
  // A whole source line with its newline, or an empty string when no BANK is wanted. Build pastes
  // it in as it stands.
  const char* bank;
};

// The order matters: several tests take entries 0, 1 and 3 by index. Entries 0 and 1 have no BANK
// line, and the last one names y, which kDeclarations must go on declaring.
const Variant kVariants[] = {
    {"SX28", &kSX28, ""},
    {"SX52", &kSX52, ""},
    {"SX28 BANK 0", &kSX28, "  BANK 0\n"},
    {"SX52 BANK y", &kSX52, "  BANK y\n"},
};

// The device name comes from the chip itself. A big chip gets OSC4MHZ alone as its option, while
// the small one also needs TURBO, STACKX and OPTIONX. Both run at the same frequency.
std::string Header(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") +
         "\nFREQ 4_000_000\n";
}

// The constants reach past what a word can hold on purpose. K is 1000, J is 100000 and so is cut
// to 34464 in a word, and NEG is -5, which reads as 65531. The expected values in the tests are
// written out from these numbers, so a change here must be carried over to them.
const char* const kDeclarations =
    "bv VAR BYTE\nx VAR WORD\ny VAR WORD\nzz VAR WORD\nb VAR BYTE\nflag VAR BIT\ni VAR BYTE\n"
    "arr VAR BYTE(4)\ntbl VAR BYTE(2)\nK CON 10*100\nJ CON K * 100\nNEG CON -5\n";

// The values sit on both sides of the byte's sign bit (127, 128), the byte's limit (255, 256) and
// the word's sign bit (32767, 32768), plus the two ends of the word. Carries between the halves
// and wrong sign tests show up there.
const int kValues[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65535};

// The program: the BANK line, then the statements between Go and Done.
Bench Build(const Variant& v, const std::string& body) {
  // Go stands after the BANK line and right before the statement, so inputs can be written once
  // the bank is chosen. Done stands right after the statement, so x can be read before anything
  // else runs. RunX and the tests that step by hand rely on both labels.
  return Bench::from_basic(Header(*v.chip) + kDeclarations + "PROGRAM Start\nStart:\n" + v.bank + "Go:\n" +
                           body + "Done:\n  NOP\n  END\n");
}

// Gives the register address of an element, counting up from the array's symbol. The lookup result
// is dereferenced at once, so the array must be one that kDeclarations declares.
int Element(const Bench& b, const std::string& array, int i) { return b.program().find(array)->value + i; }

// The inputs of one run. arr(i) is arr(2); its bit 3 is the bit through FSR.
struct Inputs {
  // The first operand in most statements. The fields are plain ints, and Set cuts them down to the
  // width of the register they go to.
  int y = 0;
  // Also fills the two bytes of tbl(), so a statement that uses both zz and tbl() sees the same
  // value twice.
  int zz = 0;
  // The value of x before the statement. It matters when x is an operand too, as in "x = y << x"
  // or "x = x &~ b".
  int x = 0;
  int b = 0;      // the byte b, W, arr(2) or tbl() as the operand needs
  bool flag = false;
};

// Must be called when the program stands at Go. One value of b feeds the byte b, arr(2) and W, and
// one value of zz feeds zz and tbl(), low byte first. With i set to 2, arr(i) reaches the element
// written here. W is loaded last, right before the statement runs, since nothing between here and
// the statement may change it.
void Set(Bench& bench, const Inputs& in) {
  bench.set_word("x", static_cast<uint16_t>(in.x));
  bench.set_word("y", static_cast<uint16_t>(in.y));
  bench.set_word("zz", static_cast<uint16_t>(in.zz));
  bench.set_byte("b", static_cast<uint8_t>(in.b));
  bench.set_bit("flag", in.flag);
  bench.set_byte("i", 2);
  bench.core().set_reg(Element(bench, "arr", 2), static_cast<uint8_t>(in.b));
  bench.core().set_reg(Element(bench, "tbl", 0), static_cast<uint8_t>(in.zz));
  bench.core().set_reg(Element(bench, "tbl", 1), static_cast<uint8_t>(in.zz >> 8));
  bench.core().set_w(static_cast<uint8_t>(in.b));
}

// Runs the statement once and returns x as an unsigned word. It starts from a reset, so one Bench
// can serve many inputs. The inputs are written at Go and not before, because code ahead of Go
// could otherwise overwrite them or W.
int RunX(Bench& bench, const Inputs& in) {
  bench.reset();
  bench.run_until("Go");
  Set(bench, in);
  bench.run_until("Done");
  return bench.word("x");
}

// --- The cases of the operators' table --------------------------------------------------------

struct TableCase {
  // One line of BASIC without its indent or newline, which the test adds.
  const char* statement;
  // Fields left out are zero or false through the defaults of Inputs.
  Inputs in;
  // The word in x as an unsigned number, so -1 is written 65535.
  int expect;
};

const TableCase kTable[] = {
    {"x = y + 300", {.y = 0}, 300},
    {"x = y + 300", {.y = 212}, 512},
    {"x = y + 300", {.y = 65492}, 256},
    {"x = y - 65535", {.y = 5}, 6},
    {"x = y - $FF00", {.y = 0x1234}, 0x1334},
    {"x = y + flag", {.y = 5, .flag = false}, 5},
    {"x = y + flag", {.y = 511, .flag = true}, 512},
    {"x = y & flag", {.y = 2, .flag = true}, 0},
    {"x = y & flag", {.y = 3, .flag = true}, 1},
    {"x = y << x", {.y = 1, .x = 3}, 8},
    {"x = y MIN x", {.y = 5, .x = 9}, 9},
    {"x = y MAX b", {.y = 300, .b = 100}, 100},
    {"x = y MAX b", {.y = 50, .b = 100}, 50},
    {"x = y * zz", {.y = 300, .zz = 300}, 24464},
    {"x = y */ zz", {.y = 300, .zz = 300}, 351},
    {"x = y ** zz", {.y = 300, .zz = 300}, 1},
    {"x = y * zz", {.y = 65535, .zz = 65535}, 1},
    {"x = y */ zz", {.y = 65535, .zz = 65535}, 65024},
    {"x = y ** zz", {.y = 65535, .zz = 65535}, 65534},
    {"x = y * arr(i)", {.y = 300, .b = 200}, 60000},
    {"x = y */ arr(i)", {.y = 300, .b = 200}, 234},
    {"x = y ** arr(i)", {.y = 300, .b = 200}, 0},
    {"x = y * tbl()", {.y = 300, .zz = 300}, 24464},
    {"x = 300 */ 200", {}, 234},
    {"x = 300 ** 200", {}, 0},
    {"x = 300 * $FF00", {}, 54272},
    {"x = NEG * 30000", {}, 46608},
    {"x = K * 3", {}, 3000},
    {"x = $FFFF ** $FFFF", {}, 65534},
    {"x = 70000", {}, 4464},
    {"x = ~65535 */ y", {.y = 300}, 0},
    {"x = y + ~65535", {.y = 300}, 300},
    {"x = 65535 - ~0", {}, 0},
    {"x = K - 3", {}, 997},
    {"x = J", {}, 100000 & 0xFFFF},
    {"x = y + J", {.y = 1}, (100001) & 0xFFFF},
    {"x = x &~ J", {.x = 0xFFFF}, ~100000 & 0xFFFF},
    {"x = y MIN J", {.y = 0}, 100000 & 0xFFFF},
    {"x = y / J", {.y = 65535}, 65535 / (100000 & 0xFFFF)},
    {"x = ~J , -J", {}, ((~100000) & 0xFF) | (((-100000) & 0xFF) << 8)},
    {"x = 3 - J", {}, (3 - 100000) & 0xFFFF},
    {"x = -K - $FF00", {}, 64792},
    {"x = y + -K", {.y = 0}, 64536},
    {"x = y * -K", {.y = 1}, 64536},
    {"x = ~K , 1", {}, 279},
    {"x = -K , K", {}, (0x10000 - 1000) % 256 + 256 * (1000 % 256)},
    {"x = y + 70000", {.y = 1}, 4465},
    {"x = y ^ -70000", {.y = 0}, 61072},
    {"x = y MIN 70000", {.y = 0}, 4464},
    {"x = y / zz", {.y = 1000, .zz = 7}, 142},
    {"x = y // zz", {.y = 1000, .zz = 7}, 6},
    {"x = y / zz", {.y = 784, .zz = 511}, 1},
    {"x = y // zz", {.y = 784, .zz = 511}, 273},
    {"x = y / zz", {.y = 40000, .zz = 511}, 78},
    {"x = y // zz", {.y = 40000, .zz = 511}, 142},
    {"x = y / zz", {.y = 65280, .zz = 65408}, 0},
    {"x = y // zz", {.y = 65280, .zz = 65408}, 65280},
    {"x = y / zz", {.y = 0x1234, .zz = 0}, 0},
    {"x = y // zz", {.y = 0x1234, .zz = 0}, 0x1234},
    {"x = ABS y", {.y = 5}, 5},
    {"x = ABS y", {.y = 0xFFFF}, 1},
    {"x = ABS y", {.y = 0xFF00}, 256},
    {"x = ABS y", {.y = 0xFE00}, 512},
    {"x = ABS y", {.y = 0x8000}, 32768},
    {"x = ABS x", {.x = 0xFF00}, 256},
    {"x = SGN x", {.x = 5}, 1},
    {"x = SGN x", {.x = 65531}, 65535},
    {"x = SGN x", {.x = 0}, 0},
    {"x = x + K", {.x = 5}, 1005},
    {"x = y * K", {.y = 3}, 3000},
    {"x = W * K", {.b = 3}, 3000},
    {"x = y + NEG", {.y = 1000}, 995},
    {"x = y + W", {.y = 1000, .b = 5}, 1005},
};

// The statement is a part of the program text, so each pair of variant and case is compiled anew.
TEST(SxLetWord, TheCasesThatMustPass) {
  for (const Variant& v : kVariants) {
    for (const TableCase& c : kTable) {
      SCOPED_TRACE(v.name + ": " + c.statement);
      Bench bench = Build(v, std::string("  ") + c.statement + "\n");
      EXPECT_EQ(RunX(bench, c.in), c.expect);
    }
  }
}

// --- Every operator, every kind of operand, boundary values -----------------------------------

enum class Op { kAdd, kSub, kAnd, kOr, kXor, kShl, kShr, kMin, kMax, kMul, kMulMid, kMulHigh, kDiv, kMod, kAndNot };

struct OpSpec {
  // Picks the formula in Expected. It must agree with the text, since nothing checks the two
  // against each other.
  Op op;
  // The operator as BASIC writes it, put between the operands with a space on either side.
  const char* text;
  bool bits;   // takes a bit operand
};

// Arithmetic and logic operators take a bit as second operand. Shifts, MIN, MAX, multiply, divide
// and "&~" do not, and Takes keeps those pairs out.
const OpSpec kOps[] = {
    {Op::kAdd, "+", true},      {Op::kSub, "-", true},       {Op::kAnd, "&", true},       {Op::kOr, "|", true},
    {Op::kXor, "^", true},      {Op::kShl, "<<", false},     {Op::kShr, ">>", false},     {Op::kMin, "MIN", false},
    {Op::kMax, "MAX", false},   {Op::kMul, "*", false},      {Op::kMulMid, "*/", false},  {Op::kMulHigh, "**", false},
    {Op::kDiv, "/", false},     {Op::kMod, "//", false},     {Op::kAndNot, "&~", false},
};

// The model that the chip's result is measured against. Both operands must already be unsigned
// words: a byte or bit is widened with zeros, and a negative constant is given as its 16-bit
// pattern, -5 as 65531.
int Expected(Op op, std::uint32_t a, std::uint32_t b, bool countIsLowByte) {
  // The whole product, from which the three multiply operators take the low, middle and high 16
  // bits.
  const std::uint64_t p = static_cast<std::uint64_t>(a) * b;
  // A shift count held in a word variable counts by its low byte, a constant count by its full
  // value. With 256, a variable shifts by 0 and leaves a as it was, while a constant shifts
  // everything out and gives 0.
  std::uint32_t count = countIsLowByte ? (b & 0xFF) : b;
  switch (op) {
    case Op::kAdd: return static_cast<int>((a + b) & 0xFFFF);
    // Unsigned subtraction wraps, so the mask alone gives the word result: 5 - 65535 becomes 6.
    case Op::kSub: return static_cast<int>((a - b) & 0xFFFF);
    case Op::kAnd: return static_cast<int>(a & b);
    case Op::kOr: return static_cast<int>((a | b) & 0xFFFF);
    case Op::kXor: return static_cast<int>((a ^ b) & 0xFFFF);
    case Op::kAndNot: return static_cast<int>(a & ~b & 0xFFFF);
    // The test for 16 comes first because shifting a 32-bit value by 32 or more is undefined in
    // C++, and counts here go up to 65535. From 16 on, nothing of the word is left anyway.
    case Op::kShl: return count >= 16 ? 0 : static_cast<int>((a << count) & 0xFFFF);
    case Op::kShr: return count >= 16 ? 0 : static_cast<int>(a >> count);
    // MIN sets a lower bound and so gives the larger of the two: 5 MIN 9 is 9.
    case Op::kMin: return static_cast<int>(a < b ? b : a);
    // MAX sets an upper bound and so gives the smaller: 300 MAX 100 is 100.
    case Op::kMax: return static_cast<int>(a > b ? b : a);
    case Op::kMul: return static_cast<int>(p & 0xFFFF);
    case Op::kMulMid: return static_cast<int>((p >> 8) & 0xFFFF);
    case Op::kMulHigh: return static_cast<int>((p >> 16) & 0xFFFF);
    // A zero divisor has a fixed result, quotient 0, and must be caught before the C++ division,
    // where it is undefined.
    case Op::kDiv: return b == 0 ? 0 : static_cast<int>(a / b);
    // With a zero divisor the remainder is the untouched dividend, which goes with the quotient 0
    // of "/".
    case Op::kMod: return b == 0 ? static_cast<int>(a) : static_cast<int>(a % b);
  }
  // No result of the cases above can be negative, so -1 never matches a word read from the chip.
  return -1;
}

// How the second operand is written and what value a run gives it.
struct Kind {
  // Used as the label in failure messages.
  const char* name;
  const char* text;  // the operand; "" for a constant (its value is written)
  // RunAll goes by this to choose which input carries the value. 16 also marks an operand whose
  // shift count is taken from its low byte.
  int width;         // 16, 8 (byte), 1 (bit)
  // Set for a one-bit operand, which limits the operators it can be paired with.
  bool bit;
  bool element;      // a one-byte element
};

// The bit through FSR is bit 0 of arr(2), so RunAll has to feed it through b and not through flag.
const Kind kKinds[] = {
    {"word", "zz", 16, false, false},     {"byte", "b", 8, false, false},      {"W", "W", 8, false, false},
    {"bit", "flag", 1, true, false},      {"bit through FSR", "arr(i).0", 1, true, false},
    {"element", "arr(i)", 8, false, true}, {"two-byte element", "tbl()", 16, false, false},
};

// Any operand of 8 or 16 bits goes with any operator. A bit needs an operator whose bits field is
// set.
bool Takes(const OpSpec& op, const Kind& k) { return !k.bit || op.bits; }

// The first operand: y, except for "&~", which takes a word only in place (x = x &~ b).
std::string Statement(const OpSpec& op, const std::string& b) {
  // Because "&~" reads its first operand from x and the others read y, a caller must put the same
  // value in both.
  return op.op == Op::kAndNot ? "x = x &~ " + b : std::string("x = y ") + op.text + " " + b;
}

// Runs one compiled statement over the 81 pairs from kValues. The raw value v is what goes into
// the registers, and bOf tells what the operand is worth once it is cut to its kind: for v = 256,
// a byte operand is worth 0.
void RunAll(Bench& bench, const OpSpec& op, const Kind& k, const std::function<int(int)>& bOf, const char* what) {
  for (int a : kValues) {
    for (int v : kValues) {
      Inputs in;
      in.y = a;
      // y and x both get a, so the in-place form of Statement finds its first operand as well.
      in.x = a;
      if (k.width == 16) {
        in.zz = v;
      } else if (k.bit) {
        // The flag and bit 0 of arr(2) get the same bit, so both bit kinds are served without
        // telling them apart.
        in.flag = (v & 1) != 0;
        in.b = v & 1;
      } else {
        // b, W and arr(2) hold the same byte through Set, whichever of them the statement names.
        in.b = v & 0xFF;
      }
      const int bv = bOf(v);
      // For a byte or a bit the choice makes no difference, as its value is below 256 already.
      const bool wordCount = k.width == 16;
      EXPECT_EQ(RunX(bench, in), Expected(op.op, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(bv), wordCount))
          << what << ": a = " << a << ", b = " << bv;
    }
  }
}

// Compiles once for each variant, operator and kind, then reuses that Bench for the whole grid of
// values.
TEST(SxLetWord, EveryOperatorWithVariables) {
  for (const Variant& v : kVariants) {
    for (const OpSpec& op : kOps) {
      for (const Kind& k : kKinds) {
        if (!Takes(op, k)) continue;
        const std::string s = Statement(op, k.text);
        SCOPED_TRACE(v.name + ": " + s);
        Bench bench = Build(v, "  " + s + "\n");
        // This cut must match the one RunAll makes when it fills the inputs, or the expected value
        // is worked out for another operand than the chip sees.
        RunAll(bench, op, k, [&](int val) { return k.width == 16 ? val : k.bit ? (val & 1) : (val & 0xFF); },
               k.name);
      }
    }
  }
}

TEST(SxLetWord, EveryOperatorWithConstants) {
  // The texts as written in BASIC. The array of values below gives the word each one stands for,
  // index by index, so an entry must be added to both.
  const char* const constants[] = {"0", "1", "127", "128", "255", "256", "32767", "32768", "65535", "$FF00", "NEG", "K"};
  const int values[] = {0, 1, 127, 128, 255, 256, 32767, 32768, 65535, 0xFF00, 65531, 1000};
  // The variants without a BANK line are enough here: one for each chip.
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const OpSpec& op : kOps) {
      for (std::size_t c = 0; c < std::size(constants); ++c) {
        if ((op.op == Op::kDiv || op.op == Op::kMod) && values[c] == 0) continue;  // error 8
        // A negative constant count shifts nothing.
        if ((op.op == Op::kShl || op.op == Op::kShr) && std::string(constants[c]) == "NEG") continue;
        const std::string s = Statement(op, constants[c]);
        SCOPED_TRACE(v.name + ": " + s);
        Bench bench = Build(v, "  " + s + "\n");
        for (int a : kValues) {
          Inputs in;
          in.y = a;
          in.x = a;
          // The last argument is false because a constant shift count is taken whole: "x = y <<
          // 256" gives 0, where a word variable holding 256 would shift by nothing.
          EXPECT_EQ(RunX(bench, in), Expected(op.op, static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(values[c]), false))
              << "a = " << a;
        }
      }
    }
  }
}

// Multiply and divide read their first operand themselves: every kind of it.
TEST(SxLetWord, MultiplyAndDivideWithEveryFirstOperand) {
  struct First {
    const char* text;
    // Takes the first operand's value from the inputs, or ignores them for a constant. The lambdas
    // below capture nothing, which lets them turn into a plain function pointer.
    int (*value)(const Inputs&);
  };
  const First firsts[] = {
      {"b", [](const Inputs& in) { return in.b; }},
      {"W", [](const Inputs& in) { return in.b; }},
      {"arr(i)", [](const Inputs& in) { return in.b; }},
      {"tbl()", [](const Inputs& in) { return in.zz; }},
      {"1000", [](const Inputs&) { return 1000; }},
      {"NEG", [](const Inputs&) { return 65531; }},
  };
  // None of these takes a bit or counts a shift, so the bits field and the last argument of
  // Expected play no part in this test.
  const OpSpec ops[] = {{Op::kMul, "*", false}, {Op::kMulMid, "*/", false}, {Op::kMulHigh, "**", false},
                        {Op::kDiv, "/", false}, {Op::kMod, "//", false}};
  for (const Variant& v : kVariants) {
    for (const First& f : firsts) {
      for (const OpSpec& op : ops) {
        // tbl() holds zz's value: the second operand is then y.
        const std::string second = std::string(f.text) == "tbl()" ? "y" : "zz";
        // The second operand is a word variable in either case.
        const std::string s = std::string("x = ") + f.text + " " + op.text + " " + second;
        SCOPED_TRACE(v.name + ": " + s);
        Bench bench = Build(v, "  " + s + "\n");
        for (int a : {0, 1, 127, 128, 255, 256, 32768, 65535}) {
          for (int bv : {0, 1, 7, 255, 256, 65535}) {
            Inputs in;
            in.b = a & 0xFF;
            // zz is the source of tbl(), so it carries a when tbl() is the first operand and bv
            // otherwise.
            in.zz = second == "y" ? a : bv;
            // Read by the statement only when y is the second operand; for the other statements it
            // has no effect.
            in.y = bv;
            // Worked out from the filled inputs and not from a, since a byte operand keeps just
            // the low half: for a = 256, b holds 0.
            const int first = f.value(in);
            EXPECT_EQ(RunX(bench, in), Expected(op.op, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(bv), false))
                << "a = " << first << ", b = " << bv;
          }
        }
      }
    }
  }
}

// Random statements x = a op b over every kind of a and b that the operator takes, each run on
// random inputs against the meaning of the statement.
TEST(SxLetWord, RandomStatementsOverEveryKindOfOperand) {
  struct Kind2 {
    const char* text;
    // 16 also covers constants. Those are told apart from word variables by the value lambda.
    int width;  // 16, 8, 1
  };
  const Kind2 firsts[] = {{"y", 16}, {"b", 8}, {"W", 8}, {"arr(i)", 8}, {"tbl()", 16}, {"flag", 1}, {"300", 16},
                          {"NEG", 16}, {"K", 16}};
  // x and the bit arr(i).0 occur on this side alone. With x, the old value must be used although x
  // is also the target.
  const Kind2 seconds[] = {{"zz", 16}, {"b", 8}, {"W", 8}, {"arr(i)", 8}, {"tbl()", 16}, {"flag", 1},
                           {"arr(i).0", 1}, {"7", 16}, {"300", 16}, {"$FF00", 16}, {"NEG", 16}, {"K", 16}, {"x", 16}};
  // A fixed seed makes a failure repeatable. The standard fixes the numbers mt19937 gives, and
  // they are cut down with % and & and not by a library distribution, so the statements are the
  // same on any platform. Adding an operator, an operand or a draw changes the ones that follow.
  std::mt19937 rng(20261227);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto value = [](const char* text) -> int {
    const std::string t = text;
    // Gives the word value of a constant, and -1 for a variable. The sign is then used as the test
    // for "is a constant", which works because the words are never negative.
    return t == "300" ? 300 : t == "7" ? 7 : t == "$FF00" ? 0xFF00 : t == "NEG" ? 65531 : t == "K" ? 1000 : -1;
  };
  for (const Variant& v : {kVariants[0], kVariants[1], kVariants[3]}) {
    // A draw that the rules below refuse still uses up its turn, so fewer than 120 statements may
    // run. The generator is not restarted between variants, so each goes on with further draws.
    for (int n = 0; n < 120; ++n) {
      const OpSpec& op = kOps[pick(static_cast<int>(std::size(kOps)))];
      const Kind2& a = firsts[pick(static_cast<int>(std::size(firsts)))];
      const Kind2& b = seconds[pick(static_cast<int>(std::size(seconds)))];
      // The same rule as Takes, written out for Kind2.
      if (b.width == 1 && !op.bits) continue;
      if (value(a.text) >= 0 && value(b.text) >= 0) continue;  // two constants: folded elsewhere
      // "&~" takes a word or a bit as a only in place.
      if (op.op == Op::kAndNot && (a.width == 1 || (a.width == 16 && value(a.text) < 0 && std::string(a.text) != "tbl()"))) continue;
      if (a.width == 1 && (op.op == Op::kMul || op.op == Op::kMulMid || op.op == Op::kMulHigh ||
                           op.op == Op::kDiv || op.op == Op::kMod)) continue;  // refused
      if (std::string(a.text) == "tbl()" && std::string(b.text) == "tbl()") continue;
      // A negative constant count shifts nothing.
      if ((op.op == Op::kShl || op.op == Op::kShr) && std::string(b.text) == "NEG") continue;
      const std::string s = std::string("x = ") + a.text + " " + op.text + " " + b.text;
      SCOPED_TRACE(v.name + ": " + s);
      Bench bench = Build(v, "  " + s + "\n");
      for (int run = 0; run < 4; ++run) {
        // Unlike Set, each register gets a value of its own here, so reading b where W or arr(2)
        // was meant is likely to show as a wrong result.
        const int y = static_cast<int>(rng() & 0xFFFF), zz = static_cast<int>(rng() & 0xFFFF);
        const int bb = static_cast<int>(rng() & 0xFF), w = static_cast<int>(rng() & 0xFF);
        const int el = static_cast<int>(rng() & 0xFF), tb = static_cast<int>(rng() & 0xFFFF);
        const int xv = static_cast<int>(rng() & 0xFFFF);
        const bool fl = (rng() & 1) != 0;
        // Finds the value an operand had at Go from its text. Anything that is not a register must
        // be one of the constants that value knows.
        auto of = [&](const std::string& t) {
          if (t == "y") return y;
          if (t == "zz") return zz;
          if (t == "b") return bb;
          if (t == "W") return w;
          if (t == "arr(i)") return el;
          if (t == "arr(i).0") return el & 1;
          if (t == "tbl()") return tb;
          if (t == "flag") return fl ? 1 : 0;
          if (t == "x") return xv;
          return value(t.c_str());
        };
        // The steps of RunX are written out because Inputs has a single field for b, W and arr(2),
        // and one for zz and tbl().
        bench.reset();
        bench.run_until("Go");
        bench.set_word("x", static_cast<uint16_t>(xv));
        bench.set_word("y", static_cast<uint16_t>(y));
        bench.set_word("zz", static_cast<uint16_t>(zz));
        bench.set_byte("b", static_cast<uint8_t>(bb));
        bench.set_bit("flag", fl);
        bench.set_byte("i", 2);
        bench.core().set_reg(Element(bench, "arr", 2), static_cast<uint8_t>(el));
        bench.core().set_reg(Element(bench, "tbl", 0), static_cast<uint8_t>(tb));
        bench.core().set_reg(Element(bench, "tbl", 1), static_cast<uint8_t>(tb >> 8));
        // W comes last, as in Set, with only the statement to run after it.
        bench.core().set_w(static_cast<uint8_t>(w));
        bench.run_until("Done");
        const int av = of(a.text), bv = of(b.text);
        // The count is cut to its low byte for word variables but not for constants. The constant
        // $FF00 shows why: its low byte is 0 and would shift nothing, while the full value gives
        // 0.
        EXPECT_EQ(bench.word("x"), Expected(op.op, static_cast<std::uint32_t>(av), static_cast<std::uint32_t>(bv),
                                            b.width == 16 && value(b.text) < 0))
            << "a = " << av << ", b = " << bv;
      }
    }
  }
}

// --- Copies, the byte pair, ABS and SGN -------------------------------------------------------

struct CopyCase {
  const char* statement;
  // Works out the expected word from the same inputs the chip gets, so one entry covers the whole
  // grid of values.
  std::function<int(const Inputs&)> expect;
};

// Two's complement negation within a word. 0 stays 0 thanks to the mask, 1 becomes 65535, and
// 32768 is its own negative, which is why ABS leaves it as it is.
int Neg16(int v) { return (0x10000 - v) & 0xFFFF; }

TEST(SxLetWord, CopiesBytePairsAbsAndSgn) {
  // The width of a prefix differs by case. -b is negated as a word, so b = 1 gives 65535, but ~b
  // flips the byte alone and gives 254. In a byte pair, -b stays within its own byte. -flag is 0
  // or 65535, while ~flag is 0 or 1. ABS and SGN take the sign from bit 7 of a byte and bit 15 of
  // a word, and SGN answers with a full word for a byte too.
  const std::vector<CopyCase> cases = {
      {"x = y", [](const Inputs& in) { return in.y; }},
      {"x = -y", [](const Inputs& in) { return Neg16(in.y); }},
      {"x = ~y", [](const Inputs& in) { return ~in.y & 0xFFFF; }},
      {"x = -x", [](const Inputs& in) { return Neg16(in.x); }},
      {"x = b", [](const Inputs& in) { return in.b; }},
      {"x = -b", [](const Inputs& in) { return Neg16(in.b); }},
      {"x = ~b", [](const Inputs& in) { return ~in.b & 0xFF; }},
      {"x = W", [](const Inputs& in) { return in.b; }},
      {"x = -W", [](const Inputs& in) { return Neg16(in.b); }},
      {"x = arr(i)", [](const Inputs& in) { return in.b; }},
      {"x = -arr(i)", [](const Inputs& in) { return Neg16(in.b); }},
      {"x = tbl()", [](const Inputs& in) { return in.zz; }},
      {"x = flag", [](const Inputs& in) { return in.flag ? 1 : 0; }},
      {"x = -flag", [](const Inputs& in) { return in.flag ? 0xFFFF : 0; }},
      {"x = ~flag", [](const Inputs& in) { return in.flag ? 0 : 1; }},
      {"x = arr(i).0", [](const Inputs& in) { return in.b & 1; }},
      {"x = b , W", [](const Inputs& in) { return in.b | (in.b << 8); }},
      {"x = W , b", [](const Inputs& in) { return in.b | (in.b << 8); }},
      {"x = b , arr(i)", [](const Inputs& in) { return in.b | (in.b << 8); }},
      {"x = -b , 5", [](const Inputs& in) { return ((256 - in.b) & 0xFF) | 0x500; }},
      {"x = ABS y", [](const Inputs& in) { return (in.y & 0x8000) ? Neg16(in.y) : in.y; }},
      {"x = ABS x", [](const Inputs& in) { return (in.x & 0x8000) ? Neg16(in.x) : in.x; }},
      {"x = ABS b", [](const Inputs& in) { return (in.b & 0x80) ? (256 - in.b) : in.b; }},
      {"x = ABS W", [](const Inputs& in) { return (in.b & 0x80) ? (256 - in.b) : in.b; }},
      {"x = ABS tbl()", [](const Inputs& in) { return (in.zz & 0x8000) ? Neg16(in.zz) : in.zz; }},
      {"x = SGN y", [](const Inputs& in) { return in.y == 0 ? 0 : (in.y & 0x8000) ? 0xFFFF : 1; }},
      {"x = SGN x", [](const Inputs& in) { return in.x == 0 ? 0 : (in.x & 0x8000) ? 0xFFFF : 1; }},
      {"x = SGN b", [](const Inputs& in) { return in.b == 0 ? 0 : (in.b & 0x80) ? 0xFFFF : 1; }},
      {"x = SGN W", [](const Inputs& in) { return in.b == 0 ? 0 : (in.b & 0x80) ? 0xFFFF : 1; }},
      {"x = SGN tbl()", [](const Inputs& in) { return in.zz == 0 ? 0 : (in.zz & 0x8000) ? 0xFFFF : 1; }},
      {"x = SGN K", [](const Inputs&) { return 1; }},
      {"x = SGN NEG", [](const Inputs&) { return 0xFFFF; }},
      {"x = ABS NEG", [](const Inputs&) { return 5; }},
  };
  for (const Variant& v : kVariants) {
    for (const CopyCase& c : cases) {
      SCOPED_TRACE(v.name + ": " + c.statement);
      Bench bench = Build(v, std::string("  ") + c.statement + "\n");
      for (int a : kValues) {
        // The byte and the word vary separately, so a case that mixed up its source would meet
        // pairs where the two differ.
        for (int bb : {0, 1, 127, 128, 255}) {
          Inputs in;
          in.y = a;
          in.x = a;
          // tbl() is filled from zz, so the cases that read tbl() get the word a as well.
          in.zz = a;
          in.b = bb;
          // The flag follows bit 0 of b, which gives both of its states over the byte values.
          in.flag = (bb & 1) != 0;
          EXPECT_EQ(RunX(bench, in), c.expect(in)) << "a = " << a << ", b = " << bb;
        }
      }
    }
  }
}

// A later operand that is x itself is read as it was before the line, not after the copy x := a.
TEST(SxLetWord, SecondOperandXIsReadBeforeTheCopy) {
  // The functions take y and the old x. Products are formed as unsigned because 65535 * 40000 does
  // not fit in a signed int. Shift counts use the low byte of x: 256 shifts nothing, while 40000
  // has the low byte 64 and clears the result.
  const std::vector<std::pair<const char*, std::function<int(int, int)>>> cases = {
      {"x = y - x", [](int y, int x) { return (y - x) & 0xFFFF; }},
      {"x = y << x", [](int y, int x) { return (x & 0xFF) >= 16 ? 0 : (y << (x & 0xFF)) & 0xFFFF; }},
      {"x = y >> x", [](int y, int x) { return (x & 0xFF) >= 16 ? 0 : y >> (x & 0xFF); }},
      {"x = y MIN x", [](int y, int x) { return y < x ? x : y; }},
      {"x = y MAX x", [](int y, int x) { return y > x ? x : y; }},
      {"x = 1000 &~ x", [](int, int x) { return 1000 & ~x & 0xFFFF; }},
      {"x = y + x", [](int y, int x) { return (y + x) & 0xFFFF; }},
      {"x = y * x", [](int y, int x) { return static_cast<int>((static_cast<unsigned>(y) * static_cast<unsigned>(x)) & 0xFFFF); }},
      {"x = y / x", [](int y, int x) { return x == 0 ? 0 : y / x; }},
      // W (set from y's low byte) as the first operand.
      {"x = W - x", [](int y, int x) { return ((y & 0xFF) - x) & 0xFFFF; }},
      {"x = W << x", [](int y, int x) { return (x & 0xFF) >= 16 ? 0 : ((y & 0xFF) << (x & 0xFF)) & 0xFFFF; }},
      {"x = W MAX x", [](int y, int x) { return (y & 0xFF) > x ? x : (y & 0xFF); }},
      {"x = W &~ x", [](int y, int x) { return y & 0xFF & ~x; }},
      {"x = W &~ zz", [](int y, int) { return y & 0xFF & ~0x0F0F; }},
      {"x = W &~ 300", [](int y, int) { return y & 0xFF & ~300; }},
      // A byte or a bit of x as the second operand.
      {"x = y * x_MSB", [](int y, int x) { return static_cast<int>((static_cast<unsigned>(y) * static_cast<unsigned>(x >> 8)) & 0xFFFF); }},
      {"x = y << x_LSB", [](int y, int x) { return (x & 0xFF) >= 16 ? 0 : (y << (x & 0xFF)) & 0xFFFF; }},
      {"x = y - x_MSB", [](int y, int x) { return (y - (x >> 8)) & 0xFFFF; }},
      {"x = y + x_LSB.0", [](int y, int x) { return (y + (x & 1)) & 0xFFFF; }},
      {"x = SGN x_MSB", [](int, int x) { return (x >> 8) == 0 ? 0 : (x & 0x8000) ? 0xFFFF : 1; }},
      {"x = b , x_LSB", [](int y, int x) { return (y & 0xFF) | ((x & 0xFF) << 8); }},
      // Each half reads the byte of x that the other half writes, or W beside a byte of x.
      {"x = x_MSB , x_LSB", [](int, int x) { return (x >> 8) | ((x & 0xFF) << 8); }},
      {"x = -x_MSB , ~x_LSB", [](int, int x) { return ((0x100 - (x >> 8)) & 0xFF) | ((~x & 0xFF) << 8); }},
      {"x = W , x_LSB", [](int y, int x) { return (y & 0xFF) | ((x & 0xFF) << 8); }},
      {"x = ~W , -x_LSB", [](int y, int x) { return (~y & 0xFF) | (((0x100 - (x & 0xFF)) & 0xFF) << 8); }},
      {"x = x_MSB , W", [](int y, int x) { return (x >> 8) | ((y & 0xFF) << 8); }},
      {"x = x_MSB , -W", [](int y, int x) { return (x >> 8) | (((0x100 - (y & 0xFF)) & 0xFF) << 8); }},
      {"x = ~W , W", [](int y, int) { return (~y & 0xFF) | ((y & 0xFF) << 8); }},
      {"x = -W , ~W", [](int y, int) { return ((0x100 - (y & 0xFF)) & 0xFF) | ((~y & 0xFF) << 8); }},
      {"x = W , -W", [](int y, int) { return (y & 0xFF) | (((0x100 - (y & 0xFF)) & 0xFF) << 8); }},
  };
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const auto& [statement, expect] : cases) {
      SCOPED_TRACE(v.name + ": " + statement);
      Bench bench = Build(v, std::string("  ") + statement + "\n");
      for (int y : kValues) {
        // The values give shift counts below 8, above 8 and past 16, and 256 and 40000 have a high
        // byte that the low byte says nothing about. That matters for the cases that read x_MSB or
        // x_LSB alone.
        for (int x : {0, 1, 3, 9, 255, 256, 40000}) {
          Inputs in;
          in.y = y;
          in.x = x;
          // The byte b gets this value as well, which the case "x = b , x_LSB" relies on.
          in.b = y & 0xFF;  // W
          // The expected value of "x = W &~ zz" has this number written into it, so the two must
          // be changed together.
          in.zz = 0x0F0F;
          EXPECT_EQ(RunX(bench, in), expect(y, x)) << "y = " << y << ", x = " << x;
        }
      }
    }
  }
}


// A unary prefix stays with its operand through the exchange of a commutative operator; a
// prefixed constant takes the prefix into its value.
TEST(SxLetWord, PrefixesStayWithTheirOperands) {
  // The second argument z reaches the statement as zz or tbl(), or as its low byte in arr(i). A
  // prefixed constant is one word value: -3 multiplies as 65533, and ~0 divides as 65535, so that
  // quotient is 1 for y = 65535 and 0 below it.
  const std::vector<std::pair<const char*, std::function<int(int, int)>>> cases = {
      {"x = -3 + y", [](int y, int) { return (y - 3) & 0xFFFF; }},
      {"x = 3 + -y", [](int y, int) { return (3 - y) & 0xFFFF; }},
      {"x = -y + zz", [](int y, int z) { return (z - y) & 0xFFFF; }},
      {"x = ~y & zz", [](int y, int z) { return ~y & z & 0xFFFF; }},
      {"x = y - -3", [](int y, int) { return (y + 3) & 0xFFFF; }},
      {"x = y * -3", [](int y, int) { return static_cast<int>((static_cast<unsigned>(y) * 65533u) & 0xFFFF); }},
      {"x = y / ~0", [](int y, int) { return y / 65535; }},
      {"x = -tbl() + y", [](int y, int z) { return (y - z) & 0xFFFF; }},
      {"x = y + -arr(i)", [](int y, int z) { return (y - (z & 0xFF)) & 0xFFFF; }},
  };
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const auto& [statement, expect] : cases) {
      SCOPED_TRACE(v.name + ": " + statement);
      Bench bench = Build(v, std::string("  ") + statement + "\n");
      for (int y : kValues) {
        for (int z : {0, 1, 255, 256, 65535}) {
          Inputs in;
          in.y = y;
          in.zz = z;
          // arr(2) holds one byte, so the arr(i) case masks z in the same way in its expected
          // value.
          in.b = z & 0xFF;
          EXPECT_EQ(RunX(bench, in), expect(y, z)) << "y = " << y << ", zz = " << z;
        }
      }
    }
  }
}

// A flag of STATUS as b is read as it was before the line, although the copy x := a (and an
// element's load) change the flags.
TEST(SxLetWord, FlagsAsOperandsAreReadBeforeTheCopy) {
  struct FlagCase {
    const char* statement;
    // The bit's number in register 3: 2 for Z and 0 for C.
    int flag;  // STATUS bit
    // True when the statement puts "~" before the flag, which turns the expected bit round.
    bool complemented;
    Op op;
  };
  const FlagCase cases[] = {
      {"x = y + Z", 2, false, Op::kAdd},   {"x = y - C", 0, false, Op::kSub},
      {"x = y & ~Z", 2, true, Op::kAnd},   {"x = y | C", 0, false, Op::kOr},
      {"x = arr(i) ^ C", 0, false, Op::kXor}, {"x = y + ~C", 0, true, Op::kAdd},
      {"x = W + Z", 2, false, Op::kAdd},
  };
  for (const Variant& v : {kVariants[0], kVariants[1]}) {
    for (const FlagCase& c : cases) {
      SCOPED_TRACE(v.name + ": " + c.statement);
      Bench bench = Build(v, std::string("  ") + c.statement + "\n");
      // The statements whose first operand is arr(i) or W see just the low byte of a. The search
      // for "W" works because no other statement in the list has that letter.
      const bool fromArr = std::string(c.statement).find("arr") != std::string::npos ||
                           std::string(c.statement).find("W") != std::string::npos;
      for (int a : {0, 1, 255, 256, 65535}) {
        for (int set : {0, 1}) {
          Inputs in;
          in.y = a;
          in.b = a & 0xFF;
          // RunX cannot be used, as the flag has to be set between the writing of the inputs and
          // the start of the statement.
          bench.reset();
          bench.run_until("Go");
          Set(bench, in);
          // STATUS is read back and one bit changed, so that the rest keeps its value. Its upper
          // bits select the program page on these chips, and a changed page would send jumps
          // elsewhere.
          const uint8_t status = bench.core().reg(3);
          bench.core().set_reg(3, static_cast<uint8_t>(set ? (status | (1 << c.flag)) : (status & ~(1 << c.flag))));
          bench.run_until("Done");
          // The two truth values are compared for being different: a set flag counts 1 when plain
          // and 0 under "~", and a clear flag the other way round.
          const int bit = (set != 0) != c.complemented ? 1 : 0;
          const int first = fromArr ? (a & 0xFF) : a;
          EXPECT_EQ(bench.word("x"), Expected(c.op, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(bit), false))
              << "a = " << a << ", flag = " << set;
        }
      }
    }
  }
}

// --- Each mended template against the lines it replaces ---------------------------------------
// The statement's code is replaced by the lines first written for it; run on the same inputs,
// those lines give another value or fault, while the compiler's own code gives the sound value.

struct MendCase {
  // Points into kVariants. One chip is enough for a case, as the lines to replace are written for
  // the code of that chip.
  const Variant* chip;
  const char* statement;
  Inputs in;
  int expect;
  // Not owned. Some entries point into a string that is local to the test, which must therefore
  // outlive the list of cases.
  const char* replaced;  // the former lines, separated by ';'
};

// Expects the dividend in __PARAM1 and __PARAM2 and the divisor in __PARAM3 and __PARAM4, low byte
// first. It shifts the divisor up, counts the steps in __PARAM5, then shifts it back down with
// trial subtractions. The last two moves put the remainder into x, so these lines belong to "//"
// and not to "/". The jumps are relative to $, so a line added or dropped changes where they land.
const char* const kDivideTable =
    "  CLR x_LSB;  CLR x_MSB;  MOV W,__PARAM3;  OR W,__PARAM4;  JZ @$+44;  CLR __PARAM5;  JMP @$+5;  CLC;"
    "  RL __PARAM3;  RL __PARAM4;  INC __PARAM5;  JNB __PARAM4.7,@$-4;  JMP @$+7;  CLC;  RL x_LSB;  RL x_MSB;"
    "  RR __PARAM4;  RR __PARAM3;  SETB x_LSB.0;  SUB __PARAM1,__PARAM3;  MOV W,__PARAM4;  SC;"
    "  MOV W,++__PARAM4;  SUB __PARAM2,W;  JC @$+10;  CLRB x_LSB.0;  ADD __PARAM1,__PARAM3;"
    "  ADDB __PARAM2,C;  ADD __PARAM2,__PARAM4;  DJNZ __PARAM5,@$-22;  BANK $00;  MOV x_LSB,__PARAM1;"
    "  MOV x_MSB,__PARAM2";

// Swaps the code of one statement in the generated assembly for other lines and leaves the text
// around it alone. The block is found by the comment that repeats the statement, and its limits
// are the blank lines before and after it. The comment lies within those limits and goes too.
std::string Replaced(const std::string& src, const std::string& statement, const std::string& lines) {
  const std::size_t comment = src.find(";  " + statement + "\n");
  if (comment == std::string::npos) throw BenchError("no code for " + statement);
  // The two characters of the blank line are stepped over, so the text kept in front still ends
  // with it.
  const std::size_t begin = src.rfind("\n\n", comment) + 2;
  // Points at the newlines that close the block, which stay in the text that follows.
  const std::size_t end = src.find("\n\n", comment);
  std::string code;
  std::string rest = lines;
  // Splits the lines at the semicolons. The last piece has none after it, which sets p to npos and
  // ends the loop. Blanks at the start of a piece are kept as the indent of its line.
  for (std::size_t p = 0; p != std::string::npos;) {
    const std::size_t semi = rest.find(';', p);
    code += rest.substr(p, semi == std::string::npos ? std::string::npos : semi - p) + "\n";
    p = semi == std::string::npos ? semi : semi + 1;
  }
  // The kept text begins with a newline of its own, so the one added after the last line is
  // dropped.
  code.pop_back();
  return src.substr(0, begin) + code + src.substr(end);
}

// Each case is checked both ways on the same input: the compiler's code must give the expected
// word, and the replaced lines must not. The second half proves that the input really tells the
// two apart.
TEST(SxLetWord, MendedTemplatesAgainstTheLinesTheyReplace) {
  const Variant* sx28 = &kVariants[0];
  const Variant* sx52 = &kVariants[1];
  // Loads y and zz into the registers that kDivideTable works on. The cases below keep pointers
  // into this string, so it must stay unchanged while they are in use.
  const std::string divide = std::string("  MOV __PARAM1,y_LSB;  MOV __PARAM2,y_MSB;  MOV __PARAM3,zz_LSB;"
                                         "  MOV __PARAM4,zz_MSB;") + kDivideTable;
  // The inputs are picked to hit the difference. For y = 212 in "x = y + 300", the low byte
  // becomes 0 with a carry, W is loaded with 2, but the zero flag from the low byte still stands.
  // SZ then skips the addition to x_MSB, and x ends as 0 where 512 is expected.
  const std::vector<MendCase> cases = {
      {sx28, "x = y + 300", {.y = 212}, 512,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  ADD x_LSB,#300 & 255;  MOV W,#300 >> 8;  SNC;"
       "  MOV W,#(300 >> 8)+1;  SZ;  ADD x_MSB,W"},
      {sx28, "x = y - 65535", {.y = 5}, 6,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  SUB x_LSB,#65535 & 255;  MOV W,#65535 >> 8;  SC;  SUB x_MSB,W"},
      {sx28, "x = y + flag", {.y = 5, .flag = false}, 5,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  ADDB x_LSB,flag;  ADDB x_MSB,Z"},
      {sx28, "x = y & flag", {.y = 2, .flag = true}, 0,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  CLR x_LSB;  ADDB x_LSB,flag;  CLR x_MSB"},
      {sx28, "x = y << x", {.y = 1, .x = 3}, 8,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  MOV __PARAM1,x_LSB;  JZ @$+9;  CLC;  RL x_LSB;  RL x_MSB;"
       "  DJNZ __PARAM1,@$-3"},
      {sx28, "x = y MIN x", {.y = 5, .x = 9}, 9,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  CJA x_MSB,x_MSB,@$+19;  CJNE x_MSB,x_MSB,@$+10;"
       "  CJAE x_LSB,x_LSB,@$+9;  MOV x_LSB,x_LSB;  MOV x_MSB,x_MSB"},
      {sx52, "x = y */ arr(i)", {.y = 300, .b = 200}, 234,
       "  MOV __PARAM1,y_LSB;  MOV __PARAM2,y_MSB;  CLR __PARAM4;  CLR __PARAM3;  MOV x_MSB,#128;  CLR x_LSB;"
       "  RR __PARAM2;  RR __PARAM1;  JNC @$+14;  MOV W,#arr;  ADD W,i;  MOV FSR,W;  ADD __PARAM3,IND;"
       "  MOV FSR,#$10;  ADDB __PARAM4,C;  CLC;  RR __PARAM4;  RR __PARAM3;  RR x_MSB;  RR x_LSB;  JNC @$-20;"
       "  MOV x_LSB,x_MSB;  MOV x_MSB,__PARAM3"},
      {sx52, "x = y * arr(i)", {.y = 300, .b = 200}, 60000,
       "  MOV __PARAM1,y_LSB;  MOV __PARAM2,y_MSB;  CLR __PARAM4;  CLR __PARAM3;  MOV x_MSB,#128;  CLR x_LSB;"
       "  RR __PARAM2;  RR __PARAM1;  JNC @$+10;  MOV W,#arr;  ADD W,i;  MOV FSR,W;  ADD __PARAM3,IND;"
       "  ADDB __PARAM4,C;  CLC;  MOV FSR,#$10;  RR __PARAM4;  RR __PARAM3;  RR x_MSB;  RR x_LSB;  JNC @$-20"},
      {sx28, "x = y // zz", {.y = 784, .zz = 511}, 273, divide.c_str()},
      {sx28, "x = y // zz", {.y = 40000, .zz = 511}, 142, divide.c_str()},
      {sx28, "x = y // zz", {.y = 0x1234, .zz = 0}, 0x1234, divide.c_str()},
      {sx28, "x = ABS y", {.y = 0xFF00}, 256,
       "  MOV W,y_LSB;  SNB y_MSB.7;  MOV W,--y_LSB;  SNB y_MSB.7;  NOT W;  MOV x_LSB,W;  MOV W,y_MSB;"
       "  SNB y_MSB.7;  NOT W;  MOV x_MSB,W"},
      {sx28, "x = SGN x", {.x = 5}, 1,
       "  CLR x_LSB;  CLR x_MSB;  SUBB x_LSB,x_MSB.7;  SUBB x_MSB,x_MSB.7;  MOV W,x_LSB;  OR W,x_MSB;  SZ;"
       "  SETB x_LSB.0"},
      {sx28, "x = x + K", {.x = 5}, 1005, "  ADD x_LSB,#K;  CLR W;  SNC;  MOV W,#1;  ADD x_MSB,W"},
      {sx28, "x = y + W", {.y = 1000, .b = 5}, 1005,
       "  MOV x_LSB,y_LSB;  MOV x_MSB,y_MSB;  ADD x_LSB,W;  CLR W;  SNC;  MOV W,#1;  ADD x_MSB,W"},
  };
  for (const MendCase& c : cases) {
    SCOPED_TRACE(c.chip->name + ": " + c.statement);
    // Serves twice: it runs the compiler's own code, and its assembly source is the text the
    // former lines are put into.
    Bench bench = Build(*c.chip, std::string("  ") + c.statement + "\n");
    EXPECT_EQ(RunX(bench, c.in), c.expect);
    // The former lines: a wrong value, a fault (a jump into an instruction, no end) or no
    // assembly at all.
    bool wrong = false;
    try {
      // The altered text is assembly already, so it is assembled directly and not compiled from
      // BASIC again.
      Bench former = Bench::from_source(Replaced(bench.source(), c.statement, c.replaced));
      const int got = RunX(former, c.in);
      // Any value other than the expected one will do. What the former lines give exactly is not
      // pinned down.
      wrong = got != c.expect;
    } catch (const BenchError&) {
      // A BenchError from assembling or running counts as a wrong result. Any other exception
      // leaves the block and fails the test.
      wrong = true;
    }
    EXPECT_TRUE(wrong) << "the former lines give the sound value too";
  }
}

}  // namespace
}  // namespace sxbench
