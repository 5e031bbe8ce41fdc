// VAR: every form, its definition lines, the RAM it takes, the symbols it makes and its errors.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "program/var.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using testing::WriteFile;
using Lines = std::vector<std::string>;

// The two body values differ only in the flag that reaches OpenBody: true for kBody, false for
// kBodyWithoutStack. With kGlobal no body is opened at all, so the same VAR line then yields EQU
// definitions in global RAM instead of offsets from __STACK.
enum Place { kGlobal, kBody, kBodyWithoutStack };

// One declaration after some set-up lines: the lines it writes and the errors it reports.
struct VarCase {
  // Handed to the rig when it is built. The chip decides where plain variables start, so the same
  // "x VAR BYTE" is expected at $0D on the SX28, $0C on the SX18 and $0F on the SX52.
  const char* device;
  // These run in the same rig, and the RAM they take shifts the addresses expected afterwards: one
  // BYTE on the SX28 moves the next variable from $0D to $0E. Their own results are not compared,
  // so a broken set-up line shows up only through its effect on the line under test.
  std::vector<std::string> before;
  const char* line;
  Lines src;
  // Compared as a whole vector, so the number of reports and their order count: a case that
  // expects {3} fails if error 3 is reported twice.
  std::vector<int> errors;
  // Independent of the errors. A duplicate "X VAR BYTE" reports error 2 and still counts as
  // handled, while "b VAR BIT @ 5 . 8" reports error 18 and does not.
  bool handled;
  // Kept last and given a default, so that cases at global level can leave it out of their braces.
  int body = kGlobal;
};

// GoogleTest finds this overload through the namespace of VarCase and uses it when it describes a
// parameter. A failing case then shows its VAR line instead of a dump of the struct's bytes.
void PrintTo(const VarCase& c, std::ostream* os) { *os << c.line; }

class VarForm : public ::testing::TestWithParam<VarCase> {};

// Each case gets a fresh rig, so no RAM, symbol or open body carries over from one case to the
// next. Only the result of the last line is checked, against the expected text, errors and handled
// flag. The text is compared to the last space, which is why the column widths in the tables
// matter.
TEST_P(VarForm, WritesItsDefinitionLines) {
  const VarCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  // The body has to be open before the set-up lines run, because those lines must declare locals
  // too. The cases that expect error 33 for "@ lb" depend on lb being a stack variable and not a
  // global one.
  if (c.body != kGlobal) d.OpenBody(c.body == kBody);
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(r.taken, c.handled);
}

