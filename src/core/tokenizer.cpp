#include "core/tokenizer.hpp"

#include <array>
#include <string>

#include "core/symbols.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

constexpr std::size_t kWordCap = 128;
// A substitution text may name further substitutions; this bounds the expansions of one line
// so that constants defined in terms of each other cannot make the line grow without end.
constexpr int kMaxExpansionsPerLine = 1000;

// The characters that end a word, looked up rather than compared one by one: every line's
// characters pass through here.
constexpr std::array<bool, 256> kDelimiter = [] {
  std::array<bool, 256> t{};
  for (char c : {'\t', ' ', '&', '(', ')', '*', '+', ',', '-', '.', '/', '<', '=', '>', '@', '\\', '^', '|', '~'})
    t[static_cast<unsigned char>(c)] = true;
  return t;
}();

// The characters that end a run of ordinary word characters: the delimiters and the quote.
constexpr std::array<bool, 256> kEndsRun = [] {
  std::array<bool, 256> t = kDelimiter;
  t[static_cast<unsigned char>('"')] = true;
  return t;
}();

void AppendCapped(std::string& word, char c) {
  if (word.size() < kWordCap) word.push_back(c);
}

// Position of the first delimiter outside double quotes in text, npos when there is none.
// With pairedQuotes a doubled quote flips the in-quotes state once; otherwise every quote flips.
std::size_t DelimiterOutsideQuotes(const std::string& text, bool pairedQuotes) {
  bool inQuotes = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      if (pairedQuotes && i + 1 < text.size() && text[i + 1] == '"') ++i;
      continue;
    }
    if (!inQuotes && IsDelimiter(c)) return i;
  }
  return std::string::npos;
}

// Reads the line character by character; text that a substitution puts back is read first.
class Splitter {
 public:
  explicit Splitter(CompilerState& st) : st_(st), line_(st.LineBuf) {}

  void Run() {
    st_.ParamCount = 1;
    bool inQuotes = false;
    while (!AtEnd()) {
      if (!inQuotes && TakeOrdinaryRun()) {
        if (AtEnd()) EndOfLine();
        continue;
      }
      char c = Peek(0);
      std::string& word = Word();
      if (inQuotes) {
        AppendCapped(word, c);
        if (c == '"') {
          if (Peek(1) == '"') {
            AppendCapped(word, '"');
            Consume();
          }
          inQuotes = false;
        }
      } else if (IsDelimiter(c)) {
        if (!word.empty() && FinishWord(false)) continue;  // the put-back text comes before c
        if (c != ' ' && c != '\t') {
          std::string& cur = Word();
          AppendCapped(cur, c);
          if (IsTwoCharOperator(c, Peek(1))) {
            AppendCapped(cur, Peek(1));
            Consume();
          }
          Advance();
        }
      } else {
        AppendCapped(word, c);
        if (c == '"') {
          if (Peek(1) == '"') {
            AppendCapped(word, '"');
            Consume();
          }
          inQuotes = true;
        }
      }
      Consume();
      if (AtEnd()) EndOfLine();
    }
    if (st_.ParamCount > 0 && Word().empty()) --st_.ParamCount;
    st_.LineBuf.clear();
  }

 private:
  bool AtEnd() const { return frontPos_ >= front_.size() && pos_ >= line_.size(); }

  // The character n places ahead, or NUL-free sentinel 0 past the end (0 is no delimiter,
  // quote or operator character, so it never matches a test).
  char Peek(std::size_t n) const {
    std::size_t inFront = front_.size() - frontPos_;
    if (n < inFront) return front_[frontPos_ + n];
    std::size_t i = pos_ + (n - inFront);
    return i < line_.size() ? line_[i] : '\0';
  }

  void Consume() {
    if (frontPos_ < front_.size()) {
      ++frontPos_;
    } else if (pos_ < line_.size()) {
      ++pos_;
    }
  }

  std::string& Word() { return st_.ParamText[static_cast<std::size_t>(st_.ParamCount)]; }

  // Outside quotes, a run of characters of the line itself (no put-back text pending) that are
  // neither delimiters nor quotes only grows the current word: it is taken in one piece, as the
  // loop would take it one character at a time. False when there is no such run here.
  bool TakeOrdinaryRun() {
    if (frontPos_ < front_.size()) return false;
    std::size_t end = pos_;
    while (end < line_.size() && !kEndsRun[static_cast<unsigned char>(line_[end])]) ++end;
    if (end == pos_) return false;
    std::string& word = Word();
    if (word.size() < kWordCap) word.append(line_, pos_, std::min(end - pos_, kWordCap - word.size()));
    pos_ = end;
    return true;
  }

