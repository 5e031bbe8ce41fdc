// Two-pass assembler. The word count of every line depends only on its syntax (mnemonic and
// operand marks), never on symbol values, so the passes agree on every address; lenient passes
// (unknown symbols read as 0) repeat until all labels and EQU values are stable, then a final
// pass reports errors and places the words.
#include "sx_asm.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sxbench {
namespace {

// Thrown by fail() and caught once per source line in pass(). A failure abandons the rest of that
// line only, and the text reaches the error list only in the final pass.
struct Fail {
  std::string message;
};

[[noreturn]] void fail(std::string message) { throw Fail{std::move(message)}; }

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool is_ident_start(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_ident(char c) { return is_ident_start(c) || is_digit(c); }

// Shrinks the view without copying, so the result points into the caller's text and lives no
// longer than it does. A blank input gives an empty view.
std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The text before a ";" that is not inside a quoted character or text.
std::string_view strip_comment(std::string_view s) {
  // Holds the quote character that opened the text, so the other kind of quote inside it counts as
  // plain text. An unclosed quote lasts to the end of the line, and a ";" after it is kept.
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      return s.substr(0, i);
    }
  }
  return s;
}

// Splits operands at the commas that are outside parentheses and quotes.
std::vector<std::string_view> split_operands(std::string_view s) {
  // A blank operand field gives no operands at all, but "a," gives two, the second empty, which
  // classify() rejects. In "W,#','" the quoted comma does not split, so the result is "W" and
  // "#','".
  std::vector<std::string_view> out;
  s = trim(s);
  if (s.empty()) return out;
  int depth = 0;
  char quote = 0;
  size_t begin = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      --depth;
    } else if (c == ',' && depth == 0) {
      out.push_back(trim(s.substr(begin, i - begin)));
      begin = i + 1;
    }
  }
  out.push_back(trim(s.substr(begin)));
  return out;
}

// Callers also test for size 3: one character in quotes is a number (its code), while longer or
// empty quoted text is a text.
bool is_quoted_text(std::string_view s) {
  return s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front();
}

// Keeps the low 32 bits as two's complement, so $FFFFFFFF becomes -1 and arithmetic wraps instead
// of failing.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// A value: a number, or a bit address written reg.bit.
struct Val {
  int32_t v = 0;
  // -1 marks a plain number; 0 to 7 marks a bit address, which arithmetic and plain-number
  // operands refuse.
  int bit = -1;
};

struct ChipInfo {
  const char* name;
  Chip chip;
  int words;
};
// SX28L is a second name for the same chip value, so DEVICE lines naming SX28 and SX28L do not
// conflict. The word count sizes program memory.
constexpr ChipInfo kChips[] = {
    {"SX18", Chip::SX18, 2048}, {"SX20", Chip::SX20, 2048}, {"SX28", Chip::SX28, 2048},
    {"SX28L", Chip::SX28, 2048}, {"SX48", Chip::SX48, 4096}, {"SX52", Chip::SX52, 4096},
};

// Operand marks, which alone decide the instruction form and so its word count.
enum class K { W, M, Lit, Reg, Not, Inc, Dec, Rl, Rr, Swap, MinusW, Ctrl, Paged };

struct Op {
  K k;
  // A view into the source line, which stays in prog_.lines unchanged through the passes. It is
  // empty for control registers, which are told apart by ctrl.
  std::string_view e;  // the expression after the mark
  int ctrl = 0;        // K::Ctrl: 0-4 ports A-E, 5 OPTION, 6 WDT
};

constexpr int kCtrlOption = 5;
constexpr int kCtrlWdt = 6;

const char* form_name(K k) {
  switch (k) {
    case K::W: return "W";
    case K::M: return "M";
    case K::Lit: return "#lit";
    case K::Reg: return "fr";
    case K::Not: return "/fr";
    case K::Inc: return "++fr";
    case K::Dec: return "--fr";
    case K::Rl: return "<<fr";
    case K::Rr: return ">>fr";
    case K::Swap: return "<>fr";
    case K::MinusW: return "fr-W";
    case K::Ctrl: return "!port";
    case K::Paged: return "@addr";
  }
  return "?";
}

// Base opcodes used by several expansions.
constexpr int kMovWLit = 0xC00, kMovWFr = 0x200, kMovFrW = 0x020, kMovWMinus = 0x080;
constexpr int kSnb = 0x600, kSb = 0x700, kSetb = 0x500, kClrb = 0x400;
// These are the bit skips applied to STATUS (register 3): $703 is SB with bit 0 (carry) and $743
// is SB with bit 2 (zero), since $700 + (2 << 5) + 3 = $743.
constexpr int kSc = 0x703, kSnc = 0x603, kSz = 0x743, kSnz = 0x643;
constexpr int kDecsz = 0x2E0, kIncsz = 0x3E0, kInc = 0x2A0, kDec = 0x0E0;
// The free low bits limit what each can carry: 9 address bits for JMP, 8 for CALL, and 3 for PAGE
// and BANK.
constexpr int kJmp = 0xA00, kCall = 0x900, kPage = 0x010, kBank = 0x018;

struct NoOperand {
  const char* name;
  int code;
};
constexpr NoOperand kNoOperand[] = {
    {"NOP", 0x000},  {"RET", 0x00C},  {"RETP", 0x00D}, {"RETI", 0x00E}, {"RETIW", 0x00F},
    {"IREAD", 0x041}, {"SLEEP", 0x003}, {"SC", kSc},    {"SNC", kSnc},    {"SZ", kSz},
    {"SNZ", kSnz},   {"STC", 0x503},  {"CLC", 0x403},  {"STZ", 0x543},  {"CLZ", 0x443},
};

// One-register instructions: op fr.
struct OneReg {
  const char* name;
  int code;
};
constexpr OneReg kOneReg[] = {
    {"TEST", 0x220}, {"NOT", 0x260}, {"INC", kInc},    {"DEC", kDec},     {"RL", 0x360},
    {"RR", 0x320},   {"SWAP", 0x3A0}, {"DECSZ", kDecsz}, {"INCSZ", kIncsz}, {"CLR", 0x060},
};

