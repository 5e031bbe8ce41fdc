// The high byte of a constant loaded as a "#" literal. The assembler computes a
// text at 32 bits, so "(k >> 8)" of a value beyond 16 bits is above 255, which no literal takes:
// such a byte is masked to its 8 bits, and so is the byte of a value only the assembler knows,
// which may lie there. A known value within 16 bits keeps its text as it stands.
#pragma once

#include <cstdint>
#include <string>

#include "core/operands.hpp"

namespace vortel {

// Whether the high byte of `value` ("-" or "~" already applied) needs the mask; `known` is false
// for a constant only the assembler knows.
inline bool HighByteNeedsMask(bool known, std::int64_t value) {
  if (!known) return true;
  const std::int64_t high = value >> 8;  // the assembler's shift keeps the sign
  return high < -256 || high > 255;
}

// "(" + text + " >> 8)", with " & 255" after it where the mask is needed.
inline std::string HighByteText(const std::string& text, bool known, std::int64_t value) {
  return "(" + text + " >> 8)" + (HighByteNeedsMask(known, value) ? " & 255" : "");
}

// The same for a constant operand written without a prefix.
inline std::string HighByteText(const std::string& text, const Operand& op) {
  return HighByteText(text, IsValueKnown(op), op.OperandValue());
}

}  // namespace vortel
