// The folds of "@name", "name(index)" and "name.bit" into single operands.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/operand_building.hpp"
#include "core/operand_folds.hpp"
#include "core/symbols.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

// Symbols of the cases below, on an SX28 (a small device: bank-spread arrays exist).
struct Folds : ::testing::Test {
  // Runs before each test of the fixture, on a new rig. The device is set first because an array's
  // bank spread is settled when its operand is built. "buf" fits into the 16 bytes from 0x30,
  // while "big" starts at 0x38 with 20 elements and runs past them, so it is spread.
  void SetUp() override {
    h.st.Symbols.Device = DeviceKind::kSX28;
    idx = AddByteVarSymbol(h.st, "idx", 0x10);
    AddWordVarSymbol(h.st, "w", 0x12);
    AddByteVarSymbol(h.st, "flags", 0x14);
    AddConstSymbol(h.st, "c", 3);
    AddWordConstSymbol(h.st, "wc", 0x1234);
    AddArraySymbol(h.st, "buf", 0x30, 8);
    AddArraySymbol(h.st, "big", 0x38, 20);
    AddLocalSymbol(h.st, "loc", 5, 4);
  }
  StatementRig h;
  // Kept so that an element's index operand can be compared by address with the symbol's own
  // operand.
  const Operand* idx = nullptr;
};

// What a fold left in word 2 of "PAUSE ...".
struct Expect {
  std::string line;
  std::string words;
  std::uint8_t kind;
  std::string name;
  std::int32_t value;
  std::int32_t count;  // element count, or bit number for kinds 4 and 5
  // True when the operand's index is the operand of "idx", which means that the element is chosen
  // at run time.
  bool indexed;
  std::uint8_t local;
  std::string error;   // "" or the expected error line's start
};

// The cases of a test share one rig, so output and error count are noted before the line is
// prepared and only what it adds is compared. The word text and the operand's name are checked
// apart because they can differ: "flags.3" leaves the word "flags" and the name "flags.3".
void Check(Folds& f, const Expect& e) {
  StatementRig& h = f.h;
  std::string before = h.Src();
  int errors = h.st.ErrorCount;
  h.Prepare(e.line);
  EXPECT_EQ(h.Words(), e.words) << e.line;
  const Operand& op = h.Op(2);
  EXPECT_EQ(op.kind, e.kind) << e.line;
  EXPECT_EQ(op.name, e.name) << e.line;
  EXPECT_EQ(op.value, e.value) << e.line;
  // The expected number is a bit number for the two bit kinds and an element count otherwise, and
  // the operand keeps these in separate fields.
  if (e.kind == kBitVar || e.kind == kArrayBit) {
    EXPECT_EQ(op.bitNumber, e.count) << e.line;
  } else {
    EXPECT_EQ(op.elementCount, e.count) << e.line;
  }
  EXPECT_EQ(op.indexOperand == f.idx, e.indexed) << e.line;
  EXPECT_EQ(op.local, e.local) << e.line;
  std::string written = h.Src().substr(before.size());
  if (e.error.empty()) {
    EXPECT_EQ(h.st.ErrorCount, errors) << e.line << "\n" << written;
  } else {
    EXPECT_EQ(h.st.ErrorCount, errors + 1) << e.line;
    // The rest of the line is the same for each error. An expected start that ends in a quoted
    // word carries one more blank, which gives the two blanks before ";".
    EXPECT_EQ(written, e.error + " ; " + e.line + "\n") << e.line;
  }
}

