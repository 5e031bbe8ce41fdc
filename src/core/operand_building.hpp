// Gives every word of the line an operand and rewrites the line: prefixes, implied LET and
// GOSUB, and the folds of "@", "(index)" and ".bit".
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/state.hpp"
#include "core/words.hpp"

namespace vortel {

// Makes an operand owned by the current line (released at the line's end).
Operand* NewLineOperand(CompilerState& st);

// Reads a number the way source words are read: decimal, or hexadecimal after "$" or "0x",
// up to the first character that does not belong to it; 32 bits, wrapping.
std::int32_t ParseIntegerWord(const std::string& text);
// Parses a fractional constant's text into the bits of the nearest single-precision number.
bool ParseFraction(const std::string& text, std::int32_t& bits);

// The value of word i when it is an integer constant, with its unary prefix applied ("-"
// negates, "~" complements), in full: a count written -1 is not taken as 1, nor one of 65537.
// Nothing for any other word.
std::optional<std::int64_t> IntegerConstantValue(const CompilerState& st, int i);

void BuildOperands(CompilerState& st);
void RewriteLine(CompilerState& st);

}  // namespace vortel
