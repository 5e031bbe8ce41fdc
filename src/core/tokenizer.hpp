// Splits one source line into its indentation, words and comment.
#pragma once

#include <string_view>

#include "core/state.hpp"

namespace vortel {

// Blank and TAB only separate words; every other delimiter is a word of its own.
bool IsDelimiter(char c);
// Whether a and b written together form one operator word ("<=", "//", "&~" ...).
bool IsTwoCharOperator(char a, char b);

// First half: clears the word table, cuts the comment into entry 128, trims LineBuf and moves
// its indentation into entry 0.
void TokenizeFirstHalf(CompilerState& st);
// Second half: splits what is left of LineBuf into words 1..ParamCount, replacing every word
// that names a text constant by its text.
void TokenizeSecondHalf(CompilerState& st);

}  // namespace vortel
