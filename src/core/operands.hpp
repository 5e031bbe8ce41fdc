// The record of every operand: a declared symbol or a word of the current line.
#pragma once

#include <cstdint>
#include <string>

namespace vortel {

enum OperandKindCode : std::uint8_t {
  kWordVar = 0,
  kByteVar = 1,
  kModeRegister = 2,
  kArray = 3,       // array, array element, local byte or array, port shadow
  kBitVar = 4,
  kArrayBit = 5,    // bit reached through FSR
  kConstant = 6,
  kFloatConstant = 7,
  kCodeLabel = 8,
  kOtherWord = 9,
};

// One layout for all kinds; what differs by kind is decided by the kind field. An operation
// asked of a kind that does not define it gives a neutral result (0 or an empty text).
struct Operand {
  std::uint8_t kind = kOtherWord;
  std::string name;            // at most 128 characters
  std::int32_t value = 0;
  std::uint8_t local = 0;
  std::int32_t elementCount = 0;
  std::uint8_t fromArrayWord = 0;
  const Operand* indexOperand = nullptr;  // not owned
  std::string partText1;       // at most 32 characters
  std::string partText2;       // at most 3 characters
  std::string partText3;       // at most 3 characters
  std::int32_t bitNumber = 0;
  std::uint8_t bankSpread = 0;
  std::uint8_t stackRelative = 0;
  // An array bit known by a name of its own (a local BIT, an alias of an element's bit) is a bit
  // address in the assembler: code that points FSR at its byte names that byte instead.
  std::string byteText;

  void Done() {}
  const std::string& OperandText() const { return name; }
  const std::string& OperandByteText() const { return byteText.empty() ? name : byteText; }
  const std::string& OperandSymbolName() const { return name; }
  std::int32_t OperandValue() const { return value; }
  // The value reduced to 16 bits with its sign (70000 gives 4464, -1 stays -1).
  std::int32_t OperandAddress() const { return value % 65536; }
  std::string OperandValueText() const;
  std::int32_t OperandValue2() const { return value; }
  std::int32_t OperandAddress16() const { return OperandAddress(); }
  std::string OperandAddressText() const { return std::to_string(value); }
  std::int32_t BitNumber() const;
  std::string OperandBitText() const;
  std::string OperandEmptyText(int /*ignored*/ = 0) const { return {}; }
  std::string OperandEmptyText2() const { return {}; }
  std::string PartText1() const;
  std::string PartText2() const;
  std::string PartText3() const;
  std::uint8_t OperandIsLocal() const { return local; }
  std::int32_t OperandElementCount() const { return elementCount; }
};

inline std::uint8_t OperandKind(const Operand& op) { return op.kind; }

// The value a CON or WCON expression carries: only the assembler knows the number, so a
// statement that would choose its code by the value must take code that is right for any.
inline constexpr std::int32_t kAssemblerExpression = -99999;
inline bool IsAssemblerExpression(const Operand& op) {
  return op.kind == kConstant && op.value == kAssemblerExpression;
}
// Whether the compiler knows the operand's value: every operand but such a constant.
inline bool IsValueKnown(const Operand& op) { return !IsAssemblerExpression(op); }
inline bool IsBankSpread(const Operand& op) { return op.bankSpread != 0; }
inline const Operand* ArrayIndexOperand(const Operand& op) { return op.indexOperand; }

// Constructors, one per kind. smallDevice tells InitArray whether the bank-spread rule applies.
void InitOperand(Operand& op, const std::string& name, std::int32_t value);
void InitWordVar(Operand& op, const std::string& name, std::int32_t address);
void InitByteVar(Operand& op, const std::string& name, std::int32_t address);
void InitConstant(Operand& op, const std::string& name, std::int32_t value, std::uint8_t local);
void InitFloatConstant(Operand& op, const std::string& name, std::int32_t bits, std::uint8_t local);
void InitCodeLabel(Operand& op, const std::string& name);
void InitArray(Operand& op, bool smallDevice, const std::string& name, std::int32_t address,
               std::int32_t size, const Operand* index, const std::string& part1,
               const std::string& part2, const std::string& part3, std::uint8_t local);
void InitModeRegister(Operand& op, const std::string& name, const std::string& port,
                      const std::string& readMode, const std::string& writeMode);
void InitBitVar(Operand& op, const std::string& name, const std::string& text, std::int32_t address,
                std::int32_t bit);
void InitArrayBit(Operand& op, bool smallDevice, const std::string& name, std::int32_t address,
                  const Operand* index, std::int32_t bit);

// A free run of banked RAM.
struct RamChunk {
  std::int32_t start = 0;
  std::int32_t size = 0;
};
inline RamChunk SetChunk(std::int32_t start, std::int32_t size) { return RamChunk{start, size}; }

}  // namespace vortel
