/*
 * Finds the statement compiler for a source line by comparing its first two words with a table of
 * keywords. The table order is the priority order, and lookup tables computed at compile time
 * narrow each line to the few rows its words can match. DispatchLine takes the candidates for word
 * 1 and word 2 from RowsFor, merges them back into table order, and calls each matching handler
 * until one returns true. A handler that returns false passes the line on to the next matching
 * row, and DispatchLine returns false when no row takes it.
 */
#include "core/dispatch.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

#include "core/handlers.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// A table handler receives only the compiler state, so statements that share one compile function
// need a wrapper to fix the extra argument: 0 for the plain form and 1 for the INC form.
bool ReadPlain(CompilerState& st) { return CompileReadStatement(st, 0); }
bool ReadInc(CompilerState& st) { return CompileReadStatement(st, 1); }
bool CreadPlain(CompilerState& st) { return CompileCreadStatement(st, 0); }
bool CreadInc(CompilerState& st) { return CompileCreadStatement(st, 1); }
// Here the extra argument is the timer number, so TIMER1 and TIMER2 share one implementation.
bool Timer1(CompilerState& st) { return CompileTimerStatement(st, 1); }
bool Timer2(CompilerState& st) { return CompileTimerStatement(st, 2); }

// An ENDSUB that closes an interrupt body gets the interrupt return first wherever its end can be
// reached: without any RETURNINT, or when a label followed the last one (the ENDSUB's own
// RETP would leave the interrupt as if from a call).
bool EndSubRow(CompilerState& st) {
  // Remembers whether the interrupt return took the line, so the row still reports success if
  // CompileEndSub then returns false.
  bool taken = false;
  if (st.Body.InInterruptSub && (!st.Body.ReturnSeen || !st.Flow.Unreachable)) {
    taken = CompileReturnIntStatement(st);
    // Set before CompileEndSub runs, so from there on the body counts as having its interrupt
    // return.
    st.Body.ReturnSeen = true;
  }
  const bool ended = CompileEndSub(st);
  // Cleared whatever CompileEndSub returned, and only after it ran; otherwise the next ENDSUB
  // would be treated as the end of an interrupt body.
  st.Body.InInterruptSub = false;
  return taken || ended;
}

using R = MatchRule;