struct BitOp {
  const char* name;
  int code;
};
constexpr BitOp kBitOps[] = {{"SB", kSb}, {"SNB", kSnb}, {"SETB", kSetb}, {"CLRB", kClrb}};

// Jumps on a flag: the skip word that passes over the JMP when the jump is not taken.
constexpr BitOp kFlagJumps[] = {{"JC", kSnc}, {"JNC", kSc}, {"JZ", kSnz}, {"JNZ", kSz}};

// ADD, AND, OR, XOR, SUB: opcodes of W,#lit, W,fr and fr,W (0 = the chip has no such form).
struct AluOp {
  const char* name;
  int w_lit, w_fr, fr_w;
};
constexpr AluOp kAlu[] = {
    {"ADD", 0, 0x1C0, 0x1E0}, {"SUB", 0, 0, 0x0A0},      {"AND", 0xE00, 0x140, 0x160},
    {"OR", 0xD00, 0x100, 0x120}, {"XOR", 0xF00, 0x180, 0x1A0},
};

// Compare-and-jump: the skip word of the literal and of the register form; CJA and CJBE compute
// with ADD on the complemented literal, or with the operands exchanged.
struct CompareJump {
  const char* name;
  int skip_lit, skip_reg;
  bool above;
};
// In the rows marked above, the literal and register forms need opposite skips. Adding the
// complement sets carry when the comparison is true, while the exchanged subtraction sets it when
// it is false.
constexpr CompareJump kCompareJumps[] = {
    {"CJAE", kSnc, kSnc, false}, {"CJB", kSc, kSc, false},  {"CJE", kSnz, kSnz, false},
    {"CJNE", kSz, kSz, false},   {"CJA", kSnc, kSc, true},  {"CJBE", kSc, kSnc, true},
};

// Consulted for a word in the first column: one found here or in the opcode tables is a mnemonic,
// not a label, unless a colon follows it. A new mnemonic handled in statement() or instruction()
// must be added here or to a table, or it would become a label when written in the first column.
constexpr const char* kDirectives[] = {"ORG",   "RESET", "DEVICE", "ID",  "FREQ", "IRC_CAL",
                                       "WATCH", "BREAK", "DW",     "DS",  "END",  "LIST",
                                       "MOV",   "ADDB",  "SUBB",   "MOVB", "MOVSZ", "CJE",
                                       "CJNE",  "CJA",   "CJAE",   "CJB", "CJBE", "DJNZ",
                                       "IJNZ",  "JB",    "JNB",    "JMP", "CALL", "SKIP",
                                       "MODE",  "BANK",  "PAGE",   "RETW"};

// Linear search that returns the matching row or null. The null is cast to the row pointer type
// because both return statements must deduce the same type.
template <typename Table>
const auto* find_in(const Table& table, std::string_view name) {
  for (const auto& row : table) {
    if (name == row.name) return &row;
  }
  return static_cast<decltype(&table[0])>(nullptr);
}

// Compares exactly, so the word must already be in upper case.
bool is_keyword(std::string_view u) {
  for (const char* d : kDirectives) {
    if (u == d) return true;
  }
  return find_in(kNoOperand, u) || find_in(kOneReg, u) || find_in(kBitOps, u) ||
         find_in(kFlagJumps, u) || find_in(kAlu, u) || find_in(kCompareJumps, u);
}

// Holds the state of one assembly. Each line goes from line() through statement() and
// instruction() to emit(), while the symbol table carries addresses from one pass to the next.
// run() moves the program out at the end, so an object serves one run.
class Assembler {
 public:
  explicit Assembler(std::string_view source) {
    size_t begin = 0;
    // The "<=" lets a last line without a newline through. A source that ends in a newline
    // therefore yields one extra empty line, which is removed below: "A\nB\n" gives A, B and an
    // empty line, then A and B.
    while (begin <= source.size()) {
      size_t end = source.find('\n', begin);
      if (end == std::string_view::npos) end = source.size();
      std::string_view l = source.substr(begin, end - begin);
      if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
      prog_.lines.emplace_back(l);
      begin = end + 1;
    }
    if (!source.empty() && source.back() == '\n') prog_.lines.pop_back();
    predefine();
  }

  Program run() {
    // The first pass is not accepted as settled, because forward references read 0 in it. A later
    // pass that moves no label or EQU ends the loop early; six lenient passes is the limit.
    for (int lenient = 0; lenient < 6; ++lenient) {
      changed_ = false;
      pass();
      if (!changed_ && lenient > 0) break;
    }
    final_ = true;
    pass();
    if (!errors_.empty()) {
      std::string msg = "assembler: " + std::to_string(errors_.size()) + " error(s)";
      // Lists at most 20 messages, but the count in the heading covers them all.
      for (size_t i = 0; i < errors_.size() && i < 20; ++i) msg += "\n  " + errors_[i];
      throw BenchError(msg);
    }
    // Reached only when the final pass had no errors, so a failed assembly returns no program. The
    // predefined registers and flags are copied out along with the source's own names.
    for (const auto& [name, entry] : table_) prog_.symbols[name] = entry.sym;
    return std::move(prog_);
  }

 private:
  struct Entry {
    Symbol sym;
    // Separates a second definition within one pass, which is an error, from the same line being
    // met again in the next pass. Passes count from 1, so 0 means not yet defined by a source
    // line.
    int pass = 0;  // the pass that last defined it
  };

  Program prog_;
  std::map<std::string, Entry> table_;
  std::vector<std::string> errors_;
  // Range checks depend on this flag: in the earlier passes an operand may still hold 0 or an
  // outdated address, and rejecting it then would drop words and shift later labels.
  bool final_ = false;
  bool changed_ = false;
  int pass_ = 0;
  int loc_ = 0;         // location counter
  // Stays fixed while loc_ advances within the line, so each "$" in a multi-word line such as "DW
  // $,$" has the same value.
  int line_loc_ = 0;    // "$": the first word of the current line
  int inst_start_ = 0;  // first word of the instruction being placed
  int line_no_ = 0;
  // Cleared for each pass, unlike prog_.has_device, so the final pass can tell whether DEVICE
  // stands above the line being placed.
  bool device_seen_ = false;
  bool ended_ = false;
  std::string scope_;   // the last global code label, for local labels