// Several addresses here are worked out by hand. A negative place wraps to 16 bits, so -5 becomes
// $FFFB. Bit 12 of a word at $0D is bit 4 of the next byte, $0E.4, since 12 = 8 + 4. With 15 bytes
// at $30 to $3E, a SPAN pair starts at $3F and its high half is ($3F + 0 + 1) | $10 = $50. An
// alias keeps the name it was given, as in "buf+3", and is not resolved to a number. A refused
// duplicate still moves on to the next address, $0E after $0D.
INSTANTIATE_TEST_SUITE_P(
    Globals, VarForm,
    ::testing::Values(
        VarCase{"DEVICE SX28", {}, "x VAR BYTE", {"x                EQU  $0D"}, {}, true},
        VarCase{"DEVICE SX18", {}, "x var byte", {"x                EQU  $0C"}, {}, true},
        VarCase{"DEVICE SX52", {}, "x VAR BYTE", {"x                EQU  $0F"}, {}, true},
        // Words after BYTE that form no other shape are ignored.
        VarCase{"DEVICE SX28", {}, "x VAR BYTE junk", {"x                EQU  $0D"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE"}, "wd VAR WORD",
                {"wd               EQU  $0E", "wd_LSB           EQU  wd", "wd_MSB           EQU  wd+1"}, {}, true},
        VarCase{"DEVICE SX28", {}, "b VAR BIT", {"b                EQU  $0D.0"}, {}, true},
        // A duplicate plain declaration is refused but its line is still written.
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "X VAR BYTE", {"X                EQU  $0E"}, {2}, true},
        VarCase{"DEVICE SX28", {"wd VAR WORD"}, "wd VAR WORD",
                {"wd               EQU  $0F", "wd_LSB           EQU  wd", "wd_MSB           EQU  wd+1"}, {2}, true},
        VarCase{"DEVICE SX28", {"b VAR BIT"}, "b VAR BIT", {"b                EQU  $0D.1"}, {2}, true},
        // Placed at an address or on another variable.
        VarCase{"DEVICE SX28", {}, "p VAR BYTE @ $20", {"p                EQU  $20"}, {}, true},
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "p VAR BYTE @ x", {"p                EQU  x"}, {}, true},
        VarCase{"DEVICE SX28", {"n CON -5"}, "p VAR BYTE @ n", {"p                EQU  $FFFB"}, {}, true},
        // A constant written with "-" counts negated.
        VarCase{"DEVICE SX28", {}, "p VAR BYTE @ -5", {"p                EQU  $FFFB"}, {}, true},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD @ -2",
                {"wd               EQU $FFFE", "wd_LSB           EQU  wd", "wd_MSB           EQU  wd+1"}, {}, true},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ -1 . 2", {"f                EQU  $FFFF.2"}, {}, true},
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "x VAR BYTE @ $20", {"x                EQU  $20"}, {2}, true},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD @ $10",
                {"wd               EQU $10", "wd_LSB           EQU  wd", "wd_MSB           EQU  wd+1"}, {}, true},
        VarCase{"DEVICE SX28", {"v VAR WORD"}, "wd VAR WORD @ v",
                {"wd               EQU  v", "wd_LSB           EQU  wd", "wd_MSB           EQU  wd+1"}, {}, true},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ $10 . 3", {"f                EQU  $10.3"}, {}, true},
        VarCase{"DEVICE SX28", {"port CON 6"}, "f VAR BIT @ port . 7", {"f                EQU  $06.7"}, {}, true},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ RB.3", {"f                EQU  $06.3"}, {}, true},
        VarCase{"DEVICE SX28", {"wd VAR WORD"}, "f VAR BIT @ wd.12", {"f                EQU  $0E.4"}, {}, true},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(4)"}, "f VAR BIT @ buf(2).5", {"f                EQU  $32.5"}, {}, true},
        // Arrays: the default allocator, two-byte arrays with their halves.
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(4)", {"a                EQU  $30"}, {}, true},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE (2)",
                {"a                EQU  $30", "a_LSB            EQU  $30", "a_MSB            EQU  $31"}, {}, true},
        VarCase{"DEVICE SX28", {"f VAR BYTE(15)"}, "a VAR BYTE(2) SPAN",
                {"a                EQU  $3F", "a_LSB            EQU  $3F",
                 "a_MSB            EQU  ($3F+(1 & $F0) + 1) | $10"},
                {}, true},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(2) @ $3F",
                {"a                EQU  $3F", "a_LSB            EQU  $3F",
                 "a_MSB            EQU  ($3F+(1 & $F0) + 1) | $10"},
                {}, true},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(2) @ $3E",
                {"a                EQU  $3E", "a_LSB            EQU  $3E", "a_MSB            EQU  $3F"}, {}, true},
        // On the big chips every bank is a whole run, so the pair simply goes on at $40.
        VarCase{"DEVICE SX52", {}, "a VAR BYTE(2) @ $3F",
                {"a                EQU  $3F", "a_LSB            EQU  $3F", "a_MSB            EQU  $40"}, {}, true},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(3) @ $50", {"a                EQU  $50"}, {}, true},
        // Another name for a symbol.
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "y VAR x", {"y                EQU  x"}, {}, true},
        VarCase{"DEVICE SX28", {"wd VAR WORD"}, "v VAR wd",
                {"v                EQU  wd", "v_LSB            EQU  wd_LSB", "v_MSB            EQU  wd_MSB"}, {}, true},
        VarCase{"DEVICE SX28", {}, "led VAR RB.3", {"led              EQU  RB.3"}, {}, true},
        VarCase{"DEVICE SX28", {"b VAR BIT"}, "c2 VAR b", {"c2               EQU  b"}, {}, true},
        VarCase{"DEVICE SX28", {}, "dir VAR TRIS_B", {"dir              EQU  TRIS_B"}, {}, true},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)"}, "b2 VAR buf", {"b2               EQU  buf"}, {}, true},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)"}, "b3 VAR buf(3)", {"b3               EQU  buf+3"}, {}, true},
        VarCase{"DEVICE SX28", {"pair VAR BYTE(2)"}, "p2 VAR pair",
                {"p2               EQU  pair", "p2_LSB           EQU  $30", "p2_MSB           EQU  $31"}, {}, true},
        VarCase{"DEVICE SX28", {"pair VAR BYTE(2)"}, "p2 VAR pair SPAN",
                {"p2               EQU  pair", "p2_LSB           EQU  $30",
                 "p2_MSB           EQU  ($30+(1 & $F0) + 1) | $10"},
                {}, true},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)"}, "fb VAR buf(3).2", {"fb               EQU  buf+3.2"}, {}, true},
        VarCase{"DEVICE SX28", {}, "pull VAR PLP_B", {"pull             EQU  'PLP_B'"}, {}, true}));

