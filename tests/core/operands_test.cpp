// The operand record: its constructors and the operations that differ by kind.
#include <gtest/gtest.h>

#include <string>

#include "core/operands.hpp"

namespace vortel {
namespace {

// An integer constant with a fixed name and not local, for tests in which only the value matters.
Operand Const(std::int32_t v) {
  Operand op;
  InitConstant(op, "c", v, 0);
  return op;
}

// The reduction is a remainder that keeps the sign of the value, not a cast to a 16-bit type:
// 70000 gives 4464, -70000 gives -4464, and 65535 stays positive.
TEST(Operand, AddressIsTheValueReducedTo16BitsWithItsSign) {
  const std::pair<std::int32_t, std::int32_t> cases[] = {
      {300, 300}, {65535, 65535}, {65536, 0}, {70000, 4464}, {-5, -5}, {-65536, 0}, {-70000, -4464},
      {2147483647, 65535}, {-2147483647 - 1, 0},
  };
  for (const auto& [value, address] : cases) {
    Operand op = Const(value);
    EXPECT_EQ(op.OperandAddress(), address) << value;
    EXPECT_EQ(op.OperandAddress16(), address) << value;
    // The plain value must come back unreduced; the 16-bit limit applies to addresses alone.
    EXPECT_EQ(op.OperandValue(), value);
    EXPECT_EQ(op.OperandValue2(), value);
  }
}

// The text is what an instruction can take as its source: variables print their address in
// decimal, constants a "#" and the number. Fractions print their bits in hexadecimal, so -0.5 is
// "#$BF000000", which is 0.5 with the sign bit set.
TEST(Operand, ValueTextByKind) {
  Operand word, byte, array, bit, constant, negative, fraction, half, label, other;
  InitWordVar(word, "w", 8);
  InitByteVar(byte, "b", 12);
  InitArray(array, true, "a", 0x30, 4, nullptr, "", "", "", 0);
  InitBitVar(bit, "f.1", "f", 12, 1);
  InitConstant(constant, "twelve", 12, 0);
  InitConstant(negative, "minus", -3, 0);
  InitFloatConstant(fraction, "1.0", 0x3F800000, 0);
  InitFloatConstant(half, "-0.5", static_cast<std::int32_t>(0xBF000000u), 0);
  InitCodeLabel(label, "there");
  InitOperand(other, "TEMP", 0);
  EXPECT_EQ(word.OperandValueText(), "8");
  EXPECT_EQ(byte.OperandValueText(), "12");
  EXPECT_EQ(array.OperandValueText(), "48");
  EXPECT_EQ(bit.OperandValueText(), "12");
  EXPECT_EQ(constant.OperandValueText(), "#12");
  EXPECT_EQ(negative.OperandValueText(), "#-3");
  EXPECT_EQ(fraction.OperandValueText(), "#$3F800000");
  EXPECT_EQ(half.OperandValueText(), "#$BF000000");
  EXPECT_EQ(label.OperandValueText(), "#-1");
  EXPECT_EQ(other.OperandValueText(), "0");
  // The address text has no "#", unlike the value text of the same constant.
  EXPECT_EQ(constant.OperandAddressText(), "12");
  EXPECT_EQ(label.value, -1);
  EXPECT_EQ(label.kind, kCodeLabel);
}

// An array is spread when the low four bits of its address plus its size exceed 16. 0x3C with 4
// elements ends exactly at 16 and is not spread; 0x3E with 4 reaches 18 and is. With the
// small-device flag off, none of the sizes leads to a spread.
TEST(Operand, BankSpreadOnlyOnSmallDevices) {
  struct Case {
    std::int32_t address;
    std::int32_t size;
    bool spreadOnSmall;
  };
  const Case cases[] = {
      {0x30, 17, true}, {0x30, 16, false}, {0x3E, 4, true}, {0x3C, 4, false}, {0x3F, 1, false}, {0x3F, 2, true},
  };
  for (const Case& c : cases) {
    Operand small, big;
    InitArray(small, true, "a", c.address, c.size, nullptr, "", "", "", 0);
    InitArray(big, false, "a", c.address, c.size, nullptr, "", "", "", 0);
    EXPECT_EQ(IsBankSpread(small), c.spreadOnSmall) << c.address << "+" << c.size;
    EXPECT_FALSE(IsBankSpread(big)) << c.address << "+" << c.size;
  }
}

// Texts that are too long are cut without an error: the first part text at 32 characters, the
// second and third at 3, and names at 128.
TEST(Operand, ConstructorsFillTheirFields) {
  Operand idx;
  InitByteVar(idx, "i", 0x10);

  Operand array;
  InitArray(array, false, "buf", 0x30, 8, &idx, std::string(40, 'p'), "$0E12", "$1E34", 1);
  EXPECT_EQ(array.kind, kArray);
  EXPECT_EQ(array.OperandElementCount(), 8);
  EXPECT_EQ(ArrayIndexOperand(array), &idx);
  EXPECT_EQ(array.PartText1(), std::string(32, 'p'));
  EXPECT_EQ(array.PartText2(), "$0E");
  EXPECT_EQ(array.PartText3(), "$1E");
  EXPECT_EQ(array.OperandIsLocal(), 1);

  Operand mode, modeNamed;
  InitModeRegister(mode, "PLP_A", "!RA", "", "$0E");
  InitModeRegister(modeNamed, "MODE", "", "", "");
  EXPECT_EQ(mode.kind, kModeRegister);
  // A mode register has no RAM address, and -1 stands in its value.
  EXPECT_EQ(mode.value, -1);
  EXPECT_EQ(mode.PartText1(), "!RA");
  EXPECT_EQ(mode.PartText2(), "");
  EXPECT_EQ(mode.PartText3(), "$0E");
  // An empty first part text falls back to the operand's own name; bit variables follow the same
  // rule below.
  EXPECT_EQ(modeNamed.PartText1(), "MODE");

  Operand bit, bitNamed;
  InitBitVar(bit, "C", "STATUS", 3, 0);
  InitBitVar(bitNamed, "flag", "", 0x10, 5);
  EXPECT_EQ(bit.kind, kBitVar);
  EXPECT_EQ(bit.PartText1(), "STATUS");
  EXPECT_EQ(bitNamed.PartText1(), "flag");
  EXPECT_EQ(bitNamed.BitNumber(), 5);
  EXPECT_EQ(bitNamed.OperandBitText(), "5");

  Operand arrayBit;
  InitArrayBit(arrayBit, true, "buf", 0x3F, &idx, 7);
  EXPECT_EQ(arrayBit.kind, kArrayBit);
  // A bit of an array stands for one element, so even at 0x3F, the last of its 16 bytes, it does
  // not count as spread.
  EXPECT_EQ(arrayBit.OperandElementCount(), 1);
  EXPECT_EQ(arrayBit.BitNumber(), 7);
  EXPECT_EQ(ArrayIndexOperand(arrayBit), &idx);
  EXPECT_EQ(arrayBit.OperandIsLocal(), 0);
  EXPECT_FALSE(IsBankSpread(arrayBit));

  Operand local;
  InitConstant(local, "k", 4, 1);
  EXPECT_EQ(local.OperandIsLocal(), 1);
  Operand longName;
  InitOperand(longName, std::string(130, 'n'), 0);
  EXPECT_EQ(longName.OperandText(), std::string(128, 'n'));
  EXPECT_EQ(longName.OperandSymbolName(), std::string(128, 'n'));
}

// Callers may ask any of these kinds for a bit, a part text or an index without testing the kind
// first. A missing bit number is 0 but its text is empty, so the text shows the difference from a
// real bit 0.
TEST(Operand, OperationsAKindDoesNotDefineGiveNeutralResults) {
  Operand word, constant, fraction, label, other, bit;
  InitWordVar(word, "w", 8);
  InitConstant(constant, "c", 1, 0);
  InitFloatConstant(fraction, "f", 0, 0);
  InitCodeLabel(label, "l");
  InitOperand(other, "TEMP", 0);
  // Kept out of the loop because its first part text is not empty: without a byte name it would be
  // "b".
  InitBitVar(bit, "b", "", 1, 2);
  for (const Operand* op : {&word, &constant, &fraction, &label, &other}) {
    EXPECT_EQ(op->BitNumber(), 0) << op->name;
    EXPECT_EQ(op->OperandBitText(), "") << op->name;
    EXPECT_EQ(op->PartText1(), "") << op->name;
    EXPECT_EQ(op->PartText2(), "") << op->name;
    EXPECT_EQ(op->PartText3(), "") << op->name;
    EXPECT_EQ(ArrayIndexOperand(*op), nullptr) << op->name;
  }
  // A bit variable has a byte text but no mode texts.
  EXPECT_EQ(bit.PartText2(), "");
  EXPECT_EQ(bit.PartText3(), "");
  EXPECT_EQ(word.OperandEmptyText(3), "");
  EXPECT_EQ(word.OperandEmptyText2(), "");
}

TEST(RamChunk, SetChunk) {
  RamChunk c = SetChunk(0x30, 16);
  EXPECT_EQ(c.start, 0x30);
  EXPECT_EQ(c.size, 16);
}

}  // namespace
}  // namespace vortel
