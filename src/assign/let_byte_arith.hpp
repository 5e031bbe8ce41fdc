// The 8-bit multiply and divide loops, shared by the destination groups that compute one byte.
#pragma once

#include <string>
#include <string_view>

#include "core/output.hpp"

namespace vortel {

// The low byte of __PARAM1 * M into t (a register other than W, __PARAM1 and __PARAM3; M a
// register or "#" and a literal): __PARAM1 is shifted out, __PARAM3 takes the high byte, and the
// 128 put into t first leaves it into C at the end of the eighth pass.
int EmitByteMultiplyLoop(CodeSink& sink, std::string_view t, std::string_view m);

// __PARAM1 / __PARAM2 by restoring division: the quotient in __PARAM3, the remainder in
// __PARAM1 (__PARAM4 counts). A divisor of 0 skips the loop: quotient 0, remainder the dividend.
// The store that follows it must be one move of two words, which the zero test jumps to.
int EmitByteDivideLoop(CodeSink& sink);

}  // namespace vortel
