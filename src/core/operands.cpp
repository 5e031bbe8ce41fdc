/*
 * Fills in operand records and turns their fields into text for the assembler. The Init functions
 * build on one another: InitOperand resets the common fields, and the more specific ones then set
 * the kind and their own fields. That order matters, because the inner call overwrites kind and
 * local. InitOperand leaves the index, part texts and bit number alone, so the readers check the
 * kind before they return such a field.
 */
#include "core/operands.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace vortel {

// Constants and labels get the "#" of an immediate value, while variables give their bare address.
std::string Operand::OperandValueText() const {
  switch (kind) {
    case kConstant:
    case kCodeLabel: {
      std::string text = "#";
      text += std::to_string(value);
      return text;
    }
    case kFloatConstant: {
      char buf[16];
      // The cast to unsigned prints the raw bits, so 1.0 (bits 1065353216) gives "#$3F800000".
      // That takes 11 bytes with the terminator.
      std::snprintf(buf, sizeof buf, "#$%08X", static_cast<unsigned>(static_cast<std::uint32_t>(value)));
      return buf;
    }
    default:
      return std::to_string(value);
  }
}

std::int32_t Operand::BitNumber() const {
  return (kind == kBitVar || kind == kArrayBit) ? bitNumber : 0;
}

std::string Operand::OperandBitText() const {
  return (kind == kBitVar || kind == kArrayBit) ? std::to_string(bitNumber) : std::string();
}

// A bit variable has only this part text; InitBitVar does not set the other two.
std::string Operand::PartText1() const {
  return (kind == kModeRegister || kind == kArray || kind == kBitVar || kind == kArrayBit) ? partText1
                                                                                           : std::string();
}

std::string Operand::PartText2() const {
  return (kind == kModeRegister || kind == kArray || kind == kArrayBit) ? partText2 : std::string();
}

std::string Operand::PartText3() const {
  return (kind == kModeRegister || kind == kArray || kind == kArrayBit) ? partText3 : std::string();
}

void InitOperand(Operand& op, const std::string& name, std::int32_t value) {
  op.kind = kOtherWord;
  op.name = Cut(name, 128);
  op.value = value;
  op.local = 0;
  op.elementCount = 0;
  op.bankSpread = 0;
  op.stackRelative = 0;
}

void InitWordVar(Operand& op, const std::string& name, std::int32_t address) {
  InitOperand(op, name, address);
  op.kind = kWordVar;
}

void InitByteVar(Operand& op, const std::string& name, std::int32_t address) {
  InitOperand(op, name, address);
  op.kind = kByteVar;
}

void InitConstant(Operand& op, const std::string& name, std::int32_t value, std::uint8_t local) {
  InitOperand(op, name, value);
  op.kind = kConstant;
  op.local = local;
}

void InitFloatConstant(Operand& op, const std::string& name, std::int32_t bits, std::uint8_t local) {
  InitOperand(op, name, bits);
  op.local = local;
  op.kind = kFloatConstant;
}

void InitCodeLabel(Operand& op, const std::string& name) {
  // The -1 marks a label whose address is not known here; the assembler resolves it by name.
  InitOperand(op, name, -1);
  op.kind = kCodeLabel;
}

void InitArray(Operand& op, bool smallDevice, const std::string& name, std::int32_t address,
               std::int32_t size, const Operand* index, const std::string& part1,
               const std::string& part2, const std::string& part3, std::uint8_t local) {
  InitOperand(op, name, address);
  op.local = local;
  op.indexOperand = index;
  op.kind = kArray;
  op.elementCount = size;
  op.partText1 = Cut(part1, 32);
  op.partText2 = Cut(part2, 3);
  op.partText3 = Cut(part3, 3);
  op.bankSpread = 0;
  if (smallDevice) {
    // Arrays that leave one 16-byte bank window need FSR.4 set when stepping across.
    std::int64_t inWindow = static_cast<std::int64_t>(address) % 16;
    // Address 26 is 10 bytes into its window, so 6 elements end exactly at 16 and fit, while 7
    // reach 17 and set the flag.
    if (size > 16 || inWindow + size > 16) op.bankSpread = 1;
  }
}

void InitModeRegister(Operand& op, const std::string& name, const std::string& port,
                      const std::string& readMode, const std::string& writeMode) {
  InitOperand(op, name, -1);
  op.kind = kModeRegister;
  // An empty port text falls back to the register's own name.
  op.partText1 = Cut(port.empty() ? name : port, 32);
  op.partText2 = Cut(readMode, 3);
  op.partText3 = Cut(writeMode, 3);
}

void InitBitVar(Operand& op, const std::string& name, const std::string& text, std::int32_t address,
                std::int32_t bit) {
  InitByteVar(op, name, address);
  // Replaces the byte kind set by InitByteVar; the value remains the address of the byte holding
  // the bit.
  op.kind = kBitVar;
  op.bitNumber = bit;
  op.partText1 = Cut(text.empty() ? name : text, 32);
}

void InitArrayBit(Operand& op, bool smallDevice, const std::string& name, std::int32_t address,
                  const Operand* index, std::int32_t bit) {
  // Built as a one-element array, so bankSpread and local end up 0 and a caller that needs them
  // must set them afterwards.
  InitArray(op, smallDevice, name, address, 1, index, "", "", "", 0);
  op.kind = kArrayBit;
  op.bitNumber = bit;
}

}  // namespace vortel
