// The conditional-compilation directives: defined names, $USES, messages and the nesting
// conditions with their level stack.
#include "core/directives.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "core/name_tables.hpp"
#include "core/output.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// A defined name keeps at most this many characters, like every other name.
constexpr std::size_t kNameCap = 32;

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The leading run of letters, digits and "_" once leading blanks are gone; the rest is ignored.
// It is cut to the length a name keeps, so a long name is stored, found and removed alike.
std::string DirectiveName(std::string_view text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string();
  std::size_t end = begin;
  while (end < text.size() && IsNameChar(text[end])) ++end;
  return Cut(text.substr(begin, end - begin), kNameCap);
}

// The directive's name, or nothing after error 10 when its text starts with no name.
std::optional<std::string> RequireName(CompilerState& st, std::string_view text) {
  std::string name = DirectiveName(text);
  if (name.empty()) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return std::nullopt;
  }
  return name;
}

std::size_t Level(const CompilerState& st) { return static_cast<std::size_t>(st.CondDepth); }

// Opens a conditional level and evaluates its condition when the enclosing part is compiled.
// evaluate returns the condition, or nothing when the directive is faulty (it has reported the
// fault; the level stays open and the lines go on being compiled up to its $ELSE).
// Levels beyond the capacity are still counted, so every $ENDIF closes its own level, but they
// keep no state and leave CondActive as it is.
template <typename Evaluate>
bool OpenLevel(CompilerState& st, bool negate, Evaluate evaluate) {
  ++st.CondDepth;
  if (st.CondDepth > kMaxCondDepth) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  st.CondSaved[Level(st)] = st.CondActive ? 1 : 0;
  // Cleared first, so a faulty directive never picks up what an earlier level left here.
  st.CondElseState[Level(st)] = 0;
  if (!st.CondActive) {
    // Inside a part that is not compiled the whole level stays out, its $ELSE part included.
    return true;
  }
  std::optional<bool> condition = evaluate();
  if (!condition) return false;
  bool c = negate ? !*condition : *condition;
  st.CondActive = c;
  st.CondElseState[Level(st)] = c ? 0 : 1;
  return true;
}

std::optional<bool> IsNameDefined(CompilerState& st, const std::string& argument) {
  std::optional<std::string> name = RequireName(st, argument);
  if (!name) return std::nullopt;
  return IsDefined(st, *name);
}

// A routine or task counts as used once it is called, named by TASKS or given to $USES.
bool IsNameUsed(const CompilerState& st, const std::string& argument) {
  bool used = false;
  if (int sub = FindSub(st, argument); sub != 0) {
    used = st.SubTable[static_cast<std::size_t>(sub - 1)].Used != 0;
  } else if (int task = FindTask(st, argument); task != 0) {
    used = st.TaskTable[static_cast<std::size_t>(task - 1)].Used != 0;
  }
  return used || FindInUsesList(st, argument) != 0;
}

// ---------------------------------------------------------------------------------------------
// $IFFREQ

enum class FreqOp { kEqual, kNotEqual, kGreater, kLess, kGreaterEqual, kLessEqual };

struct FreqTest {
  FreqOp op;
  std::int64_t number;
};

bool IsOperatorChar(char c) { return c == '<' || c == '=' || c == '>'; }

// Reads one operator and its number at pos (which holds "<", "=" or ">"). The digits up to the
// first other character form the number; none give 0, and a number too large saturates.
FreqTest ReadFreqTest(const std::string& text, std::size_t& pos) {
  char first = text[pos++];
  char next = pos < text.size() ? text[pos] : '\0';
  FreqOp op = first == '=' ? FreqOp::kEqual : first == '<' ? FreqOp::kLess : FreqOp::kGreater;
  if (first == '<' && next == '>') {
    op = FreqOp::kNotEqual;
    ++pos;
  } else if (first == '<' && next == '=') {
    op = FreqOp::kLessEqual;
    ++pos;
  } else if (first == '>' && next == '=') {
    op = FreqOp::kGreaterEqual;
    ++pos;
  }
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t number = 0;
  for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
    std::int64_t digit = text[pos] - '0';
    number = number > (kMax - digit) / 10 ? kMax : number * 10 + digit;
  }
  return {op, number};
}