// Order decides when both words are keywords: with ID as word 1 and VAR as word 2, the VAR row at
// index 0 is tried before the ID row at index 85, so the line is first offered as a declaration.
// The size must match the rows: too many rows do not compile, and a size set too high leaves empty
// rows that the static_assert below rejects.
constexpr std::array<DispatchRow, 113> kRows{{
    {2, "VAR", R::kKeyword, CompileVarDeclaration},
    {1, "\\", R::kExact, PassAsmLine},
    {2, "PIN", R::kKeyword, CompilePinDeclaration},
    {2, "CON", R::kKeyword, CompileConDeclaration},
    {2, "WCON", R::kKeyword, CompileWconDeclaration},
    {2, "FUNC", R::kKeyword, CompileFuncDeclaration},
    {2, "TASK", R::kKeyword, CompileTaskDeclaration},
    {1, "TASK", R::kKeyword, BeginTaskBody},
    {1, "ENDTASK", R::kKeyword, CompileEndTask},
    {1, "INTERRUPT", R::kKeyword, CompileInterruptStatement},
    {2, "SUB", R::kKeyword, CompileSubDeclaration},
    {1, "SUB", R::kSubInterrupt, CompileInterruptSub},
    {1, "SUB", R::kSubOther, BeginSubBody},
    {1, "BANK", R::kKeyword, CompileBankStatement},
    {1, "ASM", R::kKeyword, BeginAsmBlock},
    {1, "ENDASM", R::kKeyword, EndAsmBlock},
    {1, "REM", R::kKeyword, CompileRemStatement},
    {1, "FUNC", R::kKeyword, BeginFuncBody},
    {1, "ENDSUB", R::kKeyword, EndSubRow},
    {1, "ENDFUNC", R::kKeyword, CompileEndFunc},
    {1, "STACK", R::kKeyword, CompileStackDeclaration},
    {1, "BRANCH", R::kKeyword, CompileBranchStatement},
    {1, "LOOKUP", R::kKeyword, CompileLookupStatement},
    {1, "LOOKDOWN", R::kKeyword, CompileLookdownStatement},
    {1, "GET", R::kKeyword, CompileGetStatement},
    {1, "PUT", R::kKeyword, CompilePutStatement},
    {1, "STR", R::kKeyword, CompileStrStatement},
    {1, "HEXSTR", R::kKeyword, CompileHexStrStatement},
    {1, "VAL", R::kKeyword, CompileValStatement},
    {1, "HEXVAL", R::kKeyword, CompileHexValStatement},
    {1, "DEVICE", R::kKeyword, CompileDeviceStatement},
    {1, "PROGRAM", R::kKeyword, CompileProgramStatement},
    {1, "INCLUDE", R::kKeyword, CompileIncludeStatement},
    {1, "LOAD", R::kKeyword, CompileLoadStatement},
    {1, "RETURNINT", R::kKeyword, CompileReturnIntStatement},
    {1, "PAUSE", R::kKeyword, CompilePauseStatement},
    {1, "PAUSEUS", R::kKeyword, CompilePauseUsStatement},
    {1, "PAUSETICKS", R::kKeyword, CompilePauseTicksStatement},
    {1, "END", R::kKeyword, CompileEndStatement},
    {1, "INC", R::kKeyword, CompileIncStatement},
    {1, "DEC", R::kKeyword, CompileDecStatement},
    {1, "HIGH", R::kKeyword, CompileHighStatement},
    {1, "LOW", R::kKeyword, CompileLowStatement},
    {1, "TOGGLE", R::kKeyword, CompileToggleStatement},
    {1, "GOTO", R::kKeyword, CompileGotoStatement},
    {1, "GOSUB", R::kKeyword, CompileGosubStatement},
    {1, "RETURN", R::kKeyword, CompileReturnStatement},
    {1, "SLEEP", R::kKeyword, CompileSleepStatement},
    {1, "LET", R::kKeyword, CompileLetStatement},
    {1, "IF", R::kKeyword, CompileIfStatement},
    {1, "ELSE", R::kKeyword, CompileElseStatement},
    {1, "ELSEIF", R::kKeyword, CompileElseIfStatement},
    {1, "ENDIF", R::kKeyword, CompileEndIfStatement},
    {1, "DO", R::kKeyword, CompileDoStatement},
    {1, "LOOP", R::kKeyword, CompileLoopStatement},
    {1, "FOR", R::kKeyword, CompileForStatement},
    {1, "NEXT", R::kKeyword, CompileNextStatement},
    {1, "RESETWDT", R::kKeyword, CompileResetWdtStatement},
    {1, "ADDRESS", R::kKeyword, CompileAddressStatement},
    {1, "DATA", R::kKeyword, CompileDataStatement},
    {1, "WDATA", R::kKeyword, CompileWdataStatement},
    {1, "READ", R::kKeyword, ReadPlain},
    {1, "READINC", R::kKeyword, ReadInc},
    {1, "CDATA", R::kKeyword, CompileCdataStatement},
    {1, "CREAD", R::kKeyword, CreadPlain},
    {1, "CREADINC", R::kKeyword, CreadInc},
    {1, "RANDOM", R::kKeyword, CompileRandomStatement},
    {1, "FREQ", R::kKeyword, CompileFreqStatement},
    {1, "SEROUT", R::kKeyword, CompileSeroutStatement},
    {1, "SERIN", R::kKeyword, CompileSerinStatement},
    {1, "SHIFTOUT", R::kKeyword, CompileShiftoutStatement},
    {1, "SHIFTIN", R::kKeyword, CompileShiftinStatement},
    {1, "RCTIME", R::kKeyword, CompileRctimeStatement},
    {1, "PWM", R::kKeyword, CompilePwmStatement},
    {1, "PULSIN", R::kKeyword, CompilePulsinStatement},
    {1, "PULSOUT", R::kKeyword, CompilePulsoutStatement},
    {1, "INPUT", R::kKeyword, CompileInputStatement},
    {1, "OUTPUT", R::kKeyword, CompileOutputStatement},
    {1, "REVERSE", R::kKeyword, CompileReverseStatement},
    {1, "FREQOUT", R::kKeyword, CompileFreqoutStatement},
    {1, "SOUND", R::kKeyword, CompileSoundStatement},
    {1, "IRC_CAL", R::kKeyword, CompileIrcCalStatement},
    {1, "BREAK", R::kKeyword, CompileBreakStatement},
    {1, "WATCH", R::kKeyword, CompileWatchStatement},
    {1, "DJNZ", R::kKeyword, CompileDjnzStatement},
    {1, "ID", R::kKeyword, CompileIdStatement},
    {1, "SWAP", R::kKeyword, CompileSwapStatement},
    {1, "I2CSTART", R::kKeyword, CompileI2cStartStatement},
    {1, "I2CSTOP", R::kKeyword, CompileI2cStopStatement},
    {1, "I2CSEND", R::kKeyword, CompileI2cSendStatement},
    {1, "I2CRECV", R::kKeyword, CompileI2cRecvStatement},
    {1, "I2CSPEED", R::kKeyword, CompileI2cSpeedStatement},
    {1, "OWRESET", R::kKeyword, CompileOwResetStatement},
    {1, "OWRDBIT", R::kKeyword, CompileOwRdBitStatement},
    {1, "OWRDBYTE", R::kKeyword, CompileOwRdByteStatement},
    {1, "OWWRBIT", R::kKeyword, CompileOwWrBitStatement},
    {1, "OWWRBYTE", R::kKeyword, CompileOwWrByteStatement},
    {1, "EXIT", R::kKeyword, CompileExitStatement},
    {1, "COUNT", R::kKeyword, CompileCountStatement},
    {1, "ON", R::kKeyword, CompileOnStatement},
    {1, "TIMER1", R::kKeyword, Timer1},
    {1, "TIMER2", R::kKeyword, Timer2},
    {1, "COMPARE", R::kKeyword, CompileCompareStatement},
    {1, "PULLUP", R::kKeyword, CompilePullupStatement},
    {1, "SCHMITT", R::kKeyword, CompileSchmittStatement},
    {1, "CMOS", R::kKeyword, CompileCmosStatement},
    {1, "TTL", R::kKeyword, CompileTtlStatement},
    {1, "NOP", R::kKeyword, CompileNopStatement},
    {1, "ANALOGIN", R::kKeyword, CompileAnalogInStatement},
    {1, "XOUT", R::kKeyword, CompileXoutStatement},
    {1, "PUTBIT", R::kKeyword, CompilePutBitStatement},
    {1, "GETBIT", R::kKeyword, CompileGetBitStatement},
    {1, "TASKS", R::kKeyword, CompileTasksStatement},
}};