// "@" and the following word become one constant holding the address, cut to 16 bits: 70000 -
// 65536 = 4464. A constant gives its own value, as "@c" gives 3. A name that is not declared
// becomes a code label with the value -1.
TEST_F(Folds, AddressOfAName) {
  const Expect cases[] = {
      {"PAUSE @flags", "PAUSE|flags", kConstant, "flags", 0x14, 0, false, 0, ""},
      {"PAUSE @w", "PAUSE|w", kConstant, "w", 0x12, 0, false, 0, ""},
      {"PAUSE @buf", "PAUSE|buf", kConstant, "buf", 0x30, 0, false, 0, ""},
      {"PAUSE @c", "PAUSE|c", kConstant, "c", 3, 0, false, 0, ""},
      {"PAUSE @70000", "PAUSE|70000", kConstant, "70000", 4464, 0, false, 0, ""},
      {"PAUSE @there", "PAUSE|there", kCodeLabel, "there", -1, 0, false, 0, ""},
      {"PAUSE @a, @b", "PAUSE|a|,|b", kCodeLabel, "a", -1, 0, false, 0, ""},
      // The word right after a folded one is not examined.
      {"PAUSE @a @b", "PAUSE|a|@|b", kCodeLabel, "a", -1, 0, false, 0, ""},
  };
  for (const Expect& e : cases) Check(*this, e);

  h.Prepare("PAUSE @loc");
  EXPECT_EQ(h.Op(2).value, 5);
  // The 5 of a local is a position relative to the stack and not a RAM address, so the constant
  // has to carry that mark; a global array's address must not.
  EXPECT_EQ(h.Op(2).stackRelative, 1);
  h.Prepare("PAUSE @buf");
  EXPECT_EQ(h.Op(2).stackRelative, 0);
  // The address is a new operand owned by the line, so the symbol's own operand is left as it was.
  EXPECT_EQ(h.st.OperandOwned[2], 1);

  // These stay unfolded: "@" on a VAR line, "@" with nothing behind it, and "@" as the first word.
  for (const auto& [line, words] : std::initializer_list<std::pair<std::string, std::string>>{
           {"x VAR @flags", "x|VAR|@|flags"},
           {"PAUSE @", "PAUSE|@"},
           {"@flags", "@|flags"},
       }) {
    h.Prepare(line);
    EXPECT_EQ(h.Words(), words) << line;
  }
}

TEST_F(Folds, AddressOfAnElementIndexedAtRunTimeIsAnError) {
  // No source line makes such an operand before this fold runs; build the words by hand.
  h.Prepare("PAUSE");
  // Preparing "PAUSE" first leaves a regular slot 1 and the placeholder elsewhere. The element is
  // then entered by hand as word 3, with text, operand and owned flag in step, as the fold expects
  // of a line.
  Operand* element = NewLineOperand(h.st);
  InitArray(*element, true, "buf", 0x30, 1, idx, "", "", "", 0);
  h.st.ParamCount = 3;
  h.st.ParamText[2] = "@";
  h.st.ParamText[3] = "e";
  h.st.Operands[3] = element;
  h.st.OperandOwned[3] = 1;
  // The error line quotes this text, so it has to be set by hand along with the words.
  h.st.SourceLine = "PAUSE @ e";
  FoldAddresses(h.st);
  // The fold is completed despite the error, with the array's base address 0x30 and no index. The
  // message quotes "e", the text of the word before it was replaced.
  EXPECT_EQ(h.Words(), "PAUSE|buf");
  EXPECT_EQ(h.Op(2).kind, kConstant);
  EXPECT_EQ(h.Op(2).value, 0x30);
  EXPECT_EQ(h.Src(), " ERROR  4  CONSTANT EXPECTED \"e\"  ; PAUSE @ e\n");
}

