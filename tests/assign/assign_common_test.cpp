// The machinery that the assignment groups share, driven through small groups whose handlers
// write what they were given: form selection, the exchange of commutative operands with their
// prefixes, the settling of prefixes no handler applies, the final error rules and the tails.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

#include "assign/assign_common.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::StatementRig;

std::string Seen(const CompilerState& st, int i) {
  std::string s = LetWordPrefix(st, i) + LetWordText(st, i);
  if (LetWordKind(st, i) == kConstant) s += "#" + IntText(LetWord(st, i).OperandValue());
  return s;
}

bool Copy(CompilerState& st, CodeSink& sink) {
  if (LetWordKind(st, 4) == kOtherWord) return false;  // refuses an undeclared word, silently
  sink.Line("  COPY " + Seen(st, 2) + "," + Seen(st, 4));
  return true;
}

bool Operate(CompilerState& st, CodeSink& sink) {
  sink.Line("  OP " + Seen(st, 2) + "," + Seen(st, 4) + "," + Seen(st, 6));
  return true;
}

bool Refuse(CompilerState&, CodeSink&) { return false; }

bool RefuseWithReport(CompilerState& st, CodeSink&) {
  ReportError(st, Err::kByteParameterExpected, 6);
  return false;
}

bool Unary(CompilerState& st, CodeSink& sink) {
  sink.Line("  UNARY " + LetWordText(st, 4) + " " + Seen(st, 5));
  return true;
}

bool Tail(CompilerState&, CodeSink& sink) {
  sink.Line("  TAIL");
  return true;
}

bool Call(CompilerState& st, CodeSink& sink, int subIndex) {
  int words = 0;
  if (!EmitCallSteps(st, sink, subIndex, words)) return false;
  sink.Line("  STORE");
  return true;
}

// The copy of the word-like group applies the prefix of word 4.
bool FirstOperandApplied(const CompilerState&, int word) { return word == 4; }

constexpr LetOperatorRow kByteLikeOperators[] = {
    {LetOperator::kAdd, Operate},          {LetOperator::kSubtract, Operate},
    {LetOperator::kXor, RefuseWithReport}, {LetOperator::kAnd, Refuse},
    {LetOperator::kOr, nullptr},
};

// Like the byte group: kinds ordered, no prefix on a, the final error only without a report.
constexpr LetGroup kByteLike{
    .call = Call,
    .copy = Copy,
    .hasUnaryForm = true,
    .absForm = Unary,
    .sgnForm = nullptr,
    .copyNeedsEquals = false,
    .operators = kByteLikeOperators,
    .commutative = OperatorSet(LetOperator::kAdd, LetOperator::kXor),
    .exchange = LetExchange::kHigherKindSecond,
    .refusePrefixOnFirst = true,
    .copyFirst = false,
    .finalError = LetFinalError::kAfterOperatorFormUnlessReported,
};

constexpr LetOperatorRow kWordLikeOperators[] = {
    {LetOperator::kAdd, Operate}, {LetOperator::kMultiply, Operate}, {LetOperator::kAnd, Refuse}};

// Like the word groups: a constant goes second, x := a first, the final error always, a tail
// after a handled operator form.
constexpr LetGroup kWordLike{
    .call = Call,
    .copy = Copy,
    .absForm = Unary,
    .sgnForm = Unary,
    .operators = kWordLikeOperators,
    .commutative = OperatorSet(LetOperator::kAdd, LetOperator::kMultiply),
    .exchange = LetExchange::kConstantSecond,
    .copyFirst = true,
    .finalError = LetFinalError::kAfterOperatorForm,
    .prefixApplied = FirstOperandApplied,
    .tail = Tail,
};

// Like the one-byte element group: the final error and the tail after every form.
constexpr LetGroup kElementLike{
    .call = Call,
    .copy = Copy,
    .absForm = Unary,
    .sgnForm = Unary,
    .operators = kWordLikeOperators,
    .commutative = OperatorSet(LetOperator::kAdd),
    .finalError = LetFinalError::kAfterEveryForm,
    .tail = Tail,
    .tailAfterEveryForm = true,
};

// Like the bit groups: "=" required, no unary form.
constexpr LetGroup kBitLike{
    .call = Call,
    .copy = Copy,
    .hasUnaryForm = false,
    .copyNeedsEquals = true,
    .operators = kWordLikeOperators,
    .exchange = LetExchange::kHigherKindSecond,
    .refusePrefixOnFirst = true,
};