// The rows by the word they compare, the first letter of their keyword and the keyword, each
// keyword's rows in table order: a line is offered only to the rows whose keyword its word 1 or
// word 2 spells.
constexpr std::size_t kFirstChars = 256;

// Word 1 uses buckets 0-255 and word 2 uses 256-511. For VAR as word 2, 'V' is 86, which gives 256
// + 86 = 342. The cast to unsigned char keeps characters above 127 from becoming negative offsets.
constexpr std::size_t Bucket(int word, char first) {
  return static_cast<std::size_t>(word - 1) * kFirstChars + static_cast<unsigned char>(first);
}

// Row numbers sorted for lookup, while kRows itself keeps its priority order. Entries are single
// bytes, which is enough for 113 rows; a table of more than 256 would need a wider type here and
// in kBucketStart.
constexpr std::array<std::uint8_t, kRows.size()> kIndex = [] {
  std::array<std::uint8_t, kRows.size()> index{};
  for (std::size_t i = 0; i < index.size(); ++i) index[i] = static_cast<std::uint8_t>(i);
  std::sort(index.begin(), index.end(), [](std::uint8_t a, std::uint8_t b) {
    const DispatchRow& x = kRows[a];
    const DispatchRow& y = kRows[b];
    // Word first, then keyword, gives ascending bucket numbers, which the single sweep in
    // kBucketStart depends on.
    if (x.word != y.word) return x.word < y.word;
    if (x.keyword != y.keyword) return x.keyword < y.keyword;
    // std::sort does not keep equal elements in order, so the row number breaks ties. The two SUB
    // rows for word 1 thus stay as 11, 12, and DispatchLine can merge lists that are already
    // ascending.
    return a < b;
  });
  return index;
}();

// Where each (word, first letter) bucket of kIndex starts; bucket b ends where b + 1 starts.
constexpr std::array<std::uint8_t, 2 * kFirstChars + 1> kBucketStart = [] {
  std::array<std::uint8_t, 2 * kFirstChars + 1> start{};
  std::size_t k = 0;
  for (std::size_t b = 0; b < 2 * kFirstChars; ++b) {
    // An empty bucket gets the same start as the next one, so its range is empty. The seven word 2
    // rows occupy positions 106-112 of kIndex: bucket 323 (word 2, 'C') starts at 106 with CON,
    // and bucket 324 starts at 107.
    start[b] = static_cast<std::uint8_t>(k);
    while (k < kIndex.size() && Bucket(kRows[kIndex[k]].word, kRows[kIndex[k]].keyword[0]) == b) ++k;
  }
  // The extra closing entry, 113 here, lets the last bucket find its end through b + 1 like the
  // others.
  start[2 * kFirstChars] = static_cast<std::uint8_t>(k);
  return start;
}();