  void predefine() {
    const std::pair<const char*, int> regs[] = {{"IND", 0}, {"INDF", 0}, {"RTCC", 1}, {"PC", 2},
                                                {"STATUS", 3}, {"FSR", 4}, {"RA", 5}, {"RB", 6},
                                                {"RC", 7}, {"RD", 8}, {"RE", 9}};
    for (auto [name, value] : regs) table_[name].sym = {Symbol::Kind::Predefined, value, -1, ""};
    // The index in this list is the bit number in STATUS, register 3, so Z stands for 3.2 and can
    // be used where a bit operand is expected.
    const char* bits[] = {"C", "DC", "Z", "PD", "TO", "PA0", "PA1", "PA2"};
    for (int b = 0; b < 8; ++b) table_[bits[b]].sym = {Symbol::Kind::Predefined, 3, b, ""};
  }

  void pass() {
    ++pass_;
    // Everything that depends on position restarts here, but table_ is kept: the addresses found
    // by the last pass are what this one uses for forward references.
    loc_ = 0;
    scope_.clear();
    device_seen_ = false;
    ended_ = false;
    for (Word& w : prog_.words) w = Word{};
    for (size_t i = 0; i < prog_.lines.size() && !ended_; ++i) {
      line_no_ = static_cast<int>(i) + 1;
      try {
        line(prog_.lines[i]);
      } catch (const Fail& f) {
        if (final_) {
          errors_.push_back("line " + std::to_string(line_no_) + ": " + f.message + "  | " +
                            prog_.line_text(line_no_));
        }
      }
    }
  }

  // ---- symbols ----

  std::string local_key(std::string_view name) const { return scope_ + ":" + upper(name); }

  void define(const std::string& key, Symbol sym) {
    // try_emplace leaves an existing entry untouched, so the checks below still see the old kind,
    // value and pass before anything is overwritten.
    auto [it, fresh] = table_.try_emplace(key);
    Entry& e = it->second;
    if (!fresh && e.sym.kind == Symbol::Kind::Predefined) fail("'" + key + "' is predefined");
    // Only "=" over "=" may repeat within a pass: "n = 1" then "n = 2" is accepted, while two EQU
    // lines for n are not.
    bool reassignable = sym.kind == Symbol::Kind::Set && (fresh || e.sym.kind == Symbol::Kind::Set);
    if (!fresh && e.pass == pass_ && !reassignable) fail("'" + key + "' is defined twice");
    if (!fresh && (e.sym.kind == Symbol::Kind::Set) != (sym.kind == Symbol::Kind::Set)) {
      fail("'" + key + "' mixes '=' with EQU or a label");
    }
    // "=" values change along a pass by design; only constants and labels must settle.
    bool moved = e.sym.value != sym.value || e.sym.bit != sym.bit || e.sym.kind != sym.kind;
    // Asks for another pass, because lines already handled may have used the old value.
    if (moved && sym.kind != Symbol::Kind::Set) changed_ = true;
    e.sym = std::move(sym);
    e.pass = pass_;
  }

  Val lookup(const std::string& key) {
    auto it = table_.find(key);
    if (it == table_.end()) {
      // Yields 0 with no bit, enough for a lenient pass to go on and count words. Code that needs
      // a bit address has to accept this form before the final pass.
      if (!final_) return {};
      fail("unknown symbol '" + key + "'");
    }
    const Entry& e = it->second;
    if (e.sym.kind == Symbol::Kind::Text) fail("'" + key + "' is a text, not a number");
    // In the table such a name still holds its last value from the previous pass, so reading it
    // before its first assignment would silently use a value from further down the source.
    if (final_ && e.sym.kind == Symbol::Kind::Set && e.pass != pass_) {
      fail("'" + key + "' is used above its first '=' assignment");
    }
    return {e.sym.value, e.sym.bit};
  }

  // ---- expressions: strictly left to right, parentheses only group ----

  class Expr {
   public:
    Expr(Assembler& a, std::string_view s) : a_(a), s_(s) {}
    // Requires the text to be used up, so trailing characters are an error instead of being
    // ignored.
    Val all() {
      if (trim(s_).empty()) fail("missing expression");
      Val v = expr();
      ws();
      if (i_ < s_.size()) fail("unexpected '" + std::string(s_.substr(i_)) + "' in expression");
      return v;
    }

   private:
    Assembler& a_;
    std::string_view s_;
    size_t i_ = 0;

    void ws() {
      while (i_ < s_.size() && is_space(s_[i_])) ++i_;
    }
    // Skips leading blanks even when the mark does not match, and moves past the mark only on a
    // match.
    bool eat(std::string_view t) {
      ws();
      if (s_.substr(i_, t.size()) != t) return false;
      i_ += t.size();
      return true;
    }

    Val expr() {
      Val v = operand();
      for (;;) {
        ws();
        std::string op;
        // Two-character operators come first so that "//" is not taken as "/". There is no
        // precedence: 2+3*4 is (2+3)*4 = 20.
        for (const char* t : {"//", "<<", ">>", "><", "+", "-", "*", "/", "&", "|", "^", "."}) {
          if (eat(t)) {
            op = t;
            break;
          }
        }
        if (op.empty()) return v;
        v = apply(op, v, operand());
      }
    }