struct GroupCase {
  const LetGroup* group;
  std::string line;
  std::vector<std::string> code;
  std::vector<std::string> errors = {};
  bool handled = true;
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.line; }

class LetGroupShape : public ::testing::TestWithParam<GroupCase> {};

TEST_P(LetGroupShape, FormsExchangesPrefixesAndFinalErrors) {
  const GroupCase& c = GetParam();
  StatementRig h;
  h.st.Symbols.Device = DeviceKind::kSX28;
  AddByteVarSymbol(h.st, "x", 0x10);
  AddByteVarSymbol(h.st, "y", 0x11);
  AddByteVarSymbol(h.st, "z", 0x12);
  AddWordVarSymbol(h.st, "w", 0x14);
  AddBitVarSymbol(h.st, "f", "x", 0x10, 2);
  SubEntry twice;
  twice.Name = "TWICE";
  twice.MinArgs = twice.MaxArgs = 1;
  h.st.SubTable.push_back(twice);
  h.Prepare(c.line);
  h.st.SourceLine = c.line;
  const bool handled = CompileLetGroup(h.st, *c.group);

  std::vector<std::string> code;
  std::string src = h.Src();
  for (std::size_t b = 0; b < src.size();) {
    std::size_t e = src.find('\n', b);
    std::string text = src.substr(b, e - b);
    b = e + 1;
    if (text.rfind(" ERROR", 0) == 0) continue;
    text = text.substr(0, text.find(" ;"));
    text.erase(text.find_last_not_of(' ') + 1);
    code.push_back(text);
  }
  std::vector<std::string> errors;
  std::string err = h.Err();
  for (std::size_t b = 0; b < err.size();) {
    std::size_t e = err.find('\n', b);
    std::string text = err.substr(b, e - b);
    b = e + 1;
    std::size_t n = text.find(", Error ") + 8;
    std::string entry = text.substr(n, text.find(',', n) - n);
    std::size_t q = text.find('"');
    if (q != std::string::npos) entry += " " + text.substr(q + 1, text.rfind('"') - q - 1);
    errors.push_back(entry);
  }
  EXPECT_EQ(code, c.code);
  EXPECT_EQ(errors, c.errors);
  EXPECT_EQ(handled, c.handled);
}

std::string CaseName(const ::testing::TestParamInfo<GroupCase>& info) { return "case" + std::to_string(info.index); }

