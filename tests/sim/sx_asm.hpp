// Assembler for the part of the SX assembler language that the compiler emits.
#pragma once

#include <string_view>

#include "sx_program.hpp"

namespace sxbench {

// Assembles a whole .SRC text in two passes. Throws BenchError listing every error with its line:
// unknown mnemonics, operand forms the chip does not have, unknown symbols, " ERROR" lines that
// the compiler wrote, words outside program memory.
Program assemble(std::string_view source);

}  // namespace sxbench