    static Val apply(const std::string& op, Val l, Val r) {
      // The dot is applied in turn like any other operator, so RB+1.0 is (6+1).0, bit 0 of
      // register 7. The result takes no further operator.
      if (op == ".") {
        if (l.bit >= 0 || r.bit >= 0 || r.v < 0 || r.v > 7) fail("a bit number must be 0 to 7");
        return {l.v, r.v};
      }
      if (l.bit >= 0 || r.bit >= 0) fail("a bit address cannot take part in arithmetic");
      // 64-bit operands hold the product of two 32-bit values, and also the most negative value
      // divided by -1, before wrap() reduces the result. The remainder takes the sign of the left
      // side: -7 // 2 is -1.
      int64_t a = l.v, b = r.v;
      if ((op == "/" || op == "//") && b == 0) fail("division by zero");
      if ((op == "<<" || op == ">>" || op == "><") && b < 0) fail("negative shift count");
      if (op == "+") return {wrap(a + b)};
      if (op == "-") return {wrap(a - b)};
      if (op == "*") return {wrap(a * b)};
      if (op == "/") return {wrap(a / b)};
      if (op == "//") return {wrap(a % b)};
      if (op == "&") return {wrap(a & b)};
      if (op == "|") return {wrap(a | b)};
      if (op == "^") return {wrap(a ^ b)};
      // Shifts the unsigned 32-bit pattern, which is defined for counts up to 31; larger counts
      // give 0. The right shift keeps the sign instead, so large counts give 0 or -1.
      if (op == "<<") return {b > 31 ? 0 : wrap(static_cast<int64_t>(static_cast<uint32_t>(a) << b))};
      if (op == ">>") return {b > 31 ? (a < 0 ? -1 : 0) : wrap(a >> b)};
      // "><": the low b bits of a in reverse order
      int64_t out = 0;
      // Bit i moves to position b-1-i: %1101 >< 4 gives %1011. Bits of a at or above position b
      // are dropped.
      for (int64_t i = 0; i < b && i < 32; ++i) out |= ((a >> i) & 1) << (b - 1 - i);
      return {wrap(out)};
    }

    Val operand() {
      ws();
      // Prefix marks apply to the next operand alone, before any operator: -2+5 is 3, and -(2+5)
      // needs its parentheses.
      if (eat("||")) return abs_of(operand());
      if (eat("-")) return arith(operand(), [](int64_t v) { return -v; });
      if (eat("~")) return arith(operand(), [](int64_t v) { return ~v; });
      if (eat("(")) {
        Val v = expr();
        if (!eat(")")) fail("missing ')'");
        return v;
      }
      if (i_ >= s_.size()) fail("missing operand in expression");
      char c = s_[i_];
      if (c == '$') {
        ++i_;
        // A hex digit directly after "$" makes it a number, otherwise it is the address of the
        // line: "$A" is 10, while "$+2" is two words past the line's first word.
        if (i_ < s_.size() && is_hex(s_[i_])) return {number(16)};
        return {a_.line_loc_};
      }
      if (c == '%') {
        ++i_;
        return {number(2)};
      }
      if (is_digit(c)) return {number(10)};
      // A character's code, in single or double quotes (the compiler writes quoted-character
      // constants with double quotes, as the source does).
      if (c == '\'' || c == '"') {
        if (i_ + 2 >= s_.size() || s_[i_ + 2] != c) fail("a character constant is one character in quotes");
        // Through unsigned char, so codes above 127 stay positive where char is signed.
        Val v{static_cast<unsigned char>(s_[i_ + 1])};
        i_ += 3;
        return v;
      }
      if (c == ':') {
        ++i_;
        return a_.lookup(a_.local_key(ident()));
      }
      if (is_ident_start(c)) {
        std::string key = upper(ident());
        // Reaches a local label from outside its scope: "Main:loop" becomes MAIN:LOOP, the same
        // key that local_key() builds below Main.
        if (i_ + 1 < s_.size() && s_[i_] == ':' && is_ident_start(s_[i_ + 1])) {
          ++i_;
          key += ":" + upper(ident());
        }
        return a_.lookup(key);
      }
      fail(std::string("unexpected '") + c + "' in expression");
    }

    template <typename F>
    static Val arith(Val v, F f) {
      if (v.bit >= 0) fail("a bit address cannot take part in arithmetic");
      return {wrap(f(v.v))};
    }
    static Val abs_of(Val v) {
      return arith(v, [](int64_t x) { return x < 0 ? -x : x; });
    }

    std::string_view ident() {
      size_t b = i_;
      while (i_ < s_.size() && is_ident(s_[i_])) ++i_;
      if (b == i_) fail("a name is expected");
      return s_.substr(b, i_ - b);
    }

    int32_t number(int base) {
      int64_t v = 0;
      size_t b = i_;
      for (; i_ < s_.size(); ++i_) {
        char c = s_[i_];
        if (c == '_') continue;
        // 99 stands for a character that is no digit in any base here. A digit too large for the
        // base, or a letter or underscore joined to the number, is an error: "12A" is rejected,
        // while in "12+A" the plus sign ends the number.
        int d = is_digit(c) ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
        if (d >= base) {
          if (d < 16 || is_ident(c)) fail("bad digit '" + std::string(1, c) + "' in a number");
          break;
        }
        // Masking at each digit keeps the running value within 32 bits, so a long number wraps
        // instead of overflowing the 64-bit variable.
        v = (v * base + d) & 0xFFFFFFFF;
      }
      if (b == i_) fail("a number is expected");
      return wrap(v);
    }
  };

  Val eval(std::string_view e) { return Expr(*this, e).all(); }

  int32_t number(std::string_view e) {
    Val v = eval(e);
    if (v.bit >= 0) fail("a number is expected, not a bit address");
    return v.v;
  }

  // ---- lines ----

  void line(const std::string& raw) {
    if (starts_with(raw, " ERROR")) fail("the compiler reported an error on this line");
    std::string_view s = strip_comment(raw);
    if (trim(s).empty()) return;
    line_loc_ = loc_;
    std::string_view label;
    std::string_view rest = s;
    // In the first column "NOP" is an instruction, "NOP:" is a label, and "Loop" is a label even
    // without a colon. An indented word is taken as a mnemonic.
    if (!is_space(s[0])) {
      size_t j = 0;
      while (j < s.size() && !is_space(s[j])) ++j;
      std::string_view first = s.substr(0, j);
      if (first.size() > 1 && first.back() == ':') {
        label = first.substr(0, first.size() - 1);
        rest = s.substr(j);
      } else if (!is_keyword(upper(first))) {
        label = first;
        rest = s.substr(j);
      }
    }
    rest = trim(rest);
    size_t k = 0;
    while (k < rest.size() && !is_space(rest[k])) ++k;
    std::string mnemonic = upper(rest.substr(0, k));
    std::string_view operands = trim(rest.substr(k));

    if (!label.empty()) {
      std::string key = label_key(label);
      // EQU and "=" names take the operand's value instead of the location, and they do not open a
      // new scope for local labels.
      if (mnemonic == "EQU" || mnemonic == "=") {
        definition(key, mnemonic == "=", operands);
        return;
      }
      // Defined before the statement is placed, so the label has the address of the first word on
      // its line.
      define(key, {Symbol::Kind::Label, loc_, -1, ""});
      // Runs after label_key(), which needs the old scope for a local name. Local labels leave the
      // scope as it is, so several can follow one global label.
      if (label[0] != ':') scope_ = key;
    }
    if (mnemonic.empty()) return;
    if (mnemonic == "EQU" || mnemonic == "=") fail(mnemonic + " without a name");
    statement(mnemonic, operands);
  }

