#include "core/program_words.hpp"

#include <string>
#include <vector>

#include "core/text.hpp"

namespace vortel {

namespace {

std::string_view Trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// The line without its ";" comment (a ";" inside quotes does not start one).
std::string_view StripComment(std::string_view s) {
  bool inQuote = false;
  char quote = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inQuote) {
      if (c == quote) inQuote = false;
    } else if (c == '\'' || c == '"') {
      inQuote = true;
      quote = c;
    } else if (c == ';') {
      return s.substr(0, i);
    }
  }
  return s;
}

std::vector<std::string> SplitOperands(std::string_view s) {
  std::vector<std::string> out;
  std::string cur;
  bool inQuote = false;
  char quote = 0;
  int depth = 0;
  for (char c : s) {
    if (inQuote) {
      cur += c;
      if (c == quote) inQuote = false;
      continue;
    }
    if (c == '\'' || c == '"') {
      inQuote = true;
      quote = c;
      cur += c;
    } else if (c == '(') {
      ++depth;
      cur += c;
    } else if (c == ')') {
      --depth;
      cur += c;
    } else if (c == ',' && depth <= 0) {
      out.emplace_back(Trim(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!Trim(cur).empty() || !out.empty()) out.emplace_back(Trim(cur));
  return out;
}

// Values of a DW or RETW list: one word per value, one per character of a quoted text.
int ListWords(const std::vector<std::string>& ops) {
  int n = 0;
  for (const std::string& op : ops) {
    if (op.size() >= 2 && (op.front() == '\'' || op.front() == '"') && op.back() == op.front()) {
      n += static_cast<int>(op.size()) - 2;
    } else if (!op.empty()) {
      ++n;
    }
  }
  return n;
}

// The instruction mnemonics of the SX assembler, compound ones included.
constexpr std::string_view kMnemonics[] = {
    "ADD",  "ADDB",  "AND",  "BANK", "CALL",  "CJA",   "CJAE",  "CJB",  "CJBE", "CJE",   "CJNE",  "CLC",
    "CLR",  "CLRB",  "CLZ",  "CSA",  "CSAE",  "CSB",   "CSBE",  "CSE",  "CSNE", "DEC",   "DECSZ", "DJNZ",
    "DW",   "IJNZ",  "INC",  "INCSZ", "IREAD", "JB",   "JC",    "JMP",  "JNB",  "JNC",   "JNZ",   "JZ",
    "LCALL", "LJMP", "LSET", "MODE", "MOV",   "MOVB",  "MOVSZ", "NOP",  "NOT",  "OR",    "PAGE",  "RET",
    "RETI", "RETIW", "RETP", "RETW", "RL",    "RR",    "SB",    "SC",   "SETB", "SKIP",  "SLEEP", "SNB",
    "SNC",  "SNZ",   "STC",  "STZ",  "SUB",   "SUBB",  "SWAP",  "SZ",   "TEST", "XOR"};

// Directives that place no word where they stand (RESET puts its jump in the reset vector).
constexpr std::string_view kNoWordDirectives[] = {"ORG",   "RESET", "DEVICE", "ID",  "FREQ",  "IRC_CAL",
                                                  "WATCH", "BREAK", "END",    "EQU", "LIST",  "ERROR"};

template <std::size_t N>
bool IsOneOf(const std::string& upper, const std::string_view (&names)[N]) {
  for (std::string_view n : names) {
    if (upper == n) return true;
  }
  return false;
}

bool IsW(const std::string& op) { return EqualsUpper(op, "W"); }
bool IsM(const std::string& op) { return EqualsUpper(op, "M"); }

}  // namespace

int ProgramWords(std::string_view rawLine) {
  std::string_view line = StripComment(rawLine);
  if (Trim(line).empty()) return 0;
  bool column1 = line[0] != ' ' && line[0] != '\t';
  std::string_view rest = Trim(line);
  auto takeToken = [&rest]() {
    std::size_t e = rest.find_first_of(" \t");
    std::string tok(rest.substr(0, e));
    rest = e == std::string_view::npos ? std::string_view() : Trim(rest.substr(e));
    return tok;
  };
  std::string first = takeToken();
  if (column1) {
    // A label (with or without its colon), a definition or a directive written in column 1.
    bool label = !first.empty() && first.back() == ':';
    if (!label) {
      std::string second = UpperCaseText(rest.substr(0, rest.find_first_of(" \t")));
      if (second == "EQU" || second == "=" || first.find('=') != std::string::npos) return 0;
      std::string upper = UpperCaseText(first);
      label = !IsOneOf(upper, kMnemonics) && !IsOneOf(upper, kNoWordDirectives);
    }
    if (label) {
      if (rest.empty()) return 0;
      first = takeToken();
    }
  }
  std::string mnem = UpperCaseText(first);
  std::vector<std::string> ops = SplitOperands(rest);
  std::string dst = ops.size() > 0 ? ops[0] : std::string();
  std::string src = ops.size() > 1 ? ops[1] : std::string();
  auto paged = [](const std::string& target) { return !target.empty() && target[0] == '@'; };

  if (mnem == "DW") return ListWords(ops);
  if (mnem == "RETW") return ops.empty() ? 1 : ListWords(ops);
  if (mnem == "MOV") {
    if (IsW(dst)) return 1;
    if (IsW(src)) return 1;
    if (IsM(dst) && !src.empty() && src[0] == '#') return 1;  // MODE
    return 2;
  }
  if (mnem == "ADD" || mnem == "SUB" || mnem == "AND" || mnem == "OR" || mnem == "XOR") {
    if (IsW(dst) || IsW(src)) return 1;
    return 2;
  }
  if (mnem == "ADDB" || mnem == "SUBB") return 2;
  if (mnem == "MOVB") return 4;
  if (mnem == "JMP" || mnem == "CALL") return paged(dst) ? 2 : 1;
  if (mnem == "JB" || mnem == "JNB") return paged(src) ? 3 : 2;
  if (mnem == "JC" || mnem == "JNC" || mnem == "JZ" || mnem == "JNZ") return paged(dst) ? 3 : 2;
  if (mnem == "DJNZ" || mnem == "IJNZ") return paged(src) ? 3 : 2;
  if (mnem == "CJA" || mnem == "CJAE" || mnem == "CJB" || mnem == "CJBE" || mnem == "CJE" ||
      mnem == "CJNE") {
    std::string target = ops.size() > 2 ? ops[2] : std::string();
    return paged(target) ? 5 : 4;
  }
  if (mnem == "CSA" || mnem == "CSAE" || mnem == "CSB" || mnem == "CSBE" || mnem == "CSE" ||
      mnem == "CSNE")
    return 3;
  if (mnem == "LJMP" || mnem == "LCALL") return 2;
  if (IsOneOf(mnem, kNoWordDirectives)) return 0;
  return 1;
}

}  // namespace vortel
