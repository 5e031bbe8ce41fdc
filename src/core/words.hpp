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

// What a word outside the table reads as: no text (nor prefix), the neutral operand.
const std::string& NoWordText();
const Operand& NeutralOperand();

// Inline: the statement compilers read words all the time.
inline bool IsWordSlot(int i) { return i >= 0 && i <= kCommentSlot; }
inline const std::string& WordText(const CompilerState& st, int i) {
  return IsWordSlot(i) ? st.ParamText[static_cast<std::size_t>(i)] : NoWordText();
}
inline const std::string& WordPrefix(const CompilerState& st, int i) {
  return IsWordSlot(i) ? st.ParamPrefix[static_cast<std::size_t>(i)] : NoWordText();
}
// The operand of word i; a word that carries none reads as the neutral operand.
inline const Operand& WordOperand(const CompilerState& st, int i) {
  const Operand* op = IsWordSlot(i) ? st.Operands[static_cast<std::size_t>(i)] : nullptr;
  return op != nullptr ? *op : NeutralOperand();
}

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