  std::string label_key(std::string_view label) const {
    bool local = label[0] == ':';
    std::string_view name = local ? label.substr(1) : label;
    // The empty test comes before name[0] is read. The 32-character limit does not count the
    // leading colon.
    bool ok = !name.empty() && name.size() <= 32 && is_ident_start(name[0]);
    for (char c : name) ok = ok && is_ident(c);
    if (!ok) fail("invalid label or name '" + std::string(label) + "'");
    return local ? local_key(name) : upper(name);
  }

  void definition(const std::string& key, bool reassign, std::string_view operands) {
    // 'AB' with EQU becomes a text, while 'A' is evaluated to 65. With "=" the operand is always
    // evaluated, so a longer quoted text fails there.
    if (!reassign && is_quoted_text(operands) && operands.size() != 3) {
      define(key, {Symbol::Kind::Text, 0, -1, std::string(operands.substr(1, operands.size() - 2))});
      return;
    }
    Val v = eval(operands);
    define(key, {reassign ? Symbol::Kind::Set : Symbol::Kind::Equ, v.v, v.bit, ""});
  }

  void statement(const std::string& mn, std::string_view operands) {
    if (mn == "ORG") {
      int a = number(operands);
      // The upper limit is checked only once DEVICE has been seen, because before that the memory
      // size is not known.
      if (final_ && (a < 0 || (device_seen_ && a >= prog_.size()))) fail("ORG beyond program memory");
      loc_ = a;
    } else if (mn == "DEVICE") {
      device(operands);
    } else if (mn == "RESET") {
      reset_vector(operands);
    } else if (mn == "FREQ") {
      prog_.freq = number(operands);
    } else if (mn == "ID" || mn == "IRC_CAL" || mn == "WATCH" || mn == "BREAK" || mn == "LIST") {
      // debugger, listing and fuse directives: no program words
    } else if (mn == "END") {
      ended_ = true;
    } else if (mn == "DS") {
      // Moves the location without placing words, so the reserved words stay unprogrammed.
      loc_ += number(operands);
    } else if (mn == "DW") {
      data_words(operands);
    } else {
      instruction(mn, split_operands(operands));
    }
  }

  void device(std::string_view operands) {
    std::string u = upper(operands);
    // With commas turned into blanks, chip name and options may come in any order and with either
    // separator. Words that match neither are ignored.
    for (char& c : u) {
      if (c == ',') c = ' ';
    }
    size_t i = 0;
    while (i < u.size()) {
      while (i < u.size() && is_space(u[i])) ++i;
      size_t b = i;
      while (i < u.size() && !is_space(u[i])) ++i;
      std::string word = u.substr(b, i - b);
      if (word.empty()) break;
      if (word == "TURBO") prog_.turbo = true;
      if (word == "STACKX") prog_.stackx = true;
      if (word == "OPTIONX") prog_.optionx = true;
      if (word == "CARRYX") prog_.carryx = true;
      for (const ChipInfo& c : kChips) {
        if (word != c.name) continue;
        if (device_seen_ && c.chip != prog_.chip) fail("a second DEVICE line names another chip");
        // Allocates on the first DEVICE line of the first pass that reaches it. Later passes reuse
        // the array, which pass() has already blanked.
        if (!prog_.has_device) prog_.words.assign(c.words, Word{});
        prog_.chip = c.chip;
        prog_.has_device = true;
        device_seen_ = true;
      }
    }
  }

  void reset_vector(std::string_view operands) {
    int t = target(trim(operands));
    if (!final_) return;
    if (!device_seen_) fail("RESET before the DEVICE line that names the chip");
    if (t > 0x1FF) fail("RESET target " + hex(t) + " is not in $000-$1FF, which PA = 0 reaches");
    // The jump goes straight into the last word and leaves loc_ alone, so RESET may stand anywhere
    // after DEVICE. Code already in that word is caught here; code placed there later is caught by
    // emit().
    int top = prog_.size() - 1;
    Word& w = prog_.words[top];
    if (w.programmed) fail("RESET overlaps the word placed at the top by line " + std::to_string(w.line));
    w = Word{static_cast<uint16_t>(kJmp | (t & 0x1FF)), true, false, true, top, line_no_, -1, t};
  }

  void data_words(std::string_view operands) {
    for (std::string_view item : split_operands(operands)) {
      if (is_quoted_text(item) && item.size() != 3) {
        for (char c : item.substr(1, item.size() - 2)) {
          // Starts an instruction for each character, so each data word is marked as the first
          // word of its own item.
          begin_instruction();
          emit(static_cast<unsigned char>(c), -1, -1, true);
        }
        continue;
      }
      int v = number(item);
      // Negative values are stored as 12-bit two's complement: -1 becomes $FFF.
      if (final_ && (v < -0xFFF || v > 0xFFF)) fail("DW value " + std::to_string(v) + " does not fit in 12 bits");
      begin_instruction();
      emit(v & 0xFFF, -1, -1, true);
    }
  }

  // ---- placing words ----

  void begin_instruction() { inst_start_ = loc_; }

  void emit(int code, int reg = -1, int target = -1, bool data = false) {
    // Earlier passes only advance loc_. The words are written here, where each address may be
    // filled once and an overlap names the line that came first.
    if (final_) {
      if (!device_seen_) fail("an instruction before the DEVICE line that names the chip");
      if (loc_ < 0 || loc_ >= prog_.size()) fail("address " + hex(loc_) + " is beyond program memory");
      Word& w = prog_.words[loc_];
      if (w.programmed) fail("overlaps the word at " + hex(loc_) + " placed by line " + std::to_string(w.line));
      // The fourth value is true only for the first word of an instruction. The words after it
      // carry the same inst_start_, which ties the expansion together.
      w = Word{static_cast<uint16_t>(code & 0xFFF), true, data, loc_ == inst_start_, inst_start_,
               line_no_, reg, target};
    }
    ++loc_;
  }