// Most of these write nothing and are not handled, but the exceptions matter. BANK together with
// SPAN reports error 8 and still places the array at $30. When RAM is lacking, BYTE, WORD and BIT
// count as handled and an array does not. Bit numbers must lie in 0 to 7, whether the bad one is a
// literal 8, a literal -1 or a constant holding -1. The array size 2147483647 is the largest
// 32-bit signed value, so adding to it in an int would overflow; it must end in error 3 just as
// 300 does.
INSTANTIATE_TEST_SUITE_P(
    Errors, VarForm,
    ::testing::Values(
        VarCase{"DEVICE SX28", {}, "b VAR BIT junk", {}, {9}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5 6 7", {}, {9}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ q . 1", {}, {4}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 256 . 1", {}, {8}, false},
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "b VAR BIT @ 5 . x", {}, {4}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5 . 8", {}, {18}, false},
        VarCase{"DEVICE SX28", {"m1 CON -1"}, "b VAR BIT @ 5 . m1", {}, {18}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5 . -1", {}, {18}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(-3)", {}, {16}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5 . 1 2", {}, {10}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5 1", {}, {10}, false},
        VarCase{"DEVICE SX28", {"b VAR BIT @ 5 . 1"}, "b VAR BIT @ 5 . 2", {}, {2}, false},
        // BIT @ of a word that is no bit is left to the dispatcher.
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "b VAR BIT @ x", {}, {16}, false},
        VarCase{"DEVICE SX28", {}, "b VAR BIT @ 5", {}, {16}, false},
        VarCase{"DEVICE SX28", {}, "p VAR BYTE @ q", {}, {8}, false},
        VarCase{"DEVICE SX28", {}, "p VAR BYTE @ PLP_A", {}, {8}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(0)", {}, {16}, false},
        VarCase{"DEVICE SX28", {"n VAR BYTE"}, "a VAR BYTE(n)", {}, {16}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(4) 5", {}, {9}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(4) @", {}, {9}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(300)", {}, {3}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(2147483647) ALIGN", {}, {3}, false},
        VarCase{"DEVICE SX28", {"a VAR BYTE"}, "a VAR BYTE(4)", {}, {2}, false},
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(4) BANK SPAN", {"a                EQU  $30"}, {8}, true},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD 5", {}, {10}, false},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD x y", {}, {9}, false},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD @ q", {}, {8}, false},
        VarCase{"DEVICE SX28", {"x VAR BYTE"}, "y VAR x z", {}, {8}, false},
        VarCase{"DEVICE SX28", {}, "y VAR", {}, {8}, false},
        VarCase{"DEVICE SX28", {"k CON 5"}, "y VAR k", {}, {24}, false},
        VarCase{"DEVICE SX28", {}, "y VAR nothing", {}, {24}, false},
        VarCase{"DEVICE SX28", {"x VAR BYTE", "y VAR BYTE"}, "y VAR x", {}, {2}, false},
        // Without a DEVICE line there is no RAM at all.
        VarCase{"", {}, "x VAR BYTE", {}, {3}, true},
        VarCase{"", {}, "wd VAR WORD", {}, {3}, true},
        VarCase{"", {}, "b VAR BIT", {}, {3}, true},
        VarCase{"", {}, "a VAR BYTE(4)", {}, {3}, false}),
    [](const ::testing::TestParamInfo<VarCase>& info) { return "Case" + std::to_string(info.index); });