// Currently 10, from PAUSETICKS. It is computed from the table, so a longer keyword raises the
// limit in RowsFor by itself.
constexpr std::size_t kLongestKeyword = [] {
  std::size_t n = 0;
  for (const DispatchRow& row : kRows) n = std::max(n, row.keyword.size());
  return n;
}();

// Bucket and the sweep rely on both conditions: another word number would fall outside the 512
// buckets, and an empty keyword has no first letter to sort by.
static_assert([] {
  for (const DispatchRow& row : kRows) {
    if (row.word != 1 && row.word != 2) return false;
    if (row.keyword.empty()) return false;
  }
  return true;
}(), "every row compares word 1 or 2 with a keyword");

// The rows that compare word `word` with the keyword the text spells (in any case), in table
// order; none for an empty text or one longer than every keyword.
std::span<const std::uint8_t> RowsFor(int word, std::string_view text) {
  // The empty test also protects text[0] below; the length test turns away long names without a
  // search.
  if (text.empty() || text.size() > kLongestKeyword) return {};
  char first = text[0];
  // Table keywords are upper case, so the first letter is folded before choosing the bucket; the
  // rest of the word is left to EqualsUpper.
  if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
  const std::size_t b = Bucket(word, first);
  const std::uint8_t* begin = kIndex.data() + kBucketStart[b];
  const std::uint8_t* end = kIndex.data() + kBucketStart[b + 1];
  while (begin != end && (kRows[*begin].keyword.size() != text.size() ||
                          !EqualsUpper(text, kRows[*begin].keyword)))
    ++begin;
  // Extends the match over every row with the same keyword, as for SUB with its two rows. If
  // nothing matched, begin already equals end, the loop does not run and the result is empty.
  const std::uint8_t* last = begin;
  while (last != end && kRows[*last].keyword == kRows[*begin].keyword) ++last;
  return {begin, last};
}

}  // namespace

// RowsFor has already matched the keyword, but the rule still has to be checked: it alone
// separates the two SUB rows, which differ in whether word 2 is INTERRUPT.
bool RowMatches(const CompilerState& st, const DispatchRow& row) {
  const std::string& word = st.ParamText[static_cast<std::size_t>(row.word)];
  switch (row.rule) {
    case MatchRule::kExact:
      return word == row.keyword;
    case MatchRule::kKeyword:
      return EqualsUpper(word, row.keyword);
    case MatchRule::kSubInterrupt:
      return EqualsUpper(word, row.keyword) && EqualsUpper(st.ParamText[2], "INTERRUPT");
    case MatchRule::kSubOther:
      return EqualsUpper(word, row.keyword) && !EqualsUpper(st.ParamText[2], "INTERRUPT");
  }
  // Reached only if the rule holds a value outside the four cases; such a row matches nothing.
  return false;
}

// The view refers to a constant with static storage, so it stays valid for the whole run, and its
// rows come in priority order.
std::span<const DispatchRow> DispatchTable() { return kRows; }

bool DispatchLine(CompilerState& st) {
  // The rows of word 1's keyword and of word 2's, merged back into table order.
  std::span<const std::uint8_t> one = RowsFor(1, st.ParamText[1]);
  // Both lists are chosen before any handler runs, whereas RowMatches reads ParamText again for
  // each row.
  std::span<const std::uint8_t> two = RowsFor(2, st.ParamText[2]);
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < one.size() || j < two.size()) {
    std::uint8_t r;
    // Takes the smaller row number next. With lists {85} and {0}, as for ID and VAR, the order is
    // 0, then 85. The numbers cannot be equal, because a row compares either word 1 or word 2.
    if (j == two.size() || (i < one.size() && one[i] < two[j])) {
      r = one[i++];
    } else {
      r = two[j++];
    }
    const DispatchRow& row = kRows[r];
    // The handler runs only after the rule holds, and its result decides whether the search goes
    // on. A handler that returns false may therefore be followed by another one on the same line.
    if (RowMatches(st, row) && row.handler(st)) return true;
  }
  // Also the result when neither word is a keyword: both lists are empty and the loop does not
  // run.
  return false;
}

}  // namespace vortel
