// The keyword dispatch: the fixed order in which a line is offered to the statement compilers.
#pragma once

#include <span>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

enum class MatchRule {
  kKeyword,         // the word, upper-cased, equals the keyword
  kExact,           // the word equals the keyword as written
  kSubInterrupt,    // word 1 is SUB and word 2 is INTERRUPT
  kSubOther,        // word 1 is SUB and word 2 anything else
};

struct DispatchRow {
  int word;                 // which word is compared: 1, or 2 for declarations
  std::string_view keyword;
  MatchRule rule;
  bool (*handler)(CompilerState&);  // true when it took the line
};

std::span<const DispatchRow> DispatchTable();
// Whether the row's test takes the current line (before its handler is asked).
bool RowMatches(const CompilerState& st, const DispatchRow& row);
// Offers the line to the rows in order until one handler takes it (returns true).
bool DispatchLine(CompilerState& st);

}  // namespace vortel