// A name that stands for a fixed register cannot be given to something whose place is known
// only at run time.
INSTANTIATE_TEST_SUITE_P(
    MovingTargets, VarForm,
    ::testing::Values(
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)", "i VAR BYTE"}, "p VAR BYTE @ buf(i)", {}, {4}, false},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)", "i VAR BYTE"}, "wd VAR WORD @ buf(i)", {}, {4}, false},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)", "i VAR BYTE"}, "f VAR BIT @ buf(i).1", {}, {4}, false},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)", "i VAR BYTE"}, "a VAR buf(i)", {}, {4}, false},
        VarCase{"DEVICE SX28", {"buf VAR BYTE(8)", "i VAR BYTE"}, "a VAR buf(i).3", {}, {4}, false},
        VarCase{"DEVICE SX28", {"lb VAR BYTE"}, "p VAR BYTE @ lb", {}, {33}, false, kBody},
        VarCase{"DEVICE SX28", {"lb VAR BYTE"}, "wd VAR WORD @ lb", {}, {33}, false, kBody},
        VarCase{"DEVICE SX28", {"lb VAR BYTE"}, "f VAR BIT @ lb.3", {}, {33}, false, kBody},
        // A local constant or bit alias has a fixed place: it may be used.
        VarCase{"DEVICE SX28", {"k CON $20"}, "p VAR BYTE @ k", {"p             =  $20"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"cy VAR C"}, "p VAR BYTE @ cy", {"p             =  cy"}, {}, true, kBody}));

