/*
 * Counts the lines of a reserved-word file that spell a name, either by reading the file on each
 * call or from per-path tallies kept in CompilerState.
 */
#include "core/reserved_names.hpp"

#include "core/platform.hpp"
#include "core/text.hpp"

namespace vortel {

int CountReservedNameLines(const std::string& path, std::string_view name) {
  platform::LineReader reader;
  if (!reader.Open(path)) return 0;
  int matches = 0;
  std::string line;
  while (reader.ReadLine(line)) {
    if (EqualsNoCase(line, name)) ++matches;
  }
  return matches;
}

int ReservedNameLines(CompilerState& st, const std::string& path, std::string_view name) {
  auto file = st.ReservedNameFiles.find(path);
  if (file == st.ReservedNameFiles.end()) {
    // The entry is made before the file is opened, so a failed open leaves an empty tally and is
    // not tried again.
    file = st.ReservedNameFiles.try_emplace(path).first;
    platform::LineReader reader;
    if (reader.Open(path)) {
      std::string line;
      while (reader.ReadLine(line)) ++file->second[UpperCaseText(line)];
    }
  }
  auto entry = file->second.find(name);
  return entry == file->second.end() ? 0 : entry->second;
}

}  // namespace vortel