bool Holds(std::int64_t freq, const FreqTest& test) {
  switch (test.op) {
    case FreqOp::kEqual: return freq == test.number;
    case FreqOp::kNotEqual: return freq != test.number;
    case FreqOp::kGreater: return freq > test.number;
    case FreqOp::kLess: return freq < test.number;
    case FreqOp::kGreaterEqual: return freq >= test.number;
    case FreqOp::kLessEqual: return freq <= test.number;
  }
  return false;
}

// One or two tests of the clock frequency, as in ">=4_000_000 <20_000_000"; "_" and blanks
// anywhere are ignored.
std::optional<bool> FreqCondition(CompilerState& st, const std::string& argument) {
  std::string text;
  for (char c : argument) {
    if (c != '_' && c != ' ') text.push_back(c);
  }
  if (text.empty() || !IsOperatorChar(text[0])) {
    ReportError(st, Err::kSyntaxError, 0);
    return std::nullopt;
  }
  std::size_t pos = 0;
  bool c = Holds(st.Freq, ReadFreqTest(text, pos));
  if (pos < text.size()) {
    if (IsOperatorChar(text[pos])) {
      c = c && Holds(st.Freq, ReadFreqTest(text, pos));
    } else {
      ReportError(st, Err::kSyntaxError, 0);  // only the first test counts
    }
  }
  return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Nesting conditions

bool HandleIfDefDirective(CompilerState& st, const std::string& argument) {
  return OpenLevel(st, false, [&] { return IsNameDefined(st, argument); });
}

bool HandleIfNDefDirective(CompilerState& st, const std::string& argument) {
  return OpenLevel(st, true, [&] { return IsNameDefined(st, argument); });
}

bool HandleIfFreqDirective(CompilerState& st, const std::string& argument) {
  return OpenLevel(st, false, [&] { return FreqCondition(st, argument); });
}

bool HandleIfUsedDirective(CompilerState& st, const std::string& argument) {
  return OpenLevel(st, false, [&] { return std::optional<bool>(IsNameUsed(st, argument)); });
}

bool HandleIfNUsedDirective(CompilerState& st, const std::string& argument) {
  return OpenLevel(st, true, [&] { return std::optional<bool>(IsNameUsed(st, argument)); });
}

void HandleElseDirective(CompilerState& st) {
  // Without an open level, or on a level beyond the capacity, there is nothing to switch.
  if (st.CondDepth < 1 || st.CondDepth > kMaxCondDepth) return;
  st.CondActive = st.CondElseState[Level(st)] != 0;
}

void HandleEndIfDirective(CompilerState& st) {
  if (st.CondDepth <= 0) {
    st.CondActive = true;
    return;
  }
  if (st.CondDepth <= kMaxCondDepth) st.CondActive = st.CondSaved[Level(st)] != 0;
  --st.CondDepth;
}

// ---------------------------------------------------------------------------------------------
// Defined names, $USES and messages

bool HandleDefineDirective(CompilerState& st, const std::string& argument) {
  if (static_cast<int>(st.DefineTable.size()) >= kMaxDefines) {
    ReportError(st, Err::kTooManyDefines, 0);
    return false;
  }
  if (std::optional<std::string> name = RequireName(st, argument)) {
    AddDefine(st, *name);
    return true;
  }
  return false;
}

bool HandleUndefineDirective(CompilerState& st, const std::string& argument) {
  if (std::optional<std::string> name = RequireName(st, argument)) {
    RemoveDefine(st, *name);
    return true;
  }
  return false;
}

bool HandleUsesDirective(CompilerState& st, const std::string& argument) {
  if (int sub = FindSub(st, argument); sub != 0) {
    SubAt(st, sub).Used = 1;
    return true;
  } else if (int task = FindTask(st, argument); task != 0) {
    TaskAt(st, task).Used = 1;
    return true;
  } else if (static_cast<int>(st.UsesList.size()) >= kMaxUses) {
    ReportError(st, Err::kTooManySubs, 0);
  } else {
    // Not searched first: a name not yet declared takes a place each time it is given.
    st.UsesList.push_back(Cut(UpperCaseText(argument), kNameCap));
  }
  return false;
}

bool HandleWarningDirective(CompilerState& st, const std::string& argument) {
  ReportWarningText(st, Warn::kDirectiveWarning, argument);
  return false;
}

bool HandleErrorDirective(CompilerState& st, const std::string& argument) {
  ReportErrorText(st, Err::kDirectiveError, argument);
  return false;
}

}  // namespace vortel
