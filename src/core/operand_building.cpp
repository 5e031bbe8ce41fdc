/*
 * Turns the words of a source line into operands and then brings the line into a regular form.
 * BuildOperands picks a constant form by each word's first character, or else looks the word up as
 * a symbol. RewriteLine relies on the resulting operand kinds, so it has to run afterwards: it
 * turns unary operators into prefixes, adds an implied LET or GOSUB and then folds addresses,
 * elements and bits. Text, prefix, operand and ownership flag sit in parallel arrays of the
 * compiler state under one word number, counted from 1.
 */
#include "core/operand_building.hpp"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "core/name_tables.hpp"
#include "core/operand_folds.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

// The list holds pointers, not operands, so an address handed out here stays valid when the list
// grows.
Operand* NewLineOperand(CompilerState& st) {
  st.LineOperands.push_back(std::make_unique<Operand>());
  return st.LineOperands.back().get();
}

// Reads up to the first character that is no digit of the base and gives the value so far: "$1F"
// is 1 * 16 + 15 = 31, "12AB" is 12, and a lone "$" or an empty text is 0.
std::int32_t ParseIntegerWord(const std::string& text) {
  std::uint32_t v = 0;
  std::size_t i = 0;
  bool hex = false;
  if (!text.empty() && text[0] == '$') {
    hex = true;
    i = 1;
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    hex = true;
    i = 2;
  }
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') {
      d = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      d = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      d = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    // Unsigned arithmetic wraps at 32 bits without undefined behaviour, so "$FFFFFFFF" comes out
    // as -1.
    v = v * (hex ? 16u : 10u) + d;
  }
  return static_cast<std::int32_t>(v);
}

// Gives the bit pattern of a single, so "1.5" becomes $3FC00000. The syntax is checked by hand
// first because from_chars would also take "inf" or "nan" and would stop quietly at trailing
// characters. On failure bits is left untouched.
bool ParseFraction(const std::string& text, std::int32_t& bits) {
  // digits [ "." digits ] [ ("E" | "e") [sign] digits ], at least one digit before the exponent
  std::size_t i = 0;
  std::size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != text.size()) return false;
  float f = 0.0f;
  auto res = std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Beyond the range of a single: rounding to the nearest gives infinity above it and a
    // denormal or zero below it. A text beyond even a double's range is judged by the sign of
    // its exponent (the digits before it cannot take a text of this length that far).
    double d = 0.0;
    auto wide = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    if (wide.ec == std::errc()) {
      // Converting a double beyond the range of float is undefined, so the comparison comes first.
      // "1E39" fits a double and becomes infinity here, "1E-50" becomes 0, and "1E400" fits
      // neither type and goes to the branch below.
      f = d > static_cast<double>(std::numeric_limits<float>::max()) ? std::numeric_limits<float>::infinity()
                                                                     : static_cast<float>(d);
    } else {
      std::size_t e = text.find_first_of("Ee");
      bool negativeExponent = e != std::string::npos && e + 1 < text.size() && text[e + 1] == '-';
      f = negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
    }
  } else if (res.ec != std::errc()) {
    return false;
  }
  bits = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(f));
  return true;
}