INSTANTIATE_TEST_SUITE_P(
    ByteLike, LetGroupShape,
    ::testing::Values(
        GroupCase{&kByteLike, "x = y", {"  COPY x,y"}}, GroupCase{&kByteLike, "x = -y", {"  COPY x,-y"}},
        // The lower kind first, then x = b op x turned into x = x op b.
        GroupCase{&kByteLike, "x = 3 + y", {"  OP x,y,3#3"}}, GroupCase{&kByteLike, "x = y + 3", {"  OP x,y,3#3"}},
        GroupCase{&kByteLike, "x = f + y", {"  OP x,y,f"}}, GroupCase{&kByteLike, "x = y + x", {"  OP x,x,y"}},
        GroupCase{&kByteLike, "x = 2 + 3", {"  OP x,2#2,3#3"}},
        // Not commutative: the written order stays.
        GroupCase{&kByteLike, "x = 3 - y", {"  OP x,3#3,y"}}, GroupCase{&kByteLike, "x = y - x", {"  OP x,y,x"}},
        // A prefix on a is refused before any exchange.
        GroupCase{&kByteLike, "x = -y + 3", {}, {"6"}, false}, GroupCase{&kByteLike, "x = -3 + y", {}, {"6"}, false},
        // A prefixed constant that the handler would not apply becomes its value.
        GroupCase{&kByteLike, "x = y + -5", {"  OP x,y,(-5)#-5"}},
        GroupCase{&kByteLike, "x = y - ~5", {"  OP x,y,(~5)#-6"}},
        // A prefixed variable that the handler would not apply is refused at its word; the
        // prefix travels with its word through the exchange.
        GroupCase{&kByteLike, "x = y + -z", {}, {"6 z"}, false},
        GroupCase{&kByteLike, "x = 3 + -z", {}, {"6 z"}, false},
        // Word operators in any case; x ^ b with x second is exchanged.
        GroupCase{&kByteLike, "x = y xor x", {}, {"5 y"}, false},
        // A handler that refused silently gets error 8 at the operator; one that reported
        // does not.
        GroupCase{&kByteLike, "x = y & 3", {}, {"8 &"}, false},
        GroupCase{&kByteLike, "x = y ^ 3", {}, {"5 3"}, false},
        GroupCase{&kByteLike, "x = y FOO 3", {}, {"8 FOO"}, false},
        GroupCase{&kByteLike, "x = y */ 3", {}, {"8 */"}, false},
        // A handler not built yet: declined without a word.
        GroupCase{&kByteLike, "x = y | -z", {}, {}, false}, GroupCase{&kByteLike, "x = SGN y", {}, {}, false},
        GroupCase{&kByteLike, "x = ABS y", {"  UNARY ABS y"}}, GroupCase{&kByteLike, "x = abs -y", {"  UNARY abs -y"}},
        GroupCase{&kByteLike, "x = NEG y", {}, {"9 NEG"}, false},
        GroupCase{&kByteLike, "x = 1 2 3 4", {}, {"10"}, false}, GroupCase{&kByteLike, "x", {}, {"10"}, false},
        // The call form comes first, for any word count.
        GroupCase{&kByteLike, "x = Twice y", {"  MOV __PARAM1,y", "  CALL @__Twice", "  STORE"}},
        GroupCase{&kByteLike, "x = Twice y 1", {"  MOV __PARAM1,y", "  CALL @__Twice", "  STORE"}, {"10"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    WordLike, LetGroupShape,
    ::testing::Values(
        // x := a first, the operator works in place, the tail after it.
        GroupCase{&kWordLike, "w = 3 + y", {"  COPY w,y", "  OP w,y,3#3", "  TAIL"}},
        GroupCase{&kWordLike, "w = f + y", {"  COPY w,f", "  OP w,f,y", "  TAIL"}},
        GroupCase{&kWordLike, "w = y + w", {"  COPY w,w", "  OP w,w,y", "  TAIL"}},
        // "*", "/" and "," compute without the copy.
        GroupCase{&kWordLike, "w = 3 * y", {"  OP w,y,3#3", "  TAIL"}},
        GroupCase{&kWordLike, "w = y & 3", {"  COPY w,y"}, {"8 &"}, false},
        GroupCase{&kWordLike, "w = y FOO 3", {"  COPY w,y"}, {"8 FOO"}, false},
        GroupCase{&kWordLike, "w = y / 3", {}, {"8 /"}, false},
        // The copy applies a's prefix; b's is settled.
        GroupCase{&kWordLike, "w = -y + 3", {"  COPY w,-y", "  OP w,-y,3#3", "  TAIL"}},
        GroupCase{&kWordLike, "w = 3 + -y", {"  COPY w,-y", "  OP w,-y,3#3", "  TAIL"}},
        GroupCase{&kWordLike, "w = y + ~3", {"  COPY w,y", "  OP w,y,(~3)#-4", "  TAIL"}},
        GroupCase{&kWordLike, "w = y + -z", {}, {"6 z"}, false},
        // No tail after the other forms.
        GroupCase{&kWordLike, "w = y", {"  COPY w,y"}}, GroupCase{&kWordLike, "w = SGN y", {"  UNARY SGN y"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    ElementLike, LetGroupShape,
    ::testing::Values(GroupCase{&kElementLike, "x = y", {"  COPY x,y", "  TAIL"}},
                      GroupCase{&kElementLike, "x = ABS y", {"  UNARY ABS y", "  TAIL"}},
                      GroupCase{&kElementLike, "x = 3 + y", {"  OP x,y,3#3", "  TAIL"}},
                      // Every form left unhandled ends in error 8 at word 5.
                      GroupCase{&kElementLike, "x = Nowhere", {}, {"8 "}, false},
                      GroupCase{&kElementLike, "x = FOO y", {}, {"9 FOO", "8 y"}, false},
                      GroupCase{&kElementLike, "x = 1 2 3 4", {}, {"10", "8 2"}, false},
                      GroupCase{&kElementLike, "x = y & 3", {}, {"8 &"}, false},
                      // No tail after a call.
                      GroupCase{&kElementLike, "x = Twice 1", {"  MOV __PARAM1,#1", "  CALL @__Twice", "  STORE"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    BitLike, LetGroupShape,
    ::testing::Values(GroupCase{&kBitLike, "x = y", {"  COPY x,y"}}, GroupCase{&kBitLike, "x y z", {}, {"10"}, false},
                      GroupCase{&kBitLike, "x = ABS y", {}, {"10"}, false},
                      // An operator outside the group's commutative ones keeps its order.
                      GroupCase{&kBitLike, "x = 3 + y", {"  OP x,3#3,y"}}),
    CaseName);

// --- Operators and literals -------------------------------------------------------------------

TEST(LetOperators, SymbolsExactlyWordsInAnyCase) {
  const std::pair<const char*, LetOperator> cases[] = {
      {",", LetOperator::kBytePair},  {"+", LetOperator::kAdd},         {"-", LetOperator::kSubtract},
      {"&", LetOperator::kAnd},       {"and", LetOperator::kAnd},       {"&~", LetOperator::kAndNot},
      {"AndN", LetOperator::kAndNot}, {"|", LetOperator::kOr},          {"Or", LetOperator::kOr},
      {"^", LetOperator::kXor},       {"XOR", LetOperator::kXor},       {"<<", LetOperator::kShiftLeft},
      {"shl", LetOperator::kShiftLeft}, {">>", LetOperator::kShiftRight}, {"SHR", LetOperator::kShiftRight},
      {"min", LetOperator::kMin},     {"MAX", LetOperator::kMax},       {"*", LetOperator::kMultiply},
      {"*/", LetOperator::kMultiplyMiddle}, {"**", LetOperator::kMultiplyHigh}, {"/", LetOperator::kDivide},
      {"//", LetOperator::kModulo},   {"=", LetOperator::kNone},        {"<", LetOperator::kNone},
      {"PLUS", LetOperator::kNone},   {"", LetOperator::kNone},         {"++", LetOperator::kNone},
  };
  for (const auto& [word, op] : cases) EXPECT_EQ(OperatorOfWord(word), op) << word;
}

TEST(LetLiterals, ByteLiteralKeepsTheLowByte) {
  struct Case {
    const char* t;
    std::int32_t c;
    const char* prefix;
    const char* literal;
  };
  const Case cases[] = {
      {"5", 5, "", "5"},           {"255", 255, "", "255"},        {"256", 256, "", "256 & 255"},
      {"k", -1, "", "k"},          {"k", -256, "", "k"},           {"k", -257, "", "k & 255"},
      {"5", 5, "-", "-5"},         {"255", 255, "-", "-255"},      {"256", 256, "-", "-256"},
      {"257", 257, "-", "-257 & 255"}, {"k", -5, "-", "-k"},        {"5", 5, "~", "5^255"},
      {"0", 0, "~", "0^255"},      {"256", 256, "~", "256^255 & 255"}, {"k", -1, "~", "k^255"},
      {"k", -2, "~", "k^255"},     {"k", -257, "~", "k^255 & 255"},
      {"\"A\"", 65, "-", "-\"A\""},  {"$FF", 255, "-", "-$FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(ByteLiteral(c.t, c.c, c.prefix), c.literal) << c.prefix << c.t;
}

TEST(LetLiterals, FoldedPrefixesGiveTheValue) {
  StatementRig h;
  h.st.Symbols.Device = DeviceKind::kSX28;
  AddByteVarSymbol(h.st, "x", 0x10);
  h.Prepare("x = -2147483648 + ~0");
  // The line holds the numbers as words 4 and 6 with their prefixes.
  ASSERT_EQ(h.st.ParamCount, 6);
  ASSERT_TRUE(FoldPrefixIntoConstant(h.st, 4));
  EXPECT_EQ(LetWord(h.st, 4).OperandValue(), INT_MIN);
  EXPECT_EQ(LetWordText(h.st, 4), "(-2147483648)");
  EXPECT_TRUE(LetWordPrefix(h.st, 4).empty());
  ASSERT_TRUE(FoldPrefixIntoConstant(h.st, 6));
  EXPECT_EQ(LetWord(h.st, 6).OperandValue(), -1);
  EXPECT_EQ(LetWord(h.st, 6).OperandText(), "(~0)");
  // Nothing to fold: no prefix, or no constant.
  EXPECT_FALSE(FoldPrefixIntoConstant(h.st, 4));
  EXPECT_FALSE(FoldPrefixIntoConstant(h.st, 2));
}

TEST(LetLiterals, StackOffsetsTakeNoPrefix) {
  StatementRig h;
  h.st.Symbols.Device = DeviceKind::kSX28;
  AddByteVarSymbol(h.st, "x", 0x10);
  h.Prepare("x = -5");
  // As "@" makes it from a local array: an offset from the stack pointer.
  h.st.Operands[4]->stackRelative = 1;
  EXPECT_FALSE(FoldPrefixIntoConstant(h.st, 4));
  EXPECT_FALSE(SettleUnappliedPrefix(h.st, 4));
  EXPECT_NE(h.Err().find("Error 6, Pass 1: INVALID UNARY OPERATOR \"5\""), std::string::npos) << h.Err();
}

}  // namespace
}  // namespace vortel
