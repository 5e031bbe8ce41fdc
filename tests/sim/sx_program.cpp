/*
 * Symbol look-ups and message texts for an assembled program; where() joins hex() and line_text()
 * into the location that fault messages quote.
 */
#include "sx_program.hpp"

#include <cstdio>

namespace sxbench {

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string hex(int value, int digits) {
  char buf[16];
  // digits is a minimum width: 0x0A3 with 3 gives $0A3, while 0x1234 keeps all four digits.
  std::snprintf(buf, sizeof buf, "$%0*X", digits, static_cast<unsigned>(value));
  return buf;
}

const Symbol* Program::find(std::string_view name) const {
  auto it = symbols.find(upper(name));
  return it == symbols.end() ? nullptr : &it->second;
}

int Program::label(std::string_view name) const {
  const Symbol* s = find(name);
  if (s == nullptr) throw BenchError("unknown label '" + std::string(name) + "'");
  if (s->kind != Symbol::Kind::Label) {
    throw BenchError("'" + std::string(name) + "' is not a code label");
  }
  return s->value;
}

std::string Program::line_text(int line) const {
  // Lines count from 1, so the default Word::line of 0 yields an empty text.
  if (line < 1 || line > static_cast<int>(lines.size())) return "";
  std::string t = lines[line - 1];
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t' || t.back() == '\r')) t.pop_back();
  return t;
}

std::string Program::where(int address) const {
  std::string at = hex(address);
  // The range tests must come first, since words[address] is unchecked and, unlike Core::word(),
  // does not wrap the address.
  if (address < 0 || address >= size() || !words[address].programmed) {
    return at + " (no program word there)";
  }
  int line = words[address].line;
  return at + " (line " + std::to_string(line) + " `" + line_text(line) + "`)";
}

}  // namespace sxbench
