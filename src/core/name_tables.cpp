/*
 * Keeps the compiler's name lists and searches them by linear scan without regard to case. The
 * subroutine, task and $USES lookups share one template and answer with a position counted from 1,
 * which SubAt and TaskAt turn back into the entry itself. The defines are a plain list of names,
 * where adding, removing and testing each compare upper-cased copies, so the spelling that was
 * stored does not matter.
 */
#include "core/name_tables.hpp"

#include "core/text.hpp"

namespace vortel {

namespace {
template <typename Table, typename NameOf>
int FindIn(const Table& table, std::string_view name, NameOf nameOf) {
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::string& entry = nameOf(table[i]);
    // Comparing the lengths first rejects most entries cheaply; the first match wins.
    if (entry.size() == name.size() && EqualsUpper(name, entry)) return static_cast<int>(i) + 1;
  }
  return 0;
}
}  // namespace

int FindSub(const CompilerState& st, std::string_view name) {
  return FindIn(st.SubTable, name, [](const SubEntry& e) -> const std::string& { return e.Name; });
}

int FindTask(const CompilerState& st, std::string_view name) {
  return FindIn(st.TaskTable, name, [](const TaskEntry& e) -> const std::string& { return e.Name; });
}

int FindInUsesList(const CompilerState& st, std::string_view name) {
  return FindIn(st.UsesList, name, [](const std::string& e) -> const std::string& { return e; });
}

// The index must come from a successful find: 0 would wrap to the largest size_t and index outside
// the table.
SubEntry& SubAt(CompilerState& st, int index) { return st.SubTable[static_cast<std::size_t>(index - 1)]; }
TaskEntry& TaskAt(CompilerState& st, int index) { return st.TaskTable[static_cast<std::size_t>(index - 1)]; }

bool AddDefine(CompilerState& st, std::string_view name, bool evenWhenFull) {
  std::string key = UpperCaseText(name);
  for (std::string& entry : st.DefineTable) {
    if (UpperCaseText(entry) == key) {
      // A redefinition takes over the new spelling in place, so it succeeds even when the table is
      // full.
      entry = Cut(name, 32);
      return true;
    }
  }
  if (!evenWhenFull && static_cast<int>(st.DefineTable.size()) >= kMaxDefines) return false;
  st.DefineTable.push_back(Cut(name, 32));
  return true;
}

void RemoveDefine(CompilerState& st, std::string_view name) {
  std::string key = UpperCaseText(name);
  for (auto it = st.DefineTable.begin(); it != st.DefineTable.end(); ++it) {
    if (UpperCaseText(*it) == key) {
      // The erase invalidates the iterator, so the function returns at once; an absent name
      // changes nothing.
      st.DefineTable.erase(it);
      return;
    }
  }
}

bool IsDefined(const CompilerState& st, std::string_view name) {
  std::string key = UpperCaseText(name);
  for (const std::string& entry : st.DefineTable) {
    if (UpperCaseText(entry) == key) return true;
  }
  return false;
}

}  // namespace vortel