// A stack variable lies at __STACK minus the bytes in use after it was added: a BYTE gets $01, a
// WORD after it gets $03, and the word's high half is one address up at $02. One byte raises
// __STACKPTR with INC, more with ADD. Indexing a local array lowers the offset, so la(1) of four
// bytes is 4 - 1 = $03. Variables placed with @ and aliases write no __STACKPTR line, because they
// take no new stack. Without STACK a BIT is the only one of the four forms that still counts as
// handled.
INSTANTIATE_TEST_SUITE_P(
    Bodies, VarForm,
    ::testing::Values(
        VarCase{"DEVICE SX28", {}, "lb VAR BYTE", {"lb           = __STACK-$01", "  INC __STACKPTR"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"lb VAR BYTE"}, "lw VAR WORD",
                {"lw           = __STACK-$03", "  ADD __STACKPTR,#2", "lw_LSB       = __STACK-$03",
                 "lw_MSB       = __STACK-$02"},
                {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "la VAR BYTE(5)", {"la           = __STACK-$05", "  ADD __STACKPTR,#5"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "la VAR BYTE(5) ALIGN",
                {"la           = __STACK-$05", "  ADD __STACKPTR,#5"}, {8}, true, kBody},
        VarCase{"DEVICE SX28", {}, "la VAR BYTE(300)", {}, {3}, false, kBody},
        VarCase{"DEVICE SX28", {}, "fb VAR BIT",
                {"__LocalBits1 = __STACK-$01", "  INC __STACKPTR", "fb           = __LocalBits1.0"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"lb VAR BYTE"}, "fb VAR BIT",
                {"__LocalBits2 = __STACK-$02", "  INC __STACKPTR", "fb           = __LocalBits2.0"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "pa VAR BYTE(2) @ $40", {"pa               =  $40", "pa_LSB           EQU  $40",
                                                           "pa_MSB           EQU  $41"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "p VAR BYTE @ $20", {"p             =  $20"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "wd VAR WORD @ $20",
                {"wd            =  $20", "wd_LSB        =  wd", "wd_MSB        =  wd+1"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ $10 . 2", {"f             =  $10.2"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ RA.1", {"f             =  $05.1"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "f VAR BIT @ __RAM(19).1", {"f                =  $13.1"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "y VAR RB", {"y             =  RB"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "y VAR __WPARAM12",
                {"y             =  __WPARAM12", "y_LSB         =  __WPARAM12_LSB", "y_MSB         =  __WPARAM12_MSB"},
                {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "y VAR TRIS_A", {"y                EQU  TRIS_A"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"la VAR BYTE(4)"}, "y VAR la", {"y            = __STACK-$04"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"la VAR BYTE(4)"}, "y VAR la(1)", {"y            = __STACK-$03"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {"la VAR BYTE(4)"}, "y VAR la(1).6", {"y                EQU  la+1.6"}, {}, true, kBody},
        VarCase{"DEVICE SX28", {}, "y VAR PLP_A", {}, {33}, false, kBody},
        // Without STACK no stack variable can be made.
        VarCase{"DEVICE SX28", {}, "lb VAR BYTE", {}, {39}, false, kBodyWithoutStack},
        VarCase{"DEVICE SX28", {}, "lw VAR WORD", {}, {39}, false, kBodyWithoutStack},
        VarCase{"DEVICE SX28", {}, "la VAR BYTE(3)", {}, {39}, false, kBodyWithoutStack},
        VarCase{"DEVICE SX28", {}, "fb VAR BIT", {}, {39}, true, kBodyWithoutStack}),
    [](const ::testing::TestParamInfo<VarCase>& info) { return "Case" + std::to_string(info.index); });

// Each option reaches its own allocator.
INSTANTIATE_TEST_SUITE_P(
    ArrayOptions, VarForm,
    ::testing::Values(
        VarCase{"DEVICE SX28", {}, "a VAR BYTE(20)", {"a                EQU  $30"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE(20)"}, "b VAR BYTE(12)", {"b                EQU  $54"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE(3)"}, "b VAR BYTE(4) ALIGN", {"b                EQU  $50"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE(3)"}, "b VAR BYTE(14) SPAN", {"b                EQU  $33"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE(3)"}, "b VAR BYTE(14) span align", {"b                EQU  $50"}, {}, true},
        VarCase{"DEVICE SX28", {"a VAR BYTE(3)"}, "b VAR BYTE(14) BANK", {"b                EQU  $50"}, {}, true},
        VarCase{"DEVICE SX28", {}, "b VAR BYTE(17) BANK", {}, {3}, false},
        VarCase{"DEVICE SX52", {"a VAR BYTE(7)"}, "b VAR BYTE(10) BANK", {"b                EQU  $30"}, {}, true},
        VarCase{"DEVICE SX52", {"a VAR BYTE(7)", "b VAR BYTE(10) BANK"}, "cc VAR BYTE(9)", {"cc               EQU  $27"}, {}, true},
        VarCase{"DEVICE SX52", {"a VAR BYTE(7)"}, "b VAR BYTE(8) ALIGN", {"b                EQU  $30"}, {}, true},
        // SPAN means nothing on the big chips: the default allocator places the array.
        VarCase{"DEVICE SX48", {}, "b VAR BYTE(4) SPAN", {"b                EQU  $20"}, {}, true},
        VarCase{"DEVICE SX48", {}, "b VAR BYTE(2) SPAN",
                {"b                EQU  $20", "b_LSB            EQU  $20", "b_MSB            EQU  $21"}, {}, true}),
    [](const ::testing::TestParamInfo<VarCase>& info) { return "Case" + std::to_string(info.index); });

// Global bits are packed from bit 0 upwards into a shared byte, and a new byte is taken only when
// the current one is full. The closing BYTE declaration shows how much RAM that used: the bits
// hold $0D and $0E, so x must land on $0F.
TEST(VarBits, NineGlobalBitsFillOneByteAndStartASecond) {
  StatementRig d{Listing::kCodeOnly};
  for (int i = 0; i < 9; ++i) {
    std::string name = "b" + std::to_string(i);
    // The ninth bit, i = 8, does not become $0D.8; it starts again at bit 0 of the next byte.
    std::string value = i < 8 ? "$0D." + std::to_string(i) : "$0E.0";
    // Pads the name to 15 columns to match the layout of the written line. The subtraction is
    // unsigned, so this works only for names of at most 15 characters; the names here have two.
    EXPECT_EQ(d.Line(name + " VAR BIT").code, Lines{name + std::string(15 - name.size(), ' ') + "  EQU  " + value});
  }
  // Only the first and the ninth bit took a byte.
  EXPECT_EQ(d.Line("x VAR BYTE").code, Lines{"x                EQU  $0F"});
  Operand* b3 = d.Find("b3");
  // ASSERT leaves the test at once when the symbol is not found, which keeps the lines below from
  // reading through a null pointer. EXPECT would carry on.
  ASSERT_NE(b3, nullptr);
  EXPECT_EQ(b3->kind, kBitVar);
  // The symbol holds the address of the shared byte and keeps the bit number apart from it, so b0
  // to b7 all have the value 0x0D and differ in BitNumber().
  EXPECT_EQ(b3->value, 0x0D);
  EXPECT_EQ(b3->BitNumber(), 3);
  EXPECT_EQ(b3->PartText1(), "$0D");
}

// The holder byte is named after its stack offset. Here lb takes offset 1, so the first holder is
// __LocalBits2 and the ninth bit opens __LocalBits3.
TEST(VarBits, LocalBitsShareAStackByteUntilItIsFull) {
  StatementRig d{Listing::kCodeOnly};
  d.OpenBody();
  d.Line("lb VAR BYTE");
  for (int i = 0; i < 8; ++i) {
    LineResult r = d.Line("f" + std::to_string(i) + " VAR BIT");
    Lines expected;
    // Only the bit that opens a holder byte writes its definition and the stack raise. The next
    // seven write one line each; a second INC would move __STACKPTR past bytes that nothing uses.
    if (i == 0) expected = {"__LocalBits2 = __STACK-$02", "  INC __STACKPTR"};
    expected.push_back("f" + std::to_string(i) + "           = __LocalBits2." + std::to_string(i));
    EXPECT_EQ(r.code, expected);
  }
  EXPECT_EQ(d.Line("f8 VAR BIT").code,
            (Lines{"__LocalBits3 = __STACK-$03", "  INC __STACKPTR", "f8           = __LocalBits3.0"}));
  // One byte for lb and two holders for nine bits make 3.
  EXPECT_EQ(d.st.Body.LocalBytes, 3);
  Operand* f5 = d.Find("f5");
  ASSERT_NE(f5, nullptr);
  EXPECT_EQ(f5->kind, kArrayBit);
  EXPECT_EQ(f5->local, 1);
  // A local bit carries the stack offset of its holder, 2 for all of f0 to f7, and not a register
  // address. The local flag is what tells the two meanings of value apart.
  EXPECT_EQ(f5->value, 2);
  EXPECT_EQ(f5->BitNumber(), 5);
  Operand* bits = d.Find("__LocalBits2");
  ASSERT_NE(bits, nullptr);
  // The holder is entered as an ordinary local array of one element, the same shape a local BYTE
  // gets.
  EXPECT_EQ(bits->kind, kArray);
  EXPECT_EQ(bits->local, 1);
  EXPECT_EQ(bits->elementCount, 1);
}

TEST(VarStack, StackVariablesTakeTheirOffsetsAfterRaisingLocalBytes) {
  StatementRig d{Listing::kCodeOnly};
  d.OpenBody();
  d.Lines({"lb VAR BYTE", "lw VAR WORD", "la VAR BYTE(4)"});
  EXPECT_EQ(d.st.Body.LocalBytes, 7);
  struct Expect {
    const char* name;
    int offset;
    int size;
  };
  // LocalBytes grows first and the new total becomes the offset: lb 0 + 1 = 1, lw 1 + 2 = 3, la 3
  // + 4 = 7. The low half of lw shares its offset 3. The high half has offset 2, because a smaller
  // offset means a higher address.
  for (const Expect& e : {Expect{"lb", 1, 1}, Expect{"lw", 3, 2}, Expect{"lw_LSB", 3, 1}, Expect{"lw_MSB", 2, 1},
                          Expect{"la", 7, 4}}) {
    Operand* op = d.Find(e.name);
    ASSERT_NE(op, nullptr) << e.name;
    EXPECT_EQ(op->kind, kArray) << e.name;
    EXPECT_EQ(op->local, 1) << e.name;
    EXPECT_EQ(op->value, e.offset) << e.name;
    EXPECT_EQ(op->elementCount, e.size) << e.name;
  }
}

// The limit is 256 local bytes in one body: 255 + 1 still fits, and anything after that gives
// error 3, even a BIT, since it needs a new holder byte.
TEST(VarStack, TheStackInRamNeverGrowsBeyondTheRegisterFile) {
  StatementRig d{Listing::kCodeOnly};
  d.OpenBody();
  EXPECT_TRUE(d.Line("a VAR BYTE(255)").taken);
  EXPECT_TRUE(d.Line("b VAR BYTE").taken);
  LineResult r = d.Line("q VAR BYTE");
  EXPECT_EQ(r.errors, std::vector<int>{3});
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.Line("e VAR WORD").errors, std::vector<int>{3});
  EXPECT_EQ(d.Line("f VAR BIT").errors, std::vector<int>{3});
  // The failed BYTE, WORD and BIT must leave the count alone. If it rose before the limit was
  // checked and stayed there, later offsets would be wrong.
  EXPECT_EQ(d.st.Body.LocalBytes, 256);
  EXPECT_EQ(d.Find("q"), nullptr);
}

// The plain variables run from $0D to $1F, which is 19 bytes. BYTE, WORD and BIT draw on this same
// area, so once it is used up all three must fail.
TEST(VarRam, TheNineteenLowBytesOfTheSX28RunOut) {
  StatementRig d{Listing::kCodeOnly};
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(d.Line("v" + std::to_string(i) + " VAR BYTE").errors.empty());
  for (const char* line : {"x VAR BYTE", "y VAR WORD", "z VAR BIT"}) {
    LineResult r = d.Line(line);
    EXPECT_EQ(r.errors, std::vector<int>{3}) << line;
    // Running out of RAM still counts as a handled declaration: the form was recognised, and only
    // the space was missing.
    EXPECT_TRUE(r.taken) << line;
    EXPECT_TRUE(r.code.empty()) << line;
  }
  EXPECT_EQ(d.Find("x"), nullptr);
  // Arrays live in the banked chunks and are still there.
  EXPECT_EQ(d.Line("a VAR BYTE(8)").code, Lines{"a                EQU  $30"});
}

TEST(VarSymbols, AliasesKeepTheKindAddressAndTextsOfWhatTheyName) {
  StatementRig d{Listing::kCodeOnly};
  // The order matters: pair must exist before sp can name it, and wd before wa.
  d.Lines({"pair VAR BYTE(2)", "led VAR RB.3", "f VAR BIT @ RB.5", "sh VAR TRIS_B", "pl VAR PLP_C",
           "sp VAR pair SPAN", "wd VAR WORD", "wa VAR wd"});
  Operand* led = d.Find("led");
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(led->kind, kBitVar);
  // RB is register 6, so the alias of RB.3 stores the number 6 for the address but keeps "RB" as
  // its text.
  EXPECT_EQ(led->value, 6);
  EXPECT_EQ(led->BitNumber(), 3);
  EXPECT_EQ(led->PartText1(), "RB");
  // The bit placed on a pin keeps the text of the byte that holds it, as the alias does.
  Operand* f = d.Find("f");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->PartText1(), "RB");
  EXPECT_EQ(f->BitNumber(), 5);
  Operand* sh = d.Find("sh");
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->kind, kArray);
  EXPECT_EQ(sh->value, 0xFE);
  EXPECT_EQ(sh->PartText1(), "!RB");
  EXPECT_EQ(sh->PartText3(), "$0F");
  Operand* pl = d.Find("pl");
  ASSERT_NE(pl, nullptr);
  EXPECT_EQ(pl->kind, kModeRegister);
  EXPECT_EQ(pl->PartText1(), "!RC");
  EXPECT_EQ(pl->PartText3(), "$0E");
  Operand* sp = d.Find("sp");
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->bankSpread, 1);
  // The spread formula applies to every SPAN alias, even where no window is crossed: for a pair at
  // $30 it gives ($30 + 0 + 1) | $10 = $31, the same as a plain pair.
  EXPECT_EQ(d.Find("sp_MSB")->value, 0x31);
  EXPECT_EQ(d.Find("wa")->kind, kWordVar);
  // The halves of a word alias have to follow the aliased word, so wa_MSB lies one byte above wd.
  EXPECT_EQ(d.Find("wa_MSB")->value, d.Find("wd")->value + 1);
}

// Fifteen bytes fill $30 to $3E and leave only $3F in the first window. The pair's low half goes
// there and its high half goes to $50, because $40 | $10 = $50. The symbol's value must agree with
// that expression in the written line.
TEST(VarSymbols, ASpreadPairEndsInTheNextBankWindow) {
  StatementRig d{Listing::kCodeOnly};
  d.Lines({"f VAR BYTE(15)", "a VAR BYTE(2) SPAN"});
  EXPECT_EQ(d.Find("a")->value, 0x3F);
  EXPECT_EQ(d.Find("a")->bankSpread, 1);
  EXPECT_EQ(d.Find("a_MSB")->value, 0x50);
  // The rest of the second window is still free.
  EXPECT_EQ(d.Line("b VAR BYTE(15)").code, Lines{"b                EQU  $51"});
}

TEST(VarSymbols, ABitAliasInABodyIsLocalAndASystemBitStaysGlobal) {
  StatementRig d{Listing::kCodeOnly};
  d.OpenBody();
  d.Line("carry VAR C");
  Operand* carry = d.Find("carry");
  ASSERT_NE(carry, nullptr);
  EXPECT_EQ(carry->local, 1);
  EXPECT_EQ(carry->PartText1(), "STATUS");
  // The alias must be a new symbol. Marking the system bit itself as local would change C for
  // every other user of the name.
  EXPECT_EQ(d.Find("C")->local, 0);
}

class VarReserved : public ::testing::Test {
 protected:
  // Runs after d is built, because the file goes into the rig's own folder. The names are
  // therefore read later than the rig's construction, when a declaration is checked.
  void SetUp() override {
    // The entries mix LF, CRLF and a lone CR at the end. FOO and foo are the same name in
    // different case, and FOOD begins with FOO, which tests that whole lines are compared.
    WriteFile(d.folder.path() / "INVALID.TXT", "FOO\nfoo\r\nBar\nFOOD\nBAZ\r");
  }
  StatementRig d{Listing::kCodeOnly};
};

TEST_F(VarReserved, EachMatchingLineReportsOnceAndNothingIsDeclared) {
  LineResult r = d.Line("Foo VAR BYTE");
  // "Foo" matches the lines FOO and foo regardless of case, so error 1 comes twice. FOOD does not
  // match.
  EXPECT_EQ(r.errors, (std::vector<int>{1, 1}));
  EXPECT_FALSE(r.taken);
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(d.Find("Foo"), nullptr);
  EXPECT_EQ(d.Line("bar VAR WORD").errors, std::vector<int>{1});
  // A CR that ends the last line is no part of the name.
  EXPECT_EQ(d.Line("baz VAR BIT").errors, std::vector<int>{1});
  // Neither a shorter name nor a longer one counts: "fo" is only the start of FOO, and "food2"
  // goes on after FOOD.
  EXPECT_TRUE(d.Line("fo VAR BYTE").errors.empty());
  EXPECT_TRUE(d.Line("food2 VAR BYTE").errors.empty());
}

// Calls the counting function directly, without a VAR line. Its result for "foo" is 2, the same as
// the number of errors that a declaration of Foo reports.
TEST_F(VarReserved, TheCountIsSharedWithOtherDeclarations) {
  EXPECT_EQ(CountReservedNameLines((d.folder.path() / "INVALID.TXT").string(), "foo"), 2);
  EXPECT_EQ(CountReservedNameLines((d.folder.path() / "INVALID.TXT").string(), "FOOD"), 1);
  // A missing list counts as no reserved names and is not an error, so a project without the file
  // can declare freely.
  EXPECT_EQ(CountReservedNameLines((d.folder.path() / "missing.txt").string(), "foo"), 0);
}

}  // namespace
}  // namespace vortel
