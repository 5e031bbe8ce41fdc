// The 8-bit multiply and divide loops, shared by the destination groups that compute one byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/operands.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// The low byte of __PARAM1 * M into t (a register other than W, __PARAM1 and __PARAM3; M a
// register or "#" and a literal): __PARAM1 is shifted out, __PARAM3 takes the high byte, and the
// 128 put into t first leaves it into C at the end of the eighth pass.
int EmitByteMultiplyLoop(CodeSink& sink, std::string_view t, std::string_view m);

// __PARAM1 / __PARAM2 by restoring division: the quotient in __PARAM3, the remainder in
// __PARAM1 (__PARAM4 counts). A divisor of 0 skips the loop: quotient 0, remainder the dividend.
// The store that follows it must be one move of two words, which the zero test jumps to.
int EmitByteDivideLoop(CodeSink& sink);

// The multiplier M of the loop above for word 6 (kind, its text b, its operand c): a byte, the
// low byte of a word, an element loaded into __PARAM2, or "#" and the literal that constant()
// writes for c. Anything else is refused (error 6) and multiplies by "#0".
std::string ByteMultiplierOperand(CompilerState& st, CodeSink& sink, std::uint8_t kind, const std::string& b,
                                  const Operand& c, std::string (*constant)(const Operand&));

// The dividend of the divide loop above, word 4 (kind, its text a, its operand c), into
// __PARAM1: a byte, an element, or the literal that constant() writes for c. Anything else is
// refused (error 5).
void LoadByteDividend(CompilerState& st, CodeSink& sink, std::uint8_t kind, const std::string& a, const Operand& c,
                      std::string (*constant)(const Operand&));

// Whether ABS or SGN takes word 5: a byte, an element or a constant; anything else is refused
// (error 6). An element takes its prefix through the loader, a constant into its value.
bool ByteUnaryOperandTakes(CompilerState& st);

}  // namespace vortel