  // ---- operands ----

  Op classify(std::string_view t) {
    t = trim(t);
    if (t.empty()) fail("empty operand");
    // W and M match in either case and are tested before the marks, so a symbol with either name
    // cannot be used alone as a register operand.
    std::string u = upper(t);
    if (u == "W") return {K::W, t};
    if (u == "M") return {K::M, t};
    switch (t[0]) {
      case '#': return {K::Lit, t.substr(1)};
      case '@': return {K::Paged, t.substr(1)};
      case '/': return {K::Not, t.substr(1)};
      case '!': return control(u);
      default: break;
    }
    const std::pair<const char*, K> prefixes[] = {
        {"++", K::Inc}, {"--", K::Dec}, {"<<", K::Rl}, {">>", K::Rr}, {"<>", K::Swap}};
    for (auto [p, k] : prefixes) {
      if (starts_with(t, p)) return {k, t.substr(2)};
    }
    // Tested after the prefixes and only when something stands before it: "x-W" is register minus
    // W, with "x" as its expression.
    if (u.size() > 2 && u.substr(u.size() - 2) == "-W") return {K::MinusW, trim(t.substr(0, t.size() - 2))};
    return {K::Reg, t};
  }

  Op control(const std::string& u) {
    if (u == "!OPTION") return {K::Ctrl, "", kCtrlOption};
    if (u == "!WDT") return {K::Ctrl, "", kCtrlWdt};
    if (u.size() == 3 && u[1] == 'R' && u[2] >= 'A' && u[2] <= 'E') {
      int port = u[2] - 'A';
      // Five ports on the big chips, three on SX28 and two on the rest. The count is enforced in
      // the final pass, since the chip may not be known before.
      int ports = prog_.big() ? 5 : prog_.chip == Chip::SX28 ? 3 : 2;
      if (final_ && port >= ports) fail(u + ": this chip has no such port");
      return {K::Ctrl, "", port};
    }
    fail("unknown control register '" + u + "'");
  }

  struct Reg {
    int field;
    // The full address as the source gave it, recorded with the placed word because field no
    // longer holds the bank.
    int named;
  };

  // A register operand as the chip encodes it: 5 bits; on the big chips $10-$FF become
  // $10 + low nibble (the bank comes from FSR), on the small ones the low 5 bits.
  Reg reg(std::string_view e) {
    Val v = eval(e);
    if (v.bit >= 0) fail("a register is expected, not a bit");
    return encode(v.v);
  }

  Reg encode(int a) {
    if (final_ && (a < 0 || a > 0xFF)) fail("register address " + std::to_string(a) + " is outside $00-$FF");
    a &= 0xFF;
    // $52 gives $12 on both kinds of chip, but $2A gives $1A on a big chip and $0A on a small one.
    int field = prog_.big() ? (a < 0x10 ? a : 0x10 | (a & 0x0F)) : (a & 0x1F);
    return {field, a};
  }

  struct BitRef {
    Reg r;
    int bit;
  };

  BitRef bit(std::string_view e) {
    Val v = eval(e);
    // A name not known yet has no bit number. Taking bit 0 in the lenient passes keeps the line's
    // word count right and avoids shifting a negative number in emit_bit().
    if (v.bit < 0) {
      if (final_) fail("a bit (register.bit) is expected");
      v.bit = 0;
    }
    return {encode(v.v), v.bit};
  }

  int lit(std::string_view e) {
    int v = number(e);
    // Negative values down to -256 are accepted so that a complement can be used as a literal:
    // ~$0F is -16 and becomes $F0, and ~$FF is -256 and becomes 0.
    if (final_ && (v < -256 || v > 255)) fail("literal " + std::to_string(v) + " does not fit in 8 bits");
    return v & 0xFF;
  }

  int target(std::string_view e) {
    int t = number(e);
    if (final_ && device_seen_ && (t < 0 || t >= prog_.size())) fail("target " + hex(t) + " is outside program memory");
    return t;
  }

  [[noreturn]] void impossible(const std::string& mn, const std::vector<Op>& ops) {
    std::string form = mn;
    for (size_t i = 0; i < ops.size(); ++i) form += (i == 0 ? " " : ",") + std::string(form_name(ops[i].k));
    fail("'" + form + "' is not an instruction of the chip; mend the template that emits it");
  }

  void need(const std::string& mn, const std::vector<std::string_view>& args, size_t n) {
    if (args.size() != n) fail(mn + " takes " + std::to_string(n) + " operand(s)");
  }

  void emit_reg(int code, Reg r) { emit(code | r.field, r.named); }
  // The bit number fills bits 5 to 7: SB $05.3 is $700 + $60 + $05 = $765.
  void emit_bit(int code, BitRef b) { emit(code | (b.bit << 5) | b.r.field, b.r.named); }

  // JMP t, or PAGE t ; JMP t for "@t".
  void jump(const Op& t) {
    // A bare name is classified as a register operand, so that kind is what an unmarked target
    // looks like.
    if (t.k != K::Reg && t.k != K::Paged) fail("a jump target is expected");
    int a = target(t.e);
    // For target $C40 the page is $C40 >> 9 = 6, giving $016, and the jump then holds the low 9
    // bits, $A40.
    if (t.k == K::Paged) emit(kPage | ((a >> 9) & 7));
    emit(kJmp | (a & 0x1FF), -1, a);
  }

  void call(const Op& t) {
    if (t.k != K::Reg && t.k != K::Paged) fail("a call target is expected");
    int a = target(t.e);
    // CALL has room for 8 address bits, so bit 8 of the target must be 0: $240 is accepted and
    // $340 is not.
    if (final_ && (a & 0x100)) fail("CALL target " + hex(a) + " is not in the first 256 words of its page");
    if (t.k == K::Paged) emit(kPage | ((a >> 9) & 7));
    emit(kCall | (a & 0xFF), -1, a);
  }

