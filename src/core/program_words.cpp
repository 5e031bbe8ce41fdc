#include "core/program_words.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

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

// The characters that make a line need the full reading: quotes, ";" and parentheses. The
// compiler's own instructions seldom hold any.
constexpr std::array<bool, 256> kNotPlain = [] {
  std::array<bool, 256> t{};
  for (char c : {'\'', '"', ';', '(', ')'}) t[static_cast<unsigned char>(c)] = true;
  return t;
}();

bool Plain(std::string_view s) {
  for (char c : s) {
    if (kNotPlain[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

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

// The same for a trimmed text without quotes or parentheses: every comma separates.
FirstOperands SplitPlain(std::string_view rest) {
  FirstOperands f;
  if (rest.empty()) return f;
  f.any = true;
  for (std::string_view& o : f.op) {
    const std::size_t comma = rest.find(',');
    if (comma == std::string_view::npos) {
      o = Trim(rest);
      break;
    }
    o = Trim(rest.substr(0, comma));
    rest.remove_prefix(comma + 1);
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

// What decides an instruction's word count: its mnemonic's kind, then (for some kinds) an
// operand.
enum class Kind : unsigned char {
  kNone,         // not a mnemonic or directive of the assembler: one word when it stands first
  kOne,          // one word
  kList,         // DW: a word per value
  kRetw,         // RETW: one word alone, else a word per value
  kMov,          // one word to or from W or into MODE, else two
  kArithmetic,   // ADD, SUB, AND, OR, XOR: one word with W, else two
  kTwo,          // ADDB, SUBB, LJMP, LCALL
  kFour,         // MOVB
  kJump,         // JMP, CALL: one word, two to an "@" target
  kBitJump,      // JB, JNB: two words, three to an "@" target (second operand)
  kFlagJump,     // JC, JNC, JZ, JNZ: two words, three to an "@" target (first operand)
  kLoopJump,     // DJNZ, IJNZ: two words, three to an "@" target (second operand)
  kCompareJump,  // CJA ... CJNE: four words, five to an "@" target (third operand)
  kCompareSkip,  // CSA ... CSNE: three words
  kNoWord,       // directives that place no word where they stand
};

struct NamedKind {
  std::string_view name;
  Kind kind;
};

// The instruction mnemonics of the SX assembler, compound ones included, and the directives that
// place no word where they stand (RESET puts its jump in the reset vector).
constexpr NamedKind kNames[] = {
    {"ADD", Kind::kArithmetic}, {"ADDB", Kind::kTwo},          {"AND", Kind::kArithmetic},
    {"BANK", Kind::kOne},       {"CALL", Kind::kJump},         {"CJA", Kind::kCompareJump},
    {"CJAE", Kind::kCompareJump}, {"CJB", Kind::kCompareJump}, {"CJBE", Kind::kCompareJump},
    {"CJE", Kind::kCompareJump}, {"CJNE", Kind::kCompareJump}, {"CLC", Kind::kOne},
    {"CLR", Kind::kOne},        {"CLRB", Kind::kOne},          {"CLZ", Kind::kOne},
    {"CSA", Kind::kCompareSkip}, {"CSAE", Kind::kCompareSkip}, {"CSB", Kind::kCompareSkip},
    {"CSBE", Kind::kCompareSkip}, {"CSE", Kind::kCompareSkip}, {"CSNE", Kind::kCompareSkip},
    {"DEC", Kind::kOne},        {"DECSZ", Kind::kOne},         {"DJNZ", Kind::kLoopJump},
    {"DW", Kind::kList},        {"IJNZ", Kind::kLoopJump},     {"INC", Kind::kOne},
    {"INCSZ", Kind::kOne},      {"IREAD", Kind::kOne},         {"JB", Kind::kBitJump},
    {"JC", Kind::kFlagJump},    {"JMP", Kind::kJump},          {"JNB", Kind::kBitJump},
    {"JNC", Kind::kFlagJump},   {"JNZ", Kind::kFlagJump},      {"JZ", Kind::kFlagJump},
    {"LCALL", Kind::kTwo},      {"LJMP", Kind::kTwo},          {"LSET", Kind::kOne},
    {"MODE", Kind::kOne},       {"MOV", Kind::kMov},           {"MOVB", Kind::kFour},
    {"MOVSZ", Kind::kOne},      {"NOP", Kind::kOne},           {"NOT", Kind::kOne},
    {"OR", Kind::kArithmetic},  {"PAGE", Kind::kOne},          {"RET", Kind::kOne},
    {"RETI", Kind::kOne},       {"RETIW", Kind::kOne},         {"RETP", Kind::kOne},
    {"RETW", Kind::kRetw},      {"RL", Kind::kOne},            {"RR", Kind::kOne},
    {"SB", Kind::kOne},         {"SC", Kind::kOne},            {"SETB", Kind::kOne},
    {"SKIP", Kind::kOne},       {"SLEEP", Kind::kOne},         {"SNB", Kind::kOne},
    {"SNC", Kind::kOne},        {"SNZ", Kind::kOne},           {"STC", Kind::kOne},
    {"STZ", Kind::kOne},        {"SUB", Kind::kArithmetic},    {"SUBB", Kind::kTwo},
    {"SWAP", Kind::kOne},       {"SZ", Kind::kOne},            {"TEST", Kind::kOne},
    {"XOR", Kind::kArithmetic},
    {"ORG", Kind::kNoWord},     {"RESET", Kind::kNoWord},      {"DEVICE", Kind::kNoWord},
    {"ID", Kind::kNoWord},      {"FREQ", Kind::kNoWord},       {"IRC_CAL", Kind::kNoWord},
    {"WATCH", Kind::kNoWord},   {"BREAK", Kind::kNoWord},      {"END", Kind::kNoWord},
    {"EQU", Kind::kNoWord},     {"LIST", Kind::kNoWord},       {"ERROR", Kind::kNoWord}};

// A name of at most 7 characters packed into one number with its length.
constexpr std::uint64_t KeyOf(std::string_view upper) {
  std::uint64_t key = 0;
  for (char c : upper) key = (key << 8) | static_cast<unsigned char>(c);
  return (key << 8) | upper.size();
}

constexpr std::size_t kNameCount = sizeof kNames / sizeof kNames[0];

// The names grouped by first letter, built once at compile time: bucket L holds the keys of the
// names that start with letter L, so that finding a kind compares a few numbers.
struct KindIndex {
  std::uint64_t key[kNameCount] = {};
  Kind kind[kNameCount] = {};
  unsigned char begin[27] = {};  // bucket L is [begin[L], begin[L + 1])
};

constexpr KindIndex kIndex = [] {
  KindIndex t;
  std::size_t n = 0;
  for (int letter = 0; letter < 26; ++letter) {
    t.begin[letter] = static_cast<unsigned char>(n);
    for (const NamedKind& e : kNames) {
      if (e.name[0] - 'A' != letter) continue;
      t.key[n] = KeyOf(e.name);
      t.kind[n] = e.kind;
      ++n;
    }
  }
  t.begin[26] = static_cast<unsigned char>(n);
  return t;
}();
static_assert(kIndex.begin[26] == kNameCount, "every name starts with a letter");

// The kind of a name in any case; names longer than 7 characters match nothing.
Kind KindOf(std::string_view name) {
  if (name.empty() || name.size() > 7) return Kind::kNone;
  const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
  const char head = upper(name[0]);
  if (head < 'A' || head > 'Z') return Kind::kNone;
  std::uint64_t key = 0;
  for (char c : name) key = (key << 8) | static_cast<unsigned char>(upper(c));
  key = (key << 8) | name.size();
  const int letter = head - 'A';
  for (std::size_t i = kIndex.begin[letter]; i < kIndex.begin[letter + 1]; ++i) {
    if (kIndex.key[i] == key) return kIndex.kind[i];
  }
  return Kind::kNone;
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

// The words of an instruction whose kind depends on its first operands.
int OperandWords(Kind kind, const FirstOperands& ops) {
  std::string_view dst = ops.op[0];
  std::string_view src = ops.op[1];
  switch (kind) {
    case Kind::kMov:
      if (IsW(dst)) return 1;
      if (IsW(src)) return 1;
      if (IsM(dst) && !src.empty() && src[0] == '#') return 1;  // MODE
      return 2;
    case Kind::kArithmetic:
      return (IsW(dst) || IsW(src)) ? 1 : 2;
    case Kind::kJump:
      return Paged(dst) ? 2 : 1;
    case Kind::kBitJump:
    case Kind::kLoopJump:
      return Paged(src) ? 3 : 2;
    case Kind::kFlagJump:
      return Paged(dst) ? 3 : 2;
    case Kind::kCompareJump:
      return Paged(ops.op[2]) ? 5 : 4;
    default:
      return 1;
  }
}

// The words of a line kind that needs nothing more than its mnemonic; -1 for the others.
int FixedWords(Kind kind) {
  switch (kind) {
    case Kind::kNone:
    case Kind::kOne:
      return 1;
    case Kind::kNoWord:
      return 0;
    case Kind::kTwo:
      return 2;
    case Kind::kFour:
      return 4;
    case Kind::kCompareSkip:
      return 3;
    default:
      return -1;
  }
}

// The characters a mnemonic is made of, each mapped to its upper case; 0 for the others.
constexpr std::array<unsigned char, 256> kMnemonicUpper = [] {
  std::array<unsigned char, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = static_cast<unsigned char>(c - 'a' + 'A');
  t[static_cast<unsigned char>('_')] = '_';
  return t;
}();

// The kind of a name already packed by KeyOf (upper case, at most 7 characters).
Kind KindOfKey(std::uint64_t key, unsigned char head) {
  const int letter = head - 'A';
  for (std::size_t i = kIndex.begin[letter]; i < kIndex.begin[letter + 1]; ++i) {
    if (kIndex.key[i] == key) return kIndex.kind[i];
  }
  return Kind::kNone;
}

// How the operand scan sees a character.
enum : unsigned char { kOther, kBlank, kComma, kSpecial };
constexpr std::array<unsigned char, 256> kPlainClass = [] {
  std::array<unsigned char, 256> t{};
  t[static_cast<unsigned char>(' ')] = kBlank;
  t[static_cast<unsigned char>('\t')] = kBlank;
  t[static_cast<unsigned char>(',')] = kComma;
  for (char c : {'\'', '"', ';', '(', ')'}) t[static_cast<unsigned char>(c)] = kSpecial;
  return t;
}();

// What the word counts need of one comma-separated operand: its first character and whether it
// is a single character, both after trimming.
struct OperandHead {
  char first = 0;
  bool single = false;
};

// The compiler's own instructions nearly all read "  MNEMONIC operands" with plain operands:
// those are counted in one pass here. Returns -1 for any other line, which takes the full
// reading below (the two agree on every line this one answers).
int IndentedInstructionWords(std::string_view line) {
  const std::size_t size = line.size();
  if (size < 3 || !IsBlank(line[0]) || !IsBlank(line[1])) return -1;
  std::size_t i = 2;
  while (i < size && IsBlank(line[i])) ++i;
  const std::size_t start = i;
  std::uint64_t key = 0;
  for (; i < size; ++i) {
    const unsigned char up = kMnemonicUpper[static_cast<unsigned char>(line[i])];
    if (up == 0) break;
    key = (key << 8) | up;
  }
  const std::size_t length = i - start;
  if (length == 0 || (i < size && !IsBlank(line[i]))) return -1;
  const unsigned char head = kMnemonicUpper[static_cast<unsigned char>(line[start])];
  const Kind kind = (length > 7 || head == '_') ? Kind::kNone : KindOfKey((key << 8) | length, head);
  const int fixed = FixedWords(kind);
  if (fixed >= 0) return fixed;
  if (kind == Kind::kList || kind == Kind::kRetw) return -1;
  // The first three operands: split at every comma, each trimmed; any quote, comment or
  // parenthesis sends the line to the full reading.
  OperandHead heads[3];
  for (int n = 0;; ++n) {
    unsigned char cls = kBlank;
    while (i < size && (cls = kPlainClass[static_cast<unsigned char>(line[i])]) == kBlank) ++i;
    if (i < size && cls == kOther) {
      const std::size_t opStart = i;
      std::size_t last = i;
      for (++i; i < size; ++i) {
        cls = kPlainClass[static_cast<unsigned char>(line[i])];
        if (cls == kOther) {
          last = i;
        } else if (cls != kBlank) {
          break;
        }
      }
      if (n < 3) {
        heads[n].first = line[opStart];
        heads[n].single = last == opStart;
      }
    }
    if (i >= size) break;
    if (cls == kSpecial) return -1;
    ++i;  // the comma
  }
  const auto isW = [](const OperandHead& h) { return h.single && (h.first == 'W' || h.first == 'w'); };
  const auto isM = [](const OperandHead& h) { return h.single && (h.first == 'M' || h.first == 'm'); };
  const OperandHead& dst = heads[0];
  const OperandHead& src = heads[1];
  switch (kind) {
    case Kind::kMov:
      if (isW(dst) || isW(src)) return 1;
      if (isM(dst) && src.first == '#') return 1;  // MODE
      return 2;
    case Kind::kArithmetic:
      return (isW(dst) || isW(src)) ? 1 : 2;
    case Kind::kJump:
      return dst.first == '@' ? 2 : 1;
    case Kind::kBitJump:
    case Kind::kLoopJump:
      return src.first == '@' ? 3 : 2;
    case Kind::kFlagJump:
      return dst.first == '@' ? 3 : 2;
    case Kind::kCompareJump:
      return heads[2].first == '@' ? 5 : 4;
    default:
      return 1;
  }
}

}  // namespace

int ProgramWords(std::string_view rawLine) {
  if (const int n = IndentedInstructionWords(rawLine); n >= 0) return n;
  const bool plain = Plain(rawLine);
  std::string_view line = plain ? rawLine : StripComment(rawLine);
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
      label = KindOf(first) == Kind::kNone;
    }
    if (label) {
      if (rest.empty()) return 0;
      first = TakeToken(rest);
    }
  }
  const Kind kind = KindOf(first);
  if (const int fixed = FixedWords(kind); fixed >= 0) return fixed;
  if (kind == Kind::kList) return ListWords(rest);
  if (kind == Kind::kRetw) return Trim(rest).empty() ? 1 : ListWords(rest);
  // The kinds left depend on their operands.
  return OperandWords(kind, plain ? SplitPlain(rest) : TakeOperands(rest));
}

}  // namespace vortel
