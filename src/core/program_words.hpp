// How many program words an emitted assembler line occupies.
#pragma once

#include <string_view>

namespace vortel {

// Counts the words of one line in the compiler's output form: instructions indented, labels and
// definitions in column 1, ";" comments. Compound mnemonics count their expansion: a MOV into a
// register other than W from a register or a literal, ADDB, SUBB and "JMP @x" two words; a
// conditional jump with an "@" target three; a compare-and-jump with an "@" target five.
int ProgramWords(std::string_view line);

}  // namespace vortel