  void instruction(const std::string& mn, const std::vector<std::string_view>& args) {
    begin_instruction();
    std::vector<Op> ops;
    // Operands are classified before the mnemonic is looked up, so an empty operand fails whatever
    // the instruction is, and the branches below can read its first character.
    for (std::string_view a : args) ops.push_back(classify(a));

    if (const auto* row = find_in(kNoOperand, mn)) {
      need(mn, args, 0);
      emit(row->code);
    } else if (const auto* row1 = find_in(kOneReg, mn)) {
      need(mn, args, 1);
      one_register(mn, row1->code, ops);
    } else if (const auto* rowb = find_in(kBitOps, mn)) {
      need(mn, args, 1);
      if (ops[0].k != K::Reg) impossible(mn, ops);
      emit_bit(rowb->code, bit(ops[0].e));
    } else if (const auto* rowj = find_in(kFlagJumps, mn)) {
      need(mn, args, 1);
      emit(rowj->code);
      jump(ops[0]);
    } else if (const auto* rowa = find_in(kAlu, mn)) {
      need(mn, args, 2);
      alu(mn, *rowa, ops);
    } else if (const auto* rowc = find_in(kCompareJumps, mn)) {
      need(mn, args, 3);
      compare_jump(mn, *rowc, ops);
    } else if (mn == "MOV") {
      need(mn, args, 2);
      mov(ops);
    } else if (mn == "ADDB" || mn == "SUBB") {
      need(mn, args, 2);
      if (ops[0].k != K::Reg || (ops[1].k != K::Reg && ops[1].k != K::Not)) impossible(mn, ops);
      Reg r = reg(ops[0].e);
      // The skip passes over the INC or DEC when the bit, or its complement with "/", is 0. The
      // register changes by one or not at all, and W is not used.
      emit_bit(ops[1].k == K::Not ? kSb : kSnb, bit(ops[1].e));
      emit_reg(mn == "ADDB" ? kInc : kDec, r);
    } else if (mn == "MOVB") {
      need(mn, args, 2);
      if (ops[0].k != K::Reg || (ops[1].k != K::Reg && ops[1].k != K::Not)) impossible(mn, ops);
      BitRef to = bit(ops[0].e), from = bit(ops[1].e);
      bool inverted = ops[1].k == K::Not;
      // Two opposite skips select one write: with the source bit 1, SNB lets SETB run and SB then
      // skips CLRB; with 0 it is the other way round. "/" swaps the two skips. W is not used.
      emit_bit(inverted ? kSb : kSnb, from);
      emit_bit(kSetb, to);
      emit_bit(inverted ? kSnb : kSb, from);
      emit_bit(kClrb, to);
    } else if (mn == "MOVSZ") {
      need(mn, args, 2);
      if (ops[0].k != K::W || (ops[1].k != K::Inc && ops[1].k != K::Dec)) impossible(mn, ops);
      // These opcodes are INCSZ and DECSZ without the $020 bit, which sends the result to W and
      // leaves the register unchanged.
      emit_reg(ops[1].k == K::Inc ? 0x3C0 : 0x2C0, reg(ops[1].e));
    } else if (mn == "DJNZ" || mn == "IJNZ") {
      need(mn, args, 2);
      if (ops[0].k != K::Reg) impossible(mn, ops);
      // The skip on zero passes over the jump, so the loop ends when the counter reaches 0.
      emit_reg(mn == "DJNZ" ? kDecsz : kIncsz, reg(ops[0].e));
      jump(ops[1]);
    } else if (mn == "JB" || mn == "JNB") {
      need(mn, args, 2);
      if (ops[0].k != K::Reg) impossible(mn, ops);
      emit_bit(mn == "JB" ? kSnb : kSb, bit(ops[0].e));
      jump(ops[1]);
    } else if (mn == "JMP") {
      need(mn, args, 1);
      std::string u = upper(args[0]);
      // Blanks are removed so that "PC + W" matches too. Both computed jumps are ordinary register
      // instructions on PC, register 2.
      std::erase(u, ' ');
      if (u == "PC+W") emit(0x1E2);        // ADD PC,W
      else if (u == "W") emit(0x022);      // MOV PC,W
      else jump(ops[0]);
    } else if (mn == "CALL") {
      need(mn, args, 1);
      call(ops[0]);
    } else if (mn == "SKIP") {
      need(mn, args, 0);
      // Skips the next word in either case: at $100 PC reads $101, whose bit 0 is 1, so SB skips;
      // at $101 it reads $102, so SNB is needed. The choice depends on the address but the length
      // does not.
      emit((loc_ & 1) == 0 ? 0x702 : 0x602);   // SB PC.0 / SNB PC.0: PC reads as the next word
    } else if (mn == "MODE") {
      need(mn, args, 1);
      if (ops[0].k != K::Reg && ops[0].k != K::Lit) impossible(mn, ops);
      mode(number(ops[0].e));
    } else if (mn == "PAGE" || mn == "BANK") {
      need(mn, args, 1);
      if (ops[0].k != K::Reg && ops[0].k != K::Lit) impossible(mn, ops);
      int a = number(ops[0].e);
      // PAGE takes a program address and BANK a register address, not a page or bank number. For
      // $B7 BANK encodes 5 on a small chip and 3 on a big one, where address bit 7 is left out, so
      // $37 gives the same word.
      if (mn == "PAGE") emit(kPage | ((a >> 9) & 7));
      else emit(kBank | ((prog_.big() ? a >> 4 : a >> 5) & 7));
    } else if (mn == "RETW") {
      if (args.empty()) fail("RETW needs a value");
      // Builds a lookup table with one RETW word for each value or character: RETW 'AB',0 places
      // three words. The "#" before a value is optional.
      for (std::string_view a : args) {
        if (is_quoted_text(a) && a.size() != 3) {
          for (char c : a.substr(1, a.size() - 2)) {
            begin_instruction();
            emit(0x800 | static_cast<unsigned char>(c));
          }
        } else {
          begin_instruction();
          emit(0x800 | lit(a[0] == '#' ? a.substr(1) : a));
        }
      }
    } else {
      fail("unknown mnemonic '" + mn + "'");
    }
  }

  void mode(int k) {
    // Checked in the final pass only; before that the value is cut to 4 bits.
    if (final_ && (k < 0 || k > 15)) fail("MODE takes a 4-bit value; " + std::to_string(k) + " needs MOV W,#k ; MOV M,W");
    emit(0x050 | (k & 0x0F));
  }

