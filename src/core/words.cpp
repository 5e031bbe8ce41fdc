/*
 * Edits the words of the current line, held in four parallel arrays of the compiler state. An edit
 * moves a slot's text, prefix, operand and owned flag together, so that they keep describing one
 * word. Removal and insertion also adjust ParamCount; an exchange leaves it alone.
 */
#include "core/words.hpp"

#include <algorithm>
#include <utility>

namespace vortel {

namespace {

bool InTable(int i) { return i >= 0 && i <= kCommentSlot; }
std::size_t Slot(int i) { return static_cast<std::size_t>(i); }

// Handed out by reference, so both need static lifetime.
const std::string kNoText;
const Operand kNeutralOperand{};

}  // namespace

const std::string& NoWordText() { return kNoText; }
const Operand& NeutralOperand() { return kNeutralOperand; }

void ExchangeWords(CompilerState& st, int i, int j) {
  if (!InTable(i) || !InTable(j)) return;
  MarkWordUsed(st, std::max(i, j));
  std::swap(st.Operands[Slot(i)], st.Operands[Slot(j)]);
  std::swap(st.ParamText[Slot(i)], st.ParamText[Slot(j)]);
  std::swap(st.OperandOwned[Slot(i)], st.OperandOwned[Slot(j)]);
  std::swap(st.ParamPrefix[Slot(i)], st.ParamPrefix[Slot(j)]);
}

void RemoveWord(CompilerState& st, int j) {
  if (j < 1 || j > st.ParamCount) return;
  for (int k = j; k < st.ParamCount; ++k) {
    auto a = static_cast<std::size_t>(k);
    st.ParamText[a] = std::move(st.ParamText[a + 1]);
    st.ParamPrefix[a] = std::move(st.ParamPrefix[a + 1]);
    st.Operands[a] = st.Operands[a + 1];
    st.OperandOwned[a] = st.OperandOwned[a + 1];
  }
  auto last = static_cast<std::size_t>(st.ParamCount);
  st.ParamText[last].clear();
  st.ParamPrefix[last].clear();
  // The vacated slot returns to the placeholder, so no stale operand stays behind the shorter
  // line.
  st.Operands[last] = st.Temp;
  st.OperandOwned[last] = 0;
  --st.ParamCount;
}

void InsertWord(CompilerState& st, int j, const std::string& text) {
  if (j < 1) return;
  int count = std::min(st.ParamCount + 1, kMaxWords);
  MarkWordUsed(st, std::max(count, j));  // j may lie past the end
  // Runs downward so that a slot is copied before it is overwritten: with 3 words and j = 2, 3
  // goes to 4, then 2 to 3.
  for (int k = count; k > j; --k) {
    auto a = static_cast<std::size_t>(k);
    st.ParamText[a] = st.ParamText[a - 1];
    st.ParamPrefix[a] = st.ParamPrefix[a - 1];
    st.Operands[a] = st.Operands[a - 1];
    st.OperandOwned[a] = st.OperandOwned[a - 1];
  }
  if (j > kMaxWords) return;
  auto a = static_cast<std::size_t>(j);
  st.ParamText[a] = text;
  st.ParamPrefix[a].clear();
  st.Operands[a] = st.Temp;
  st.OperandOwned[a] = 0;
  // Grows by at most one: 3 words and j = 6 fill slot 6 but count 4.
  st.ParamCount = count;
}

}  // namespace vortel