// A constant index gives the element's address and is not checked against the array's size:
// buf(20) is 0x30 + 20 = 0x44. In a spread array bits 4 to 7 of the index are added a second time
// and bit 4 is set: big(10) is 0x38 + 0 + 10 = 0x42, with $10 set 0x52. Locals count downwards, so
// loc(1) is 5 - 1 = 4. A byte variable as index keeps the base address and becomes the index
// operand; empty parentheses mean the whole array.
TEST_F(Folds, ElementsAndWholeArrays) {
  // The smallest int32, from which the wrapped addresses are counted: 0x30 + 0x7FFFFFFF is
  // 0x8000002F, that is kMin + 0x2F.
  const std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  const Expect cases[] = {
      {"PAUSE buf(3)", "PAUSE|buf+3", kArray, "buf+3", 0x33, 1, false, 0, ""},
      {"PAUSE buf(20)", "PAUSE|buf+20", kArray, "buf+20", 0x44, 1, false, 0, ""},
      {"PAUSE buf($0A)", "PAUSE|buf+$0A", kArray, "buf+$0A", 0x3A, 1, false, 0, ""},
      {"PAUSE buf(c)", "PAUSE|buf+c", kArray, "buf+c", 0x33, 1, false, 0, ""},
      {"PAUSE buf(idx)", "PAUSE|buf", kArray, "buf", 0x30, 1, true, 0, ""},
      {"PAUSE buf()", "PAUSE|buf", kArray, "buf", 0x30, 8, false, 0, ""},
      {"PAUSE big(3)", "PAUSE|(big+(3 & $F0) + 3) | $10", kArray, "(big+(3 & $F0) + 3) | $10", 0x3B, 1, false, 0,
       ""},
      {"PAUSE big(10)", "PAUSE|(big+(10 & $F0) + 10) | $10", kArray, "(big+(10 & $F0) + 10) | $10", 0x52, 1, false,
       0, ""},
      {"PAUSE loc(1)", "PAUSE|loc+1", kArray, "loc+1", 4, 1, false, 1, ""},
      {"PAUSE loc(idx)", "PAUSE|loc", kArray, "loc", 5, 1, true, 1, ""},
      {"PAUSE wc(1)", "PAUSE|wc+1", kArray, "wc+1", 0x1235, 1, false, 0, ""},
      {"PAUSE wc(idx)", "PAUSE|wc", kArray, "wc", 0x1234, 1, true, 0, ""},
      {"PAUSE wc(2)", "PAUSE|wc+2", kArray, "wc+2", 0x1236, 1, false, 0,
       " ERROR  8  INVALID PARAMETER \"2\" "},
      {"PAUSE c(0)", "PAUSE|c+0", kArray, "c+0", 3, 1, false, 0, " ERROR  8  INVALID PARAMETER \"0\" "},
      {"PAUSE wc(w)", "PAUSE|wc|(|w|)", kConstant, "wc", 0x1234, 2, false, 0,
       " ERROR  8  INVALID PARAMETER \"w\" "},
      {"PAUSE flags()", "PAUSE|flags|(|)", kByteVar, "flags", 0x14, 0, false, 0, " ERROR  9  SYNTAX ERROR"},
      {"PAUSE buf(w)", "PAUSE|buf|(|w|)", kArray, "buf", 0x30, 8, false, 0, ""},
      {"PAUSE flags(1)", "PAUSE|flags|(|1|)", kByteVar, "flags", 0x14, 0, false, 0, ""},
      {"PAUSE buf(3", "PAUSE|buf|(|3", kArray, "buf", 0x30, 8, false, 0, ""},
      {"PAUSE buf(", "PAUSE|buf|(", kArray, "buf", 0x30, 8, false, 0, ""},
      // A prefix that changes a constant index is refused; the fold itself takes the bare value.
      {"PAUSE buf(-1)", "PAUSE|buf+1", kArray, "buf+1", 0x31, 1, false, 0, " ERROR  8  INVALID PARAMETER \"1\" "},
      {"PAUSE buf(~0)", "PAUSE|buf+0", kArray, "buf+0", 0x30, 1, false, 0, " ERROR  8  INVALID PARAMETER \"0\" "},
      {"PAUSE buf(-0)", "PAUSE|buf+0", kArray, "buf+0", 0x30, 1, false, 0, ""},
      {"PAUSE wc(-1)", "PAUSE|wc+1", kArray, "wc+1", 0x1235, 1, false, 0, " ERROR  8  INVALID PARAMETER \"1\" "},
      // The scan goes on at the third word after the element.
      {"PAUSE buf(3)(2)", "PAUSE|buf+3|(|2|)", kArray, "buf+3", 0x33, 1, false, 0, ""},
      // Any constant index: the address wraps on 32 bits.
      {"PAUSE buf(2147483647)", "PAUSE|buf+2147483647", kArray, "buf+2147483647", kMin + 0x2F, 1, false, 0, ""},
      {"PAUSE big($7FFFFFFF)", "PAUSE|(big+($7FFFFFFF & $F0) + $7FFFFFFF) | $10", kArray,
       "(big+($7FFFFFFF & $F0) + $7FFFFFFF) | $10", kMin + 0x137, 1, false, 0, ""},
      {"PAUSE loc($80000000)", "PAUSE|loc+$80000000", kArray, "loc+$80000000", kMin + 5, 1, false, 1, ""},
  };
  for (const Expect& e : cases) Check(*this, e);

  // Folding leaves the three operands in words 2, 4 and 6 with commas between them. Both an
  // element and the whole of a spread array keep the spread mark, since the code for either
  // depends on it.
  h.Prepare("PAUSE big(3), big(), buf(1)");
  EXPECT_EQ(h.Op(2).bankSpread, 1);
  EXPECT_EQ(h.Op(4).bankSpread, 1);
  EXPECT_EQ(h.Op(4).elementCount, 20);
  EXPECT_EQ(h.Op(6).bankSpread, 0);
  for (int i : {2, 4, 6}) {
    EXPECT_EQ(h.Op(i).fromArrayWord, 1) << i;
    EXPECT_EQ(h.st.OperandOwned[static_cast<std::size_t>(i)], 1) << i;
  }
}