  void one_register(const std::string& mn, int code, const std::vector<Op>& ops) {
    const Op& o = ops[0];
    if (o.k == K::Reg) return emit_reg(code, reg(o.e));
    if (mn == "CLR" && o.k == K::W) return emit(0x040);
    if (mn == "CLR" && o.k == K::Ctrl && o.ctrl == kCtrlWdt) return emit(0x004);
    if (mn == "NOT" && o.k == K::W) return emit(0xFFF);   // XOR W,#$FF
    impossible(mn, ops);
  }

  void alu(const std::string& mn, const AluOp& row, const std::vector<Op>& ops) {
    const Op& d = ops[0];
    const Op& s = ops[1];
    // A zero opcode in the table fails this test, and since W is the destination no later form
    // matches, so SUB W,#1 ends in impossible().
    if (d.k == K::W && s.k == K::Lit && row.w_lit) return emit(row.w_lit | lit(s.e));
    if (d.k == K::W && s.k == K::Reg && row.w_fr) return emit_reg(row.w_fr, reg(s.e));
    if (d.k == K::Reg && s.k == K::W) return emit_reg(row.fr_w, reg(d.e));
    if (d.k == K::Reg && s.k == K::Lit) {
      Reg r = reg(d.e);
      // Goes through W, whose old value is lost: ADD x,#5 becomes MOV W,#5 and then ADD x,W.
      emit(kMovWLit | lit(s.e));
      return emit_reg(row.fr_w, r);
    }
    if (d.k == K::Reg && s.k == K::Reg) {
      Reg r = reg(d.e);
      emit_reg(kMovWFr, reg(s.e));
      return emit_reg(row.fr_w, r);
    }
    impossible(mn, ops);
  }

  void compare_jump(const std::string& mn, const CompareJump& row, const std::vector<Op>& ops) {
    const Op& a = ops[0];
    const Op& b = ops[1];
    if (a.k != K::Reg || (b.k != K::Lit && b.k != K::Reg)) impossible(mn, ops);
    Reg r = reg(a.e);
    if (b.k == K::Lit) {
      int k = lit(b.e);
      if (row.above) {
        // CJA with register 6 and literal 5: 5 ^ $FF = 250, and 250 + 6 = 256 sets carry, so SNC
        // does not skip and the jump is taken. With register 5 the sum is 255, carry stays clear
        // and the jump is skipped.
        emit(kMovWLit | (k ^ 0xFF));
        emit_reg(0x1C0, r);  // ADD W,fr: carry exactly when fr > lit
      } else {
        emit(kMovWLit | k);
        // W becomes register minus literal: zero when equal, carry set when the register is not
        // smaller. CJAE with 7 and 5 sets carry, so SNC lets the jump run.
        emit_reg(kMovWMinus, r);
      }
      emit(row.skip_lit);
    } else {
      Reg r2 = reg(b.e);
      // For CJA and CJBE this computes b - a instead of a - b. With a = b carry is set, so SC
      // skips the CJA jump as it should; subtracting the other way could not separate equal from
      // above by carry alone.
      emit_reg(kMovWFr, row.above ? r : r2);
      emit_reg(kMovWMinus, row.above ? r2 : r);
      emit(row.skip_reg);
    }
    jump(ops[2]);
  }

  void mov(const std::vector<Op>& ops) {
    const Op& d = ops[0];
    const Op& s = ops[1];
    // With W as destination each form is a single word. The modified forms such as ++fr put the
    // result in W and leave the register as it was.
    if (d.k == K::W) {
      switch (s.k) {
        case K::Lit: return emit(kMovWLit | lit(s.e));
        case K::Reg: return emit_reg(kMovWFr, reg(s.e));
        case K::Not: return emit_reg(0x240, reg(s.e));
        case K::Dec: return emit_reg(0x0C0, reg(s.e));
        case K::Inc: return emit_reg(0x280, reg(s.e));
        case K::Rr: return emit_reg(0x300, reg(s.e));
        case K::Rl: return emit_reg(0x340, reg(s.e));
        case K::Swap: return emit_reg(0x380, reg(s.e));
        case K::MinusW: return emit_reg(kMovWMinus, reg(s.e));
        case K::M: return emit(0x042);
        default: impossible("MOV", ops);
      }
    }
    if (d.k == K::M) {
      if (s.k == K::W) return emit(0x043);
      // A literal uses the one-word MODE instruction and leaves W alone, but must fit in 4 bits. A
      // register source goes through W and overwrites it.
      if (s.k == K::Lit) return mode(number(s.e));
      if (s.k == K::Reg) {
        emit_reg(kMovWFr, reg(s.e));
        return emit(0x043);
      }
      impossible("MOV", ops);
    }
    if (d.k == K::Ctrl && d.ctrl != kCtrlWdt) {
      // Ports A to E take the codes $005 to $009, the same numbers as their registers. These
      // writes come from W, so a literal or register source is loaded there first.
      int code = d.ctrl == kCtrlOption ? 0x002 : 0x005 + d.ctrl;
      if (s.k == K::W) return emit(code);
      if (s.k == K::Lit) emit(kMovWLit | lit(s.e));
      else if (s.k == K::Reg) emit_reg(kMovWFr, reg(s.e));
      else impossible("MOV", ops);
      return emit(code);
    }
    if (d.k == K::Reg) {
      Reg r = reg(d.e);
      // The single-word form. Other sources are loaded into W first, so afterwards W holds the
      // moved value and its old content is lost.
      if (s.k == K::W) return emit_reg(kMovFrW, r);
      if (s.k == K::Lit) emit(kMovWLit | lit(s.e));
      else if (s.k == K::Reg) emit_reg(kMovWFr, reg(s.e));
      else if (s.k == K::M) emit(0x042);
      else impossible("MOV", ops);
      return emit_reg(kMovFrW, r);
    }
    impossible("MOV", ops);
  }
};

}  // namespace

// The lines are copied, so source need only last for the call. Any error in the final pass throws
// BenchError instead of returning a partly filled program.
Program assemble(std::string_view source) { return Assembler(source).run(); }

}  // namespace sxbench
