// The lines the operand loaders emit and the words they report. What the code computes is proved
// on the bench (tests/sim/loaders_exec_test.cpp); here the texts, the counts of the size twins
// and the errors.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "core/loaders.hpp"

namespace vortel::testing {
namespace {

using Lines = std::vector<std::string>;

// One loader call in two forms. emit and size must name the same routine with the same arguments,
// otherwise the comparison of their results proves nothing.
struct TextCase {
  std::string what;
  std::function<void(StatementRig&)> setup;   // the words of the line
  std::function<int(StatementRig&)> emit;     // the writing form
  std::function<int(StatementRig&)> size;     // its size twin
  Lines lines;
  // Instruction words, not lines. A MOV from register or literal to a register goes through W and
  // takes 2, as do ADDB and SUBB; MOV W, INC, CLR and BANK take 1. So "CLR __PARAM1" with "ADDB
  // __PARAM1,f" is two lines and 3 words.
  int words;
};

// The name has to be one that the rig at hand has declared; the operand found belongs to that rig,
// which is why the setups look it up late.
Operand* Sym(StatementRig& rig, const char* name) { return FindSymbol(rig.st, name); }

// Word 2 is `name` with `prefix`.
std::function<void(StatementRig&)> Word2(const char* name, const char* prefix = "") {
  // The closure copies the pointers, not the characters, so name and prefix must outlive it, as
  // string literals do.
  return [=](StatementRig& rig) { rig.SetWord(2, Sym(rig, name), prefix); };
}

// Word 2 is an element of `array` named `text`, indexed by idx when `indexed`.
std::function<void(StatementRig&)> Element2(const char* array, const char* text, bool indexed, const char* prefix = "") {
  return [=](StatementRig& rig) {
    Operand* a = Sym(rig, array);
    // The value handed over is the array's own address even for "arr+3"; the offset shows in the
    // text alone, and that text is what the emitted lines carry.
    rig.SetWord(2, rig.Element(*a, text, a->value, indexed ? Sym(rig, "idx") : nullptr), prefix);
  };
}

// The emitted line repeats the text as spelled, so $0A with value 10 gives "#-$0A", not "#-10".
std::function<void(StatementRig&)> Constant2(const char* text, std::int32_t value, const char* prefix = "") {
  return [=](StatementRig& rig) { rig.SetWord(2, rig.NewConstant(text, value), prefix); };
}

// Sizing runs first and must leave the output empty; the writing form then has to return the same
// count. A size twin that disagreed would give its callers wrong lengths for the code they are
// about to write. The error check at the end covers both runs.
void Check(const TextCase& c, const Chip& chip = kSX28) {
  StatementRig rig(chip);
  SmallChipVariables(rig);
  c.setup(rig);
  SCOPED_TRACE(c.what);
  EXPECT_EQ(c.size(rig), c.words);
  EXPECT_TRUE(rig.Take().code.empty()) << "the size twin wrote lines";
  EXPECT_EQ(c.emit(rig), c.words);
  EXPECT_EQ(rig.Take().code, c.lines);
  EXPECT_EQ(rig.st.ErrorCount, 0) << rig.Err();
}

// Negation is complement plus one: v = 5 gives 250, then 251. For a word the INC of the low byte
// sets Z when it wraps, and ADDB carries that into the high byte: $0100 becomes $FF and $FE, then
// $00 with Z set, then $FF, which is $FF00 or -256. Both bytes must be complemented before the
// INC, or Z would no longer tell of the wrap. W is complemented in place with NOT.
TEST(Loaders, PlainOperands) {
  // Constants are folded by the assembler, so a prefix costs no extra words: 1000 is $03E8, giving
  // 232 and 3, complemented 23 and 252, negated 24 and $FC. A bit is added to or subtracted from a
  // cleared register, so -f yields 0 or $FF. When the bit lies in the destination, W collects the
  // value instead, SNB skips the $FF if the bit is clear, and the register is written last. A
  // source already in place emits nothing.
  const TextCase cases[] = {
      {"byte", Word2("v"), [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 1); }, {"  MOV __PARAM1,v"}, 2},
      {"~byte", Word2("v", "~"), [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 3); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 3); }, {"  MOV W,/v", "  MOV __PARAM3,W"}, 2},
      {"-byte", Word2("v", "-"), [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 1); },
       {"  MOV W,/v", "  MOV __PARAM1,W", "  INC __PARAM1"}, 3},
      {"__PARAM2 into itself", Word2("__PARAM2"), [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 2); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 2); }, {}, 0},
      {"__PARAM2 into 1", Word2("__PARAM2"), [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 1); }, {"  MOV __PARAM1,__PARAM2"}, 2},
      {"~W", [](StatementRig& r) { r.SetWord(2, AddByteVarSymbol(r.st, "W", 0), "~"); },
       [](StatementRig& r) { return Written(r.st, LoadByteVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadByteVarToParam, 2, 1); }, {"  NOT W", "  MOV __PARAM1,W"}, 2},
      {"word", Word2("wv"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 1); },
       {"  MOV __PARAM1,wv_LSB", "  MOV __PARAM2,wv_MSB"}, 4},
      {"~word", Word2("wv", "~"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 3); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 3); },
       {"  MOV W,/wv_LSB", "  MOV __PARAM3,W", "  MOV W,/wv_MSB", "  MOV __PARAM4,W"}, 4},
      {"-word", Word2("wv", "-"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 1); },
       {"  MOV W,/wv_LSB", "  MOV __PARAM1,W", "  MOV W,/wv_MSB", "  MOV __PARAM2,W", "  INC __PARAM1",
        "  ADDB __PARAM2,Z"},
       7},
      {"__WPARAM12 in place", Word2("__WPARAM12"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 1); }, {}, 0},
      // Its high byte is __PARAM2, which the destination's low byte is: it is copied first.
      {"__WPARAM12 one register up", Word2("__WPARAM12"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 2); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 2); },
       {"  MOV __PARAM3,__WPARAM12_MSB", "  MOV __PARAM2,__WPARAM12_LSB"}, 4},
      {"__WPARAM23 one register down", Word2("__WPARAM23"), [](StatementRig& r) { return Written(r.st, LoadWordVarToParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordVarToParams, 2, 1); },
       {"  MOV __PARAM1,__WPARAM23_LSB", "  MOV __PARAM2,__WPARAM23_MSB"}, 4},
      {"bit", Word2("f"), [](StatementRig& r) { return Written(r.st, LoadBitVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadBitVarToParam, 2, 1); }, {"  CLR __PARAM1", "  ADDB __PARAM1,f"}, 3},
      {"~bit", Word2("f", "~"), [](StatementRig& r) { return Written(r.st, LoadBitVarToParam, 2, 2); },
       [](StatementRig& r) { return Counted(r.st, LoadBitVarToParam, 2, 2); }, {"  CLR __PARAM2", "  ADDB __PARAM2,/f"}, 3},
      {"-bit", Word2("f", "-"), [](StatementRig& r) { return Written(r.st, LoadBitVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadBitVarToParam, 2, 1); }, {"  CLR __PARAM1", "  SUBB __PARAM1,f"}, 3},
      // Clearing __PARAM1 first would lose the bit.
      {"-__PARAM1.6 into __PARAM1", [](StatementRig& r) { r.SetWord(2, r.Bit("__PARAM1.6", "__PARAM1", 0x08, 6), "-"); },
       [](StatementRig& r) { return Written(r.st, LoadBitVarToParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadBitVarToParam, 2, 1); },
       {"  MOV W,#0", "  SNB __PARAM1.6", "  MOV W,#$FF", "  MOV __PARAM1,W"}, 4},
      {"constant", Constant2("10", 10), [](StatementRig& r) { return Written(r.st, LoadConstantParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadConstantParam, 2, 1); }, {"  MOV __PARAM1,#10"}, 2},
      {"~constant", Constant2("10", 10, "~"), [](StatementRig& r) { return Written(r.st, LoadConstantParam, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadConstantParam, 2, 1); }, {"  MOV __PARAM1,#10 ^ 255"}, 2},
      {"-constant", Constant2("$0A", 10, "-"), [](StatementRig& r) { return Written(r.st, LoadConstantParam, 2, 5); },
       [](StatementRig& r) { return Counted(r.st, LoadConstantParam, 2, 5); }, {"  MOV __PARAM5,#-$0A"}, 2},
      {"word constant", Constant2("1000", 1000), [](StatementRig& r) { return Written(r.st, LoadWordConstantParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordConstantParams, 2, 1); },
       {"  MOV __PARAM1,#1000 & 255", "  MOV __PARAM2,#1000 >> 8"}, 4},
      {"~word constant", Constant2("1000", 1000, "~"), [](StatementRig& r) { return Written(r.st, LoadWordConstantParams, 2, 1); },
       [](StatementRig& r) { return Counted(r.st, LoadWordConstantParams, 2, 1); },
       {"  MOV __PARAM1,#(1000 & 255) ^ 255", "  MOV __PARAM2,#(1000 >> 8) ^ 255"}, 4},
      {"-word constant", Constant2("1000", 1000, "-"), [](StatementRig& r) { return Written(r.st, LoadWordConstantParams, 2, 3); },
       [](StatementRig& r) { return Counted(r.st, LoadWordConstantParams, 2, 3); },
       {"  MOV __PARAM3,#(-1000) & 255", "  MOV __PARAM4,#(-1000) >> 8"}, 4},
  };
  for (const TextCase& c : cases) Check(c);
}