  // Every further word goes into word 127 once it is full of words.
  void Advance() {
    if (st_.ParamCount < kMaxWords) {
      ++st_.ParamCount;
      MarkWordUsed(st_, st_.ParamCount);
    } else {
      capped_ = true;
    }
  }

  // Replaces the current word by its substitution. When the text holds a delimiter, the part
  // from there on is put back in front of what is left of the line. Returns true then.
  bool Substitute(bool pairedQuotes) {
    // Most programs define no text constant: then no word has a substitution to look up.
    if (st_.TextSubstitutions.empty()) return false;
    return SubstituteWord(pairedQuotes);
  }

  bool SubstituteWord(bool pairedQuotes) {
    std::string& word = Word();
    if (capped_ || expansions_ >= kMaxExpansionsPerLine || !HasTextSubstitution(st_, word)) return false;
    ++expansions_;
    std::string text = LookupTextSubstitution(st_, word);
    std::size_t k = DelimiterOutsideQuotes(text, pairedQuotes);
    if (k == std::string::npos) {
      word = text.substr(0, kWordCap);
      return false;
    }
    word = text.substr(0, std::min(k, kWordCap));
    front_ = text.substr(k) + front_.substr(frontPos_);
    frontPos_ = 0;
    return true;
  }

  // A delimiter ends the current word. Returns true when a substitution put text back.
  bool FinishWord(bool pairedQuotes) {
    bool putBack = Substitute(pairedQuotes);
    if (!Word().empty()) Advance();
    return putBack;
  }

  void EndOfLine() {
    if (Word().empty() && st_.ParamCount > 0) --st_.ParamCount;
    if (st_.ParamCount == 0 || Word().empty()) return;
    // The last word is replaced too; its first piece stays the current word, so the next
    // delimiter finishes (and looks up) it once more.
    Substitute(true);
  }

  CompilerState& st_;
  const std::string& line_;
  std::size_t pos_ = 0;
  std::string front_;
  std::size_t frontPos_ = 0;
  int expansions_ = 0;
  bool capped_ = false;
};

}  // namespace

bool IsDelimiter(char c) { return kDelimiter[static_cast<unsigned char>(c)]; }

bool IsTwoCharOperator(char a, char b) {
  auto cmp = [](char x) { return x == '<' || x == '=' || x == '>'; };
  if (cmp(a) && cmp(b)) return true;
  return (a == '/' && b == '/') || (a == '*' && b == '*') || (a == '*' && b == '/') ||
         (a == '&' && b == '~');
}

void TokenizeFirstHalf(CompilerState& st) {
  // Only the slots the last line used need a reset; the rest are still clean.
  auto reset = [&st](std::size_t i) {
    st.ParamText[i].clear();
    st.ParamPrefix[i].clear();
    st.OperandOwned[i] = 0;
    st.Operands[i] = st.Temp;
  };
  std::size_t used = static_cast<std::size_t>(WordSlotsInUse(st));
  if (st.WordTableTemp != st.Temp) {
    used = kMaxWords;
    st.WordTableTemp = st.Temp;
  }
  for (std::size_t i = 0; i <= used; ++i) reset(i);
  reset(kCommentSlot);
  st.ParamCount = 0;
  st.WordSlotsUsed = 0;
  std::string& line = st.LineBuf;
  // The comment starts at the first apostrophe outside double quotes ("" counts as one quote);
  // only the quote characters matter here, so the line is searched for them, not walked.
  std::size_t i = 0;
  for (;;) {
    const std::size_t dq = line.find('"', i);
    const std::size_t ap = line.find('\'', i);
    if (ap < dq) {
      st.ParamText[kCommentSlot].assign(line, ap, kWordCap);
      line.resize(ap);
      break;
    }
    if (dq == std::string::npos) break;
    // Inside the quotes only the closing quote matters.
    i = dq + 1;
    if (i < line.size() && line[i] == '"') ++i;
    const std::size_t close = line.find('"', i);
    if (close == std::string::npos) break;
    i = close + 1;
    if (i < line.size() && line[i] == '"') ++i;
  }
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t end = line.size();
  while (end > 0 && blank(line[end - 1])) --end;
  line.resize(end);
  std::size_t begin = 0;
  while (begin < line.size() && blank(line[begin])) ++begin;
  st.ParamText[0].assign(line, 0, std::min(begin, kWordCap));
  line.erase(0, begin);
}

void TokenizeSecondHalf(CompilerState& st) {
  if (st.LineBuf.empty()) {
    st.ParamCount = 0;
    return;
  }
  Splitter(st).Run();
}

}  // namespace vortel