// Bits 8 to 15 of a word variable lie in its second byte: w.12 becomes bit 4 at 0x13, named after
// w_MSB. A bit of an array or local gives kArrayBit and keeps the array's name without the bit. An
// unusable bit number leaves the words as they are; on byte and word variables it is also an
// error, on arrays it is not reported at this point. Elements are folded before bits, so
// buf(idx).5 keeps its index.
TEST_F(Folds, Bits) {
  const Expect cases[] = {
      {"PAUSE flags.3", "PAUSE|flags", kBitVar, "flags.3", 0x14, 3, false, 0, ""},
      {"PAUSE flags.0", "PAUSE|flags", kBitVar, "flags.0", 0x14, 0, false, 0, ""},
      {"PAUSE flags.c", "PAUSE|flags", kBitVar, "flags.c", 0x14, 3, false, 0, ""},
      {"PAUSE w.7", "PAUSE|w", kBitVar, "w.7", 0x12, 7, false, 0, ""},
      {"PAUSE w.12", "PAUSE|w", kBitVar, "w_MSB.(12-8)", 0x13, 4, false, 0, ""},
      {"PAUSE w.15", "PAUSE|w", kBitVar, "w_MSB.(15-8)", 0x13, 7, false, 0, ""},
      {"PAUSE buf.2", "PAUSE|buf", kArrayBit, "buf", 0x30, 2, false, 0, ""},
      {"PAUSE loc.1", "PAUSE|loc", kArrayBit, "loc", 5, 1, false, 1, ""},
      {"PAUSE buf(3).2", "PAUSE|buf+3", kArrayBit, "buf+3", 0x33, 2, false, 0, ""},
      {"PAUSE buf(idx).5", "PAUSE|buf", kArrayBit, "buf", 0x30, 5, true, 0, ""},
      {"PAUSE flags.8", "PAUSE|flags|.|8", kByteVar, "flags", 0x14, 0, false, 0,
       " ERROR 18  EXPECTED A VALUE BETWEEN 0 AND 7 \"8\" "},
      {"PAUSE flags.x", "PAUSE|flags|.|x", kByteVar, "flags", 0x14, 0, false, 0,
       " ERROR 18  EXPECTED A VALUE BETWEEN 0 AND 7 \"x\" "},
      {"PAUSE w.16", "PAUSE|w|.|16", kWordVar, "w", 0x12, 0, false, 0,
       " ERROR 18  EXPECTED A VALUE BETWEEN 0 AND 7 \"16\" "},
      {"PAUSE buf.9", "PAUSE|buf|.|9", kArray, "buf", 0x30, 8, false, 0, ""},
      {"PAUSE c.1", "PAUSE|c|.|1", kConstant, "c", 3, 0, false, 0, ""},
      {"PAUSE flags.", "PAUSE|flags|.", kByteVar, "flags", 0x14, 0, false, 0, ""},
      // A prefixed bit number is out of range unless the prefix leaves it as it is.
      {"PAUSE flags.-1", "PAUSE|flags|.|-1", kByteVar, "flags", 0x14, 0, false, 0,
       " ERROR 18  EXPECTED A VALUE BETWEEN 0 AND 7 \"1\" "},
      {"PAUSE w.~3", "PAUSE|w|.|~3", kWordVar, "w", 0x12, 0, false, 0,
       " ERROR 18  EXPECTED A VALUE BETWEEN 0 AND 7 \"3\" "},
      {"PAUSE flags.-0", "PAUSE|flags", kBitVar, "flags.0", 0x14, 0, false, 0, ""},
      {"PAUSE buf.-2", "PAUSE|buf|.|-2", kArray, "buf", 0x30, 8, false, 0, ""},
      {"PAUSE flags.3.4", "PAUSE|flags|.|4", kBitVar, "flags.3", 0x14, 3, false, 0, ""},
  };
  for (const Expect& e : cases) Check(*this, e);

  // The first part text names the byte that holds the bit, which for bit 9 of a word is the upper
  // one.
  h.Prepare("PAUSE flags.3, w.9");
  EXPECT_EQ(h.Op(2).partText1, "flags");
  EXPECT_EQ(h.Op(4).partText1, "w_MSB");

  // After an implied LET the point is word 3 and is folded; on a VAR line only "@" is left.
  h.Prepare("flags.3 = 1");
  // The inserted LET moved the name to word 2, and the fold still finds it there.
  EXPECT_EQ(h.Words(), "LET|flags|=|1");
  EXPECT_EQ(h.Op(2).kind, kBitVar);
  h.Prepare("x VAR flags.3");
  EXPECT_EQ(h.Words(), "x|VAR|flags");
  EXPECT_EQ(h.Op(3).kind, kBitVar);
}