namespace {

std::string WithoutUnderscores(const std::string& word) {
  std::string out;
  out.reserve(word.size());
  for (char c : word) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

// The flag 1 tells a constant made for this line from a symbol's shared operand, which gets 0; the
// memory itself belongs to LineOperands in either case of use here.
void SetOwned(CompilerState& st, int i, Operand* op) {
  MarkWordUsed(st, i);
  st.Operands[static_cast<std::size_t>(i)] = op;
  st.OperandOwned[static_cast<std::size_t>(i)] = 1;
}

void BuildOne(CompilerState& st, int i) {
  const std::string& word = st.ParamText[static_cast<std::size_t>(i)];
  char first = word.empty() ? '\0' : word[0];
  if ((first >= '0' && first <= '9') || first == '$') {
    // Underscores only group digits, so "1_000" is read as 1000.
    std::string text = Cut(WithoutUnderscores(word), 32);
    const std::int32_t value = ParseIntegerWord(text);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
      // The assembler has no "0x" numbers: the word and the constant's text become the value
      // in "$" form, as if it had been written so, wherever the line copies them.
      text = HexText(static_cast<std::uint32_t>(value));
      st.ParamText[static_cast<std::size_t>(i)] = text;
    }
    Operand* op = NewLineOperand(st);
    InitConstant(*op, text, value, 0);
    SetOwned(st, i, op);
  } else if (first == '"') {
    std::string text = Cut(WithoutUnderscores(word), 32);
    Operand* op = NewLineOperand(st);
    // The value of a quoted text is the code of its first character after the quote, so "A" gives
    // 65; the unsigned cast keeps codes above 127 from turning negative.
    std::int32_t code = text.size() >= 2 ? static_cast<unsigned char>(text[1]) : 0;
    InitConstant(*op, text, code, 0);
    SetOwned(st, i, op);
  } else if (first == '%') {
    std::string text = Cut(WithoutUnderscores(word), 32);
    std::uint32_t v = 0;
    // Each digit doubles the value and adds its bit: "%101" runs through 1, 2 and 5. Whatever is
    // not "0" counts as 1.
    for (std::size_t k = 1; k < text.size(); ++k) v = v * 2u + (text[k] != '0' ? 1u : 0u);
    Operand* op = NewLineOperand(st);
    InitConstant(*op, word, static_cast<std::int32_t>(v), 0);
    SetOwned(st, i, op);
  } else if (first == '#') {
    // On a line that starts with a backslash a "#" word is not parsed as a fraction, so it gets
    // st.Temp and can raise no error.
    if (st.ParamText[1] == "\\") {
      st.Operands[static_cast<std::size_t>(i)] = st.Temp;
      return;
    }
    std::string text = Cut(WithoutUnderscores(word), 32).substr(1);
    // A fraction such as "#3.14" arrives as the words "#3", "." and "14" and is joined again here.
    if (i + 1 <= st.ParamCount && st.ParamText[static_cast<std::size_t>(i + 1)] == ".") {
      // The word after the point, when there is one (slot 128 holds the comment, not a word).
      std::string after = i + 2 <= st.ParamCount ? st.ParamText[static_cast<std::size_t>(i + 2)] : std::string();
      text = Cut(text + "." + after, 32);
      // Both calls name the same slot: once the point is gone, the digits have moved down into its
      // place.
      RemoveWord(st, i + 1);
      RemoveWord(st, i + 1);
    }
    std::int32_t bits = 0;
    // After the error a constant of value 0 is still built, so the word keeps an operand of the
    // fractional kind.
    if (!ParseFraction(text, bits)) {
      bits = 0;
      ReportError(st, Err::kInvalidParameter, i);
    }
    Operand* op = NewLineOperand(st);
    InitFloatConstant(*op, text, bits, 0);
    SetOwned(st, i, op);
  } else {
    Operand* sym = FindSymbol(st, word);
    st.Operands[static_cast<std::size_t>(i)] = sym != nullptr ? sym : st.Temp;
    st.OperandOwned[static_cast<std::size_t>(i)] = 0;
  }
}

std::uint8_t KindOf(const CompilerState& st, int i) {
  const Operand* op = st.Operands[static_cast<std::size_t>(i)];
  return op != nullptr ? op->kind : static_cast<std::uint8_t>(kOtherWord);
}

// Decides whether a minus is unary by the word before it. In "A - 5" it follows a variable and
// stays an operator; in "X = - 5" it follows a word of kind kOtherWord, so it becomes the prefix
// of 5 and leaves the line. After ")" it stays an operator as well.
void PrefixPass(CompilerState& st) {
  int end = st.ParamCount;
  for (int i = 2; i <= end; ++i) {
    std::string& word = st.ParamText[static_cast<std::size_t>(i)];
    if (EqualsUpper(word, "NOT")) word.assign(1, '~');
    bool minusAsPrefix =
        word == "-" && KindOf(st, i - 1) == kOtherWord && st.ParamText[static_cast<std::size_t>(i - 1)] != ")";
    if (word == "~" || minusAsPrefix) {
      // The prefix moves down with the word it belongs to; a trailing operator has none.
      if (i + 1 <= st.ParamCount) st.ParamPrefix[static_cast<std::size_t>(i + 1)] = word;
      // The variable word refers to slot i itself, so its text has to be copied into the prefix
      // before this removal.
      RemoveWord(st, i);
    }
  }
}

void ImpliedLet(CompilerState& st) {
  const std::string& w2 = st.ParamText[2];
  if (EqualsUpper(w2, "VAR") || EqualsUpper(w2, "PIN") || EqualsUpper(w2, "CON")) return;
  // Relies on the numeric order of the kinds: those up to kConstant may begin an assignment, so "X
  // = 5" becomes "LET X = 5", while a fractional constant is numbered higher and is left alone.
  if (KindOf(st, 1) > kConstant) return;
  InsertWord(st, 1, "LET");
}

void ImpliedGosub(CompilerState& st) {
  const std::string& w2 = st.ParamText[2];
  // A repeated SUB or FUNC declaration must reach its declaration, which reports it.
  if (EqualsUpper(w2, "SUB") || EqualsUpper(w2, "FUNC")) return;
  if (FindSub(st, st.ParamText[1]) == 0) return;
  if (st.ParamCount == 1) {
    InsertWord(st, 1, "GOSUB");
    return;
  }
  // The called name serves as a label here, so whatever operand and prefix word 1 had are dropped
  // while it is still in slot 1.
  st.Operands[1] = st.Temp;
  st.OperandOwned[1] = 0;
  st.ParamPrefix[1].clear();
  // "Blink 3" becomes "GOSUB Blink , 3". The comma goes in first, since inserting GOSUB would move
  // its place from 2 to 3.
  InsertWord(st, 2, ",");
  InsertWord(st, 1, "GOSUB");
}

}  // namespace

void BuildOperands(CompilerState& st) {
  // The count is read again on each pass because joining a fraction removes words from the line.
  for (int i = 1; i <= st.ParamCount; ++i) BuildOne(st, i);
}

void RewriteLine(CompilerState& st) {
  if (st.ParamCount == 0) return;
  PrefixPass(st);
  if (st.ParamCount == 0) return;
  ImpliedLet(st);
  ImpliedGosub(st);
  // The folds come after the insertions, so they see the words at their shifted positions.
  FoldAddresses(st);
  FoldElements(st);
  FoldBits(st);
}

// The prefix is applied in 64 bits, so negating the lowest 32-bit value cannot overflow: 5 gives
// -5 with "-" and -6 with "~". Anything but an integer constant, a fractional one included, gives
// no value.
std::optional<std::int64_t> IntegerConstantValue(const CompilerState& st, int i) {
  const Operand* op = st.Operands[static_cast<std::size_t>(i)];
  if (op == nullptr || OperandKind(*op) != kConstant) return std::nullopt;
  std::int64_t v = op->OperandValue();
  const std::string& prefix = st.ParamPrefix[static_cast<std::size_t>(i)];
  if (prefix == "-") v = -v;
  if (prefix == "~") v = ~v;
  return v;
}

}  // namespace vortel