// Elements are reached through FSR and IND. The flag before restores the bank ahead of the address
// code, so that a banked index can be read; the flag after restores it once IND has been used.
// Locals add __STACKPTR to the address, and a local array with an index adds both. Register number
// 0 asks for the address alone: FSR is set and nothing is loaded.
TEST(Loaders, Elements) {
  auto byteLoad = [](int n, bool before, bool after) {
    return [=](StatementRig& r) { return Written(r.st, LoadElementByte, 2, n, before, after); };
  };
  auto byteSize = [](int n, bool before, bool after) {
    return [=](StatementRig& r) { return Counted(r.st, LoadElementByte, 2, n, before, after); };
  };
  // The word forms fix the restore before to false; just the restore after varies.
  auto wordLoad = [](int n, bool after) { return [=](StatementRig& r) { return Written(r.st, LoadElementWord, 2, n, false, after); }; };
  auto wordSize = [](int n, bool after) {
    return [=](StatementRig& r) { return Counted(r.st, LoadElementWord, 2, n, false, after); };
  };
  // A spread array uses the upper 16 addresses of each bank, so the index's high nibble is added
  // twice. Were spread at $38, index 8 would give $08 + $00 + $38 = $40, which SETB FSR.4 lifts to
  // $50; index 16 gives $10 + $10 + $38 = $58. Edge needs the same SETB after INC FSR, for example
  // from $1F to $20 to $30. Negating a byte as a word leaves the high byte 0 for 0, since SZ skips
  // the NOT, and $FF otherwise.
  const TextCase cases[] = {
      {"arr(idx), restore after", Element2("arr", "arr", true), byteLoad(1, false, true), byteSize(1, false, true),
       {"  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  MOV __PARAM1,IND", "  BANK $00"}, 6},
      {"arr(idx), restore before", Element2("arr", "arr", true), byteLoad(1, true, false), byteSize(1, true, false),
       {"  BANK $00", "  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  MOV __PARAM1,IND"}, 6},
      // Without an index nothing is read from a bank: the restore before is left out.
      {"arr(3), restore before", Element2("arr", "arr+3", false), byteLoad(1, true, false), byteSize(1, true, false),
       {"  MOV FSR,#arr+3", "  MOV __PARAM1,IND"}, 4},
      {"spread(idx)", Element2("spread", "spread", true), byteLoad(2, false, true), byteSize(2, false, true),
       {"  MOV W,idx", "  MOV FSR,W", "  AND W,#$F0", "  ADD FSR,W", "  ADD FSR,#spread", "  SETB FSR.4",
        "  MOV __PARAM2,IND", "  BANK $00"},
       10},
      {"whole array, register 0", Word2("arr"), byteLoad(0, false, false), byteSize(0, false, false),
       {"  MOV FSR,#arr"}, 2},
      {"~local byte", Word2("loc", "~"), byteLoad(1, false, false), byteSize(1, false, false),
       {"  MOV W,#loc", "  ADD W,__STACKPTR", "  MOV FSR,W", "  MOV W,/IND", "  MOV __PARAM1,W"}, 5},
      {"-buf(idx)", Element2("buf", "buf", true, "-"), byteLoad(1, false, true), byteSize(1, false, true),
       {"  MOV W,#buf", "  ADD W,idx", "  ADD W,__STACKPTR", "  MOV FSR,W", "  MOV W,/IND", "  MOV __PARAM1,W",
        "  INC __PARAM1", "  BANK $00"},
       8},
      {"arr(3) as a word", Element2("arr", "arr+3", false), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#arr+3", "  MOV __PARAM1,IND", "  CLR __PARAM2"}, 5},
      {"~arr(3) as a word", Element2("arr", "arr+3", false, "~"), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#arr+3", "  MOV W,/IND", "  MOV __PARAM1,W", "  MOV __PARAM2,#$FF"}, 6},
      // The 16-bit negative of one byte: CLR comes before the INC whose Z it must not spoil.
      {"-arr(3) as a word", Element2("arr", "arr+3", false, "-"), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#arr+3", "  MOV W,/IND", "  MOV __PARAM1,W", "  CLR __PARAM2", "  INC __PARAM1", "  SZ",
        "  NOT __PARAM2"},
       8},
      {"pair as a word", Word2("pair"), wordLoad(3, true), wordSize(3, true),
       {"  MOV FSR,#pair", "  MOV __PARAM3,IND", "  INC FSR", "  MOV __PARAM4,IND", "  BANK $00"}, 8},
      {"~pair", Word2("pair", "~"), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#pair", "  MOV W,/IND", "  MOV __PARAM1,W", "  INC FSR", "  MOV W,/IND", "  MOV __PARAM2,W"}, 7},
      {"-pair", Word2("pair", "-"), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#pair", "  MOV W,/IND", "  MOV __PARAM1,W", "  INC FSR", "  MOV W,/IND", "  MOV __PARAM2,W",
        "  INC __PARAM1", "  ADDB __PARAM2,Z"},
       10},
      // The high byte lies in the next bank window's upper half.
      {"edge across windows", Word2("edge"), wordLoad(1, false), wordSize(1, false),
       {"  MOV FSR,#edge", "  MOV __PARAM1,IND", "  INC FSR", "  SETB FSR.4", "  MOV __PARAM2,IND"}, 8},
      {"-local word", Word2("lw", "-"), wordLoad(1, true), wordSize(1, true),
       {"  MOV W,#lw", "  ADD W,__STACKPTR", "  MOV FSR,W", "  MOV W,/IND", "  MOV __PARAM1,W", "  INC FSR",
        "  MOV W,/IND", "  MOV __PARAM2,W", "  INC __PARAM1", "  ADDB __PARAM2,Z", "  BANK $00"},
       12},
  };
  for (const TextCase& c : cases) Check(c);
}

// Here the bank comes back by loading FSR with a literal, 2 words where BANK takes 1. With both
// restores that makes 2+1+1+1+2+2 = 9.
TEST(Loaders, ElementsOnABigChipRestoreThroughFsr) {
  const TextCase c{"arr(idx) on the SX52",
                   [](StatementRig& r) {
                     // Check declares the small chip's variables on this chip too, so the case
                     // brings its own array and index under other names.
                     Operand* a = r.Array("arr52", 0x24, 8);
                     Operand* i = r.Byte("i52", 0x12);
                     r.SetWord(2, r.Element(*a, "arr52", 0x24, i));
                   },
                   [](StatementRig& r) { return Written(r.st, LoadElementByte, 2, 1, true, true); },
                   [](StatementRig& r) { return Counted(r.st, LoadElementByte, 2, 1, true, true); },
                   {"  MOV FSR,#$10", "  MOV W,#arr52", "  ADD W,i52", "  MOV FSR,W", "  MOV __PARAM1,IND",
                    "  MOV FSR,#$10"},
                   9};
  Check(c, kSX52);
}

// A store mirrors the loads with IND as the destination. A WCON serves as an address by its value.
// A byte variable or a CON is no target for this routine: it returns 0 without an error and leaves
// out even the restore that was asked for.
TEST(Loaders, Stores) {
  auto store = [](int n, bool after) { return [=](StatementRig& r) { return Written(r.st, StoreElement, 2, n, false, after); }; };
  auto size = [](int n, bool after) { return [=](StatementRig& r) { return Counted(r.st, StoreElement, 2, n, false, after); }; };
  const TextCase cases[] = {
      {"arr(3)", Element2("arr", "arr+3", false), store(2, false), size(2, false),
       {"  MOV FSR,#arr+3", "  MOV IND,__PARAM2"}, 4},
      {"arr(idx)", Element2("arr", "arr", true), store(1, true), size(1, true),
       {"  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  MOV IND,__PARAM1", "  BANK $00"}, 6},
      {"a WCON as the address", [](StatementRig& r) { r.SetWord(2, r.Constant("SLOT", 0x75, true)); }, store(1, true),
       size(1, true), {"  MOV FSR,#SLOT", "  MOV IND,__PARAM1", "  BANK $00"}, 5},
      {"a local WCON as the address",
       [](StatementRig& r) {
         // The local constant's value 2 is an offset from the stack pointer, hence the ADD
         // W,__STACKPTR that the global SLOT does without.
         Operand* c = AddLocalWordConstSymbol(r.st, "LSLOT", 2);
         r.SetWord(2, c);
       },
       store(3, false), size(3, false), {"  MOV W,#LSLOT", "  ADD W,__STACKPTR", "  MOV FSR,W", "  MOV IND,__PARAM3"}, 5},
      {"a byte variable", Word2("v"), store(1, true), size(1, true), {}, 0},
      {"a CON", Constant2("5", 5), store(1, true), size(1, true), {}, 0},
  };
  for (const TextCase& c : cases) Check(c);
}

// A prefix other than "~" and "-": error 6. The plain loaders name the word and emit nothing;
// the element routines name no word and keep the address code; the size twins report it too.
// An unknown prefix is error 6 when writing; sizing the same code reports nothing, so a caller
// that sizes a template before writing it reports each error once.
TEST(Loaders, UnknownPrefixIsError6) {
  {
    StatementRig rig(kSX28);
    SmallChipVariables(rig);
    rig.SetWord(2, Sym(rig, "v"), "+");
    EXPECT_EQ(Counted(rig.st, LoadByteVarToParam, 2, 1), 0);
    EXPECT_EQ(rig.st.ErrorCount, 0) << "counting reported";
    EXPECT_EQ(Written(rig.st, LoadByteVarToParam, 2, 1), 0);
    EXPECT_EQ(rig.st.ErrorCount, 1);
    EXPECT_NE(rig.Err().find("Error 6, Pass 1: INVALID UNARY OPERATOR \"v\""), std::string::npos) << rig.Err();
    using Loader = int (*)(CompilerState&, CodeSink&, int, int);
    // Word 2 is still the byte variable v, although these loaders expect words, bits or constants:
    // the prefix is refused whatever kind of operand follows.
    for (Loader load : std::initializer_list<Loader>{LoadWordVarToParams, LoadBitVarToParam, LoadConstantParam,
                                                     LoadWordConstantParams}) {
      EXPECT_EQ(Counted(rig.st, load, 2, 1), 0);
      EXPECT_EQ(Written(rig.st, load, 2, 1), 0);
    }
    // One from the byte loader and one from each of the four writing calls; the counting calls add
    // none.
    EXPECT_EQ(rig.st.ErrorCount, 5);
    std::vector<std::string> src = rig.Take().code;
    for (const std::string& l : src) EXPECT_EQ(l.rfind(" ERROR  6", 0), 0u) << l;
  }
  {
    StatementRig rig(kSX28);
    SmallChipVariables(rig);
    Element2("arr", "arr", true, "?")(rig);
    // The three address lines and the BANK are 1 word each, so 4 remain when the load itself is
    // dropped. The word form below gives the same 4.
    EXPECT_EQ(Counted(rig.st, LoadElementByte, 2, 1, false, true), 4);
    EXPECT_EQ(rig.st.ErrorCount, 0) << "counting reported";
    EXPECT_EQ(Written(rig.st, LoadElementWord, 2, 1, false, true), 4);
    EXPECT_EQ(rig.st.ErrorCount, 1);
    // The line end directly after the message shows that no word is quoted.
    EXPECT_NE(rig.Err().find("Error 6, Pass 1: INVALID UNARY OPERATOR\n"), std::string::npos) << rig.Err();
    Lines code;
    for (const std::string& l : rig.Take().code) {
      // The report is written among the code lines, so it is taken out before the surviving
      // address code is compared.
      if (l.rfind(" ERROR", 0) != 0) code.push_back(l);
    }
    EXPECT_EQ(code, (Lines{"  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  BANK $00"}));
  }
}

// A line whose word has no operand loads nothing.
TEST(Loaders, WordWithoutOperand) {
  StatementRig rig(kSX28);
  rig.SetWord(2, nullptr);
  EXPECT_EQ(Written(rig.st, LoadByteVarToParam, 2, 1), 0);
  // Both restores are requested, yet not even a BANK line appears: the missing operand is noticed
  // before anything is written.
  EXPECT_EQ(Written(rig.st, LoadElementWord, 2, 1, true, true), 0);
  EXPECT_EQ(Written(rig.st, StoreElement, 2, 1, true, true), 0);
  EXPECT_TRUE(rig.Take().code.empty());
}

}  // namespace
}  // namespace vortel::testing