// W has no bits that an instruction could reach: "W.3" is refused and left unfolded.
TEST(FoldsOfW, ABitOfWIsRefused) {
  StatementRig h;
  h.st.Symbols.Device = DeviceKind::kSX28;
  // W is declared here as an ordinary byte variable, the kind whose bits fold for "flags", so its
  // refusal must come from a separate check.
  AddByteVarSymbol(h.st, "W", 0);
  h.Prepare("PAUSE W.3");
  EXPECT_EQ(h.Words(), "PAUSE|W|.|3");
  EXPECT_EQ(h.Src(), " ERROR  7  INVALID REGISTER OPERATION \"W\"  ; PAUSE W.3\n");
}

// At 0x3E with 20 elements this array would be spread on the small device. Here the element's
// address is the plain sum 0x3E + 3 = 0x41, and its name has no masking in it.
TEST_F(Folds, OnABigDeviceNothingIsBankSpread) {
  // Changed before "wide" is added, because the array's operand is built for the device set at
  // that moment.
  h.st.Symbols.Device = DeviceKind::kSX52;
  AddArraySymbol(h.st, "wide", 0x3E, 20);
  h.Prepare("PAUSE wide(3)");
  EXPECT_EQ(h.Op(2).name, "wide+3");
  EXPECT_EQ(h.Op(2).value, 0x41);
  EXPECT_EQ(h.Op(2).bankSpread, 0);
}

}  // namespace
}  // namespace vortel
