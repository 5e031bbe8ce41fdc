// The one accessor for the words of the current line (ParamText, ParamPrefix, Operands), and the
// operations that change them. One rule for a missing word: an index outside the word table
// reads as an empty text, no prefix and the neutral operand (an unknown word with no text), so a
// statement may look past the end of its line without a check of its own.
#pragma once

#include <string>

#include "core/operands.hpp"
#include "core/state.hpp"

namespace vortel {

// Notes that slot i of the word table was written, so that the reset before the next line reaches
// it. Everything that writes a slot beyond the line's word count calls it.
inline void MarkWordUsed(CompilerState& st, int i) {
  if (i > st.WordSlotsUsed) st.WordSlotsUsed = i < kMaxWords ? i : kMaxWords;
}
// The slots a reset or a sweep of the current line must visit: those written, those counted.
inline int WordSlotsInUse(const CompilerState& st) {
  int n = st.WordSlotsUsed > st.ParamCount ? st.WordSlotsUsed : st.ParamCount;
  return n < kMaxWords ? n : kMaxWords;
}

const std::string& WordText(const CompilerState& st, int i);
const std::string& WordPrefix(const CompilerState& st, int i);
// The operand of word i; a word that carries none reads as the neutral operand.
const Operand& WordOperand(const CompilerState& st, int i);

// Exchanges words i and j: operand, text, ownership and unary prefix (a prefix belongs to its
// word and travels with it). A statement compiler that exchanges words and then declines the
// line exchanges them back.
void ExchangeWords(CompilerState& st, int i, int j);
// Removes word j: the later words move down one place with their text, prefix, operand and
// owned flag.
void RemoveWord(CompilerState& st, int j);
// Inserts an empty word (placeholder operand, no prefix, not owned) at position j. A word pushed
// past 127 is dropped; the comment slot is never written.
void InsertWord(CompilerState& st, int j, const std::string& text);

}  // namespace vortel
