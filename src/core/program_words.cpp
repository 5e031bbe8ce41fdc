#include "core/program_words.hpp"

#include <array>
#include <cstddef>

namespace vortel {

// Runs once for every line the compiler writes, so it reads the line in place: no copies, no
// allocations, one pass over the text at most.

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view Trim(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && IsBlank(s[b])) ++b;
  std::size_t e = s.size();
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// The characters that can end a comment-free stretch of a line: quotes and ";".
constexpr std::array<bool, 256> kCommentOrQuote = [] {
  std::array<bool, 256> t{};
  t[static_cast<unsigned char>('\'')] = true;
  t[static_cast<unsigned char>('"')] = true;
  t[static_cast<unsigned char>(';')] = true;
  return t;
}();

// The line without its ";" comment (a ";" inside quotes does not start one).
std::string_view StripComment(std::string_view s) {
  std::size_t i = 0;
  for (;;) {
    while (i < s.size() && !kCommentOrQuote[static_cast<unsigned char>(s[i])]) ++i;
    if (i == s.size()) return s;
    const char c = s[i];
    if (c == ';') return s.substr(0, i);
    const std::size_t close = s.find(c, i + 1);
    if (close == std::string_view::npos) return s;
    i = close + 1;
  }
}

// Walks the comma-separated operands of an instruction: commas inside quotes or parentheses do
// not separate (an unbalanced ")" lets the next ones count). Each operand comes out trimmed; "a," has two operands, the second empty, and an
// empty or blank text has none.
class Operands {
 public:
  explicit Operands(std::string_view s) : s_(s), done_(Trim(s).empty()) {}

  bool Next(std::string_view& op) {
    if (done_) return false;
    char quote = 0;
    for (std::size_t i = pos_; i < s_.size(); ++i) {
      char c = s_[i];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '\'' || c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth_;
      } else if (c == ')') {
        --depth_;
      } else if (c == ',' && depth_ <= 0) {
        op = Trim(s_.substr(pos_, i - pos_));
        pos_ = i + 1;
        return true;
      }
    }
    op = Trim(s_.substr(pos_));
    done_ = true;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
  int depth_ = 0;  // parentheses stay open across the commas they hold
  bool done_;
};

// The first n operands (missing ones empty) and whether there was any.
struct FirstOperands {
  std::string_view op[3];
  bool any = false;
};

FirstOperands TakeOperands(std::string_view rest) {
  FirstOperands f;
  Operands ops(rest);
  for (std::string_view& o : f.op) {
    if (!ops.Next(o)) break;
    f.any = true;
  }
  return f;
}

// Values of a DW or RETW list: one word per value, one per character of a quoted text.
int ListWords(std::string_view rest) {
  int n = 0;
  Operands ops(rest);
  std::string_view op;
  while (ops.Next(op)) {
    if (op.size() >= 2 && (op.front() == '\'' || op.front() == '"') && op.back() == op.front()) {
      n += static_cast<int>(op.size()) - 2;
    } else if (!op.empty()) {
      ++n;
    }
  }
  return n;
}

// A name in upper case, held in place; longer names than any mnemonic or directive stay empty,
// so that they match none.
struct Upper {
  char text[8] = {};
  std::size_t size = 0;
  explicit Upper(std::string_view s) {
    if (s.size() >= sizeof text) return;
    for (char c : s) text[size++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string_view View() const { return {text, size}; }
};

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
bool IsOneOf(std::string_view upper, const std::string_view (&names)[N]) {
  for (std::string_view n : names) {
    if (upper == n) return true;
  }
  return false;
}

bool IsW(std::string_view op) { return op.size() == 1 && (op[0] == 'W' || op[0] == 'w'); }
bool IsM(std::string_view op) { return op.size() == 1 && (op[0] == 'M' || op[0] == 'm'); }
bool Paged(std::string_view target) { return !target.empty() && target[0] == '@'; }

// Splits off the first blank-separated token of rest; rest keeps the trimmed remainder.
std::string_view TakeToken(std::string_view& rest) {
  std::size_t e = 0;
  while (e < rest.size() && !IsBlank(rest[e])) ++e;
  std::string_view tok = rest.substr(0, e);
  rest = Trim(rest.substr(e));
  return tok;
}

}  // namespace

int ProgramWords(std::string_view rawLine) {
  std::string_view line = StripComment(rawLine);
  std::string_view rest = Trim(line);
  if (rest.empty()) return 0;
  bool column1 = !IsBlank(line[0]);
  std::string_view first = TakeToken(rest);
  if (column1) {
    // A label (with or without its colon), a definition or a directive written in column 1.
    bool label = first.back() == ':';
    if (!label) {
      std::string_view afterFirst = rest;
      Upper second(TakeToken(afterFirst));
      if (second.View() == "EQU" || second.View() == "=" ||
          first.find('=') != std::string_view::npos)
        return 0;
      Upper upper(first);
      label = !IsOneOf(upper.View(), kMnemonics) && !IsOneOf(upper.View(), kNoWordDirectives);
    }
    if (label) {
      if (rest.empty()) return 0;
      first = TakeToken(rest);
    }
  }
  Upper upper(first);
  std::string_view mnem = upper.View();

  if (mnem == "DW") return ListWords(rest);
  if (mnem == "RETW") return Trim(rest).empty() ? 1 : ListWords(rest);
  FirstOperands ops = TakeOperands(rest);
  std::string_view dst = ops.op[0];
  std::string_view src = ops.op[1];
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
  if (mnem == "JMP" || mnem == "CALL") return Paged(dst) ? 2 : 1;
  if (mnem == "JB" || mnem == "JNB") return Paged(src) ? 3 : 2;
  if (mnem == "JC" || mnem == "JNC" || mnem == "JZ" || mnem == "JNZ") return Paged(dst) ? 3 : 2;
  if (mnem == "DJNZ" || mnem == "IJNZ") return Paged(src) ? 3 : 2;
  if (mnem == "CJA" || mnem == "CJAE" || mnem == "CJB" || mnem == "CJBE" || mnem == "CJE" ||
      mnem == "CJNE")
    return Paged(ops.op[2]) ? 5 : 4;
  if (mnem == "CSA" || mnem == "CSAE" || mnem == "CSB" || mnem == "CSBE" || mnem == "CSE" ||
      mnem == "CSNE")
    return 3;
  if (mnem == "LJMP" || mnem == "LCALL") return 2;
  if (IsOneOf(mnem, kNoWordDirectives)) return 0;
  return 1;
}

}  // namespace vortel
