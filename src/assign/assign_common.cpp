/*
 * Turns an assignment line into assembler, with the destination group's LetGroup deciding the
 * details. CompileLetGroup tests for a function call first, then picks the copy, unary or operator
 * form by word count and hands the same CodeSink to the group's handlers. The operator form
 * normalises the line in place, exchanging operands and folding prefixed constants, so its handler
 * must read the words from CompilerState afterwards. A false result covers both a refused line and
 * one declined without a report. The other functions are steps the groups share: calls, prefixes,
 * constants and 16-bit division loads.
 */
#include "assign/assign_common.hpp"

#include <optional>
#include <utility>

#include "core/loaders.hpp"
#include "core/values.hpp"
#include "core/name_tables.hpp"
#include "core/operand_building.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

// Stands in for a word that has no operand (past the end of the line): kind 9, no name.
const Operand kNoOperand{};
// Returned by reference for words past the end of the line, so it has to outlive the call.
const std::string kNoText;

// Words count from 1, so slot 0 of the parameter arrays is outside the line.
bool InLine(const CompilerState& st, int i) { return i >= 1 && i <= st.ParamCount; }

std::size_t Slot(int i) { return static_cast<std::size_t>(i); }

// --- Operator spellings -----------------------------------------------------------------------

struct OperatorSpelling {
  std::string_view symbol;  // compared exactly; "" for none
  std::string_view word;    // compared after upper-casing; "" for none
  LetOperator op;
};

constexpr OperatorSpelling kOperatorSpellings[] = {
    {",", "", LetOperator::kBytePair},      {"+", "", LetOperator::kAdd},
    {"-", "", LetOperator::kSubtract},      {"&", "AND", LetOperator::kAnd},
    {"&~", "ANDN", LetOperator::kAndNot},   {"|", "OR", LetOperator::kOr},
    {"^", "XOR", LetOperator::kXor},        {"<<", "SHL", LetOperator::kShiftLeft},
    {">>", "SHR", LetOperator::kShiftRight}, {"", "MIN", LetOperator::kMin},
    {"", "MAX", LetOperator::kMax},         {"*", "", LetOperator::kMultiply},
    {"*/", "", LetOperator::kMultiplyMiddle}, {"**", "", LetOperator::kMultiplyHigh},
    {"/", "", LetOperator::kDivide},        {"//", "", LetOperator::kModulo},
};

const LetOperatorRow* FindOperatorRow(const LetGroup& g, LetOperator op) {
  if (op == LetOperator::kNone) return nullptr;
  for (const LetOperatorRow& row : g.operators) {
    if (row.op == op) return &row;
  }
  return nullptr;
}

bool IsCommutative(const LetGroup& g, LetOperator op) {
  return op != LetOperator::kNone && (g.commutative & OperatorBit(op)) != 0;
}

// The exchange of a commutative operator's operands: first so that the operand order the group
// wants holds, then so that x = b op x becomes x = x op b.
void OrderCommutativeOperands(CompilerState& st, const LetGroup& g) {
  std::uint8_t ka = LetWordKind(st, 4);
  std::uint8_t kb = LetWordKind(st, 6);
  // Both tests are strict, so two constants, or two operands of the same kind, keep their source
  // order. With kConstantSecond, 5 + b becomes b + 5.
  bool first = g.exchange == LetExchange::kConstantSecond ? (ka == kConstant && kb != kConstant) : ka > kb;
  if (first) ExchangeWords(st, 4, 6);
  // x = b op x, also when b is x under another name (an alias of a word has x's address).
  const Operand& x = LetWord(st, 2);
  // Read only after the first exchange, because that one may have put x second: in x = x + b with
  // kHigherKindSecond and x of the higher kind, the first exchange gives b + x and the second
  // restores x + b.
  const Operand& b = LetWord(st, 6);
  const bool bIsX = x.OperandText() == b.OperandText() ||
                    (OperandKind(x) == kWordVar && OperandKind(b) == kWordVar && x.OperandAddress() == b.OperandAddress());
  if (bIsX) ExchangeWords(st, 4, 6);
}

// Prefixes that the operator's handler would drop: constants take them into their value, other
// operands are refused.
bool SettleOperatorPrefixes(CompilerState& st, const LetGroup& g) {
  // Runs after any exchange, so a prefix is judged at the position where the handler will find its
  // operand.
  for (int i : {4, 6}) {
    if (LetWordPrefix(st, i).empty()) continue;
    if (g.prefixApplied != nullptr && g.prefixApplied(st, i)) continue;
    if (!SettleUnappliedPrefix(st, i)) return false;
  }
  return true;
}

void ReportUnhandled(CompilerState& st, LetFinalError rule, bool taken) {
  if (taken) return;
  if (rule == LetFinalError::kAfterOperatorFormUnlessReported && st.ErrorLine == st.LineNo) return;
  ReportError(st, Err::kInvalidParameter, 5);
}

// The operator form, six words. Returns nothing when the group declines the line (its handler
// is not built yet), so that no later step reports on it; otherwise whether the line was taken.
std::optional<bool> CompileOperatorForm(CompilerState& st, const LetGroup& g, CodeSink& sink) {
  const LetOperator op = OperatorOfWord(LetWordText(st, 5));
  const LetOperatorRow* row = FindOperatorRow(g, op);
  // Tested before anything is reported, exchanged or emitted, so a declined line leaves no trace.
  if (row != nullptr && row->handler == nullptr) return std::nullopt;
  if (g.refusePrefixOnFirst && !LetWordPrefix(st, 4).empty()) {
    ReportError(st, Err::kInvalidUnaryOperator, 0);
    return false;
  }
  if (IsCommutative(g, op)) OrderCommutativeOperands(st, g);
  // An operator without a row has no handler to drop a prefix, so its prefixes stay and the line
  // simply ends as not taken.
  if (row != nullptr && !SettleOperatorPrefixes(st, g)) return false;
  const std::string& opText = LetWordText(st, 5);
  // The copy into x is only the operator's first step: whether the line is taken is the
  // operator's to say.
  if (g.copyFirst && !(opText.starts_with('*') || opText.starts_with('/') || opText.starts_with(','))) g.copy(st, sink);
  const bool taken = row != nullptr && row->handler(st, sink);
  // With kAfterEveryForm the dispatcher makes this report, and with tailAfterEveryForm it runs the
  // tail; the tests here keep either from happening twice.
  if (g.finalError != LetFinalError::kAfterEveryForm) ReportUnhandled(st, g.finalError, taken);
  if (taken && g.tail != nullptr && !g.tailAfterEveryForm) g.tail(st, sink);
  return taken;
}

}  // namespace

// --- Words of the line ------------------------------------------------------------------------

const Operand& LetWord(const CompilerState& st, int i) {
  if (!InLine(st, i)) return kNoOperand;
  const Operand* op = st.Operands[Slot(i)];
  return op != nullptr ? *op : kNoOperand;
}

std::uint8_t LetWordKind(const CompilerState& st, int i) { return OperandKind(LetWord(st, i)); }

const std::string& LetWordText(const CompilerState& st, int i) {
  return InLine(st, i) ? st.ParamText[Slot(i)] : kNoText;
}

const std::string& LetWordPrefix(const CompilerState& st, int i) {
  return InLine(st, i) ? st.ParamPrefix[Slot(i)] : kNoText;
}

bool IsWText(std::string_view text) { return EqualsUpper(text, "W"); }

// --- Operators --------------------------------------------------------------------------------

LetOperator OperatorOfWord(std::string_view word) {
  for (const OperatorSpelling& s : kOperatorSpellings) {
    // The empty tests are needed: without this one, an empty word would equal the missing symbol
    // of the MIN row and be taken for MIN.
    if (!s.symbol.empty() && word == s.symbol) return s.op;
    if (!s.word.empty() && EqualsUpper(word, s.word)) return s.op;
  }
  return LetOperator::kNone;
}

// --- The dispatcher ---------------------------------------------------------------------------

bool CompileLetGroup(CompilerState& st, const LetGroup& g) {
  CodeSink sink = CodeSink::Writing(st);
  // A routine's name in word 4 wins over every other form, so the word count is not judged until
  // this lookup has failed.
  const int sub = st.ParamCount >= 4 ? FindSub(st, LetWordText(st, 4)) : 0;
  if (sub > 0) {
    // The call's result is returned directly, which bypasses the final error and the tail below. A
    // routine that returns no bytes cannot be assigned from.
    if (SubAt(st, sub).ResultBytes > 0) return g.call(st, sink, sub);
    ReportError(st, Err::kInvalidParameter, 4);
    return false;
  }

  bool taken = false;
  switch (st.ParamCount) {
    case 4:
      if (g.copyNeedsEquals && LetWordText(st, 3) != "=") {
        ReportError(st, Err::kInvalidParameterCount, 0);
      } else {
        taken = g.copy(st, sink);
      }
      break;
    case 5: {
      if (!g.hasUnaryForm) {
        ReportError(st, Err::kInvalidParameterCount, 0);
        break;
      }
      const std::string& w4 = LetWordText(st, 4);
      LetHandler unary = nullptr;
      if (EqualsUpper(w4, "ABS")) {
        unary = g.absForm;
      } else if (EqualsUpper(w4, "SGN")) {
        unary = g.sgnForm;
      } else {
        ReportError(st, Err::kSyntaxError, 4);
        break;
      }
      // Returns instead of breaking, so that the final error below is not reported for a declined
      // line.
      if (unary == nullptr) return false;  // not built yet: declined
      taken = unary(st, sink);
      break;
    }
    case 6: {
      const std::optional<bool> form = CompileOperatorForm(st, g, sink);
      if (!form) return false;
      taken = *form;
      break;
    }
    default:
      ReportError(st, Err::kInvalidParameterCount, 0);
      break;
  }

  if (g.finalError == LetFinalError::kAfterEveryForm) ReportUnhandled(st, g.finalError, taken);
  if (taken && g.tail != nullptr && g.tailAfterEveryForm) g.tail(st, sink);
  return taken;
}

// --- Function calls ---------------------------------------------------------------------------

int LoadCallArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord) {
  return LoadSubArguments(st, sink, subIndex, firstWord);
}

bool EmitCallSteps(CompilerState& st, CodeSink& sink, int subIndex, int& words,
                   LetArgumentLoader loadArguments) {
  const int start = sink.Words();
  // With n arguments and n - 1 commas after the name, the line has 2n + 3 words, which is odd: two
  // arguments give 7. An even count means a comma or an argument is unpaired; the report does not
  // stop the steps that follow.
  if (st.ParamCount > 4 && st.ParamCount % 2 == 0) ReportError(st, Err::kInvalidParameterCount, 0);
  int size = 0;
  if (st.ParamCount > 4) size = loadArguments(st, sink, subIndex, 5);
  SubEntry& sub = SubAt(st, subIndex);
  // Set before the size check, so the routine counts as used even when the call is refused.
  sub.Used = 1;
  // The limits are compared with the bytes loaded, not with the number of arguments written; a
  // call without arguments has size 0.
  bool fits = size >= sub.MinArgs && size <= sub.MaxArgs;
  if (!fits) {
    ReportError(st, Err::kInvalidParameterCount, 0);
  } else {
    // A routine with a fixed count needs no __PARAMCNT. One taking 1 to 3 that gets 2 bytes
    // receives "MOV __PARAMCNT,#2" between the loads and the CALL.
    if (sub.MinArgs != sub.MaxArgs) {
      sink.Line(st.ParamCount < 5 ? std::string("  CLR __PARAMCNT") : "  MOV __PARAMCNT,#" + IntText(size));
    }
    sink.Line("  CALL @__" + LetWordText(st, 4));
  }
  // Added on failure too, because the argument loads are already in the output.
  words += sink.Words() - start;
  return fits;
}

// --- Prefixes and constants -------------------------------------------------------------------

bool FoldPrefixIntoConstant(CompilerState& st, int i) {
  const Operand& c = LetWord(st, i);
  const std::string& prefix = LetWordPrefix(st, i);
  if (OperandKind(c) != kConstant || c.stackRelative != 0) return false;
  if (prefix != "-" && prefix != "~") return false;
  const std::int32_t v = c.OperandValue();
  // Two's complement in unsigned arithmetic, so the most negative value does not overflow.
  const auto u = static_cast<std::uint32_t>(v);
  // A value only the assembler knows stays unknown with its prefix.
  const std::int32_t folded =
      IsAssemblerExpression(c) ? kAssemblerExpression : static_cast<std::int32_t>(prefix == "-" ? 0u - u : ~u);
  Operand* op = NewLineOperand(st);
  // For 5, "-" gives the text "(-5)" with value -5, and "~" gives "(~5)" with value -6. The text
  // is built while the prefix is still stored; it is cleared last.
  InitConstant(*op, "(" + prefix + c.OperandText() + ")", folded, c.OperandIsLocal());
  op->elementCount = c.OperandElementCount();
  MarkWordUsed(st, i);
  st.Operands[Slot(i)] = op;
  st.OperandOwned[Slot(i)] = 1;
  // Text and operand must change together, since handlers may read either; clearing the prefix
  // keeps it from being applied a second time.
  st.ParamText[Slot(i)] = op->OperandText();
  st.ParamPrefix[Slot(i)].clear();
  return true;
}

bool SettleUnappliedPrefix(CompilerState& st, int i) {
  if (LetWordPrefix(st, i).empty()) return true;
  if (FoldPrefixIntoConstant(st, i)) return true;
  ReportError(st, Err::kInvalidUnaryOperator, i);
  return false;
}

std::string ByteLiteral(std::string_view t, std::int32_t c, std::string_view prefix) {
  std::string text;
  // 64 bits wide, so negating the most negative 32-bit value does not overflow.
  std::int64_t value = c;
  if (prefix == "-") {
    text = std::string("-").append(t);
    value = -value;
  } else if (prefix == "~") {
    // Left to right, "t^255" flips the low byte of all of t.
    text = std::string(t) + "^255";
    value ^= 255;
  } else {
    text = std::string(t);
  }
  // -200 fits and stays "-200", while 300 with "-" becomes "-300 & 255", which is 212. For 300
  // with "~", 300^255 is 467 and the mask leaves 211.
  if (value < -256 || value > 255) text += " & 255";
  return text;
}

// Uses |a| = NOT (a - 1) for negative a: $FB (-5) gives $FA, then $05. SNB skips just one
// instruction, so the sign is tested before each of the two steps; the register itself is never
// changed, so both tests see the same bit.
int EmitSignedByteAbsIntoW(CodeSink& sink, std::string_view a) {
  const int start = sink.Words();
  const std::string r(a);
  sink.Line("  MOV W," + r);
  sink.Line("  SNB " + r + ".7");
  sink.Line("  MOV W,--" + r);
  sink.Line("  SNB " + r + ".7");
  sink.Line("  NOT W");
  return sink.Words() - start;
}

int SelectMode(CompilerState& st, CodeSink& sink, std::string_view mode) {
  const int start = sink.Words();
  if (st.IsSmallDevice()) {
    sink.Line("  MODE " + std::string(mode));
  } else {
    sink.Line("  MOV W,#" + std::string(mode));
    sink.Line("  MOV M,W");
  }
  return sink.Words() - start;
}

void LoadWordDividend(CompilerState& st, CodeSink& sink) {
  const Operand& a = WordOperand(st, 4);
  const std::string& t = a.OperandText();
  switch (OperandKind(a)) {
    case kWordVar:
      sink.Line("  MOV __PARAM1," + t + "_LSB");
      sink.Line("  MOV __PARAM2," + t + "_MSB");
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM1," + t);
      sink.Line("  CLR __PARAM2");
      break;
    case kArray:
      LoadElementWord(st, sink, 4, 1, false, true);
      break;
    case kConstant:
      // 1000 loads 232 and 3, as 3 * 256 + 232 = 1000. The high part is a byte literal only if the
      // constant fits 16 bits, which ReduceWideWordConstants arranges.
      sink.Line("  MOV __PARAM1,#" + t + "& 255");
      sink.Line("  MOV __PARAM2,#" + t + " >> 8");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 4);
      break;
  }
}

void LoadWordDivisor(CompilerState& st, CodeSink& sink) {
  const Operand& b = WordOperand(st, 6);
  const std::string& t = b.OperandText();
  switch (OperandKind(b)) {
    case kWordVar:
      sink.Line("  MOV __PARAM3," + t + "_LSB");
      sink.Line("  MOV __PARAM4," + t + "_MSB");
      break;
    case kByteVar:
      sink.Line("  MOV __PARAM3," + t);
      sink.Line("  CLR __PARAM4");
      break;
    case kArray:
      LoadElementWord(st, sink, 6, 3, false, true);
      break;
    case kConstant:
      // Assembler expressions are exempt from this test, and the two loads are still emitted after
      // the report.
      if (!IsAssemblerExpression(b) && b.OperandAddress() == 0) sink.Report(Err::kInvalidParameter, 6);
      sink.Line("  MOV __PARAM3,#" + t + "& 255");
      sink.Line("  MOV __PARAM4,#" + t + " >> 8");
      break;
    default:
      sink.Report(Err::kInvalidParameter, 6);
      break;
  }
}

void ReduceWideWordConstants(CompilerState& st) {
  if (st.ParamCount >= 4 && FindSub(st, WordText(st, 4)) > 0) return;  // call arguments are the loader's
  const bool unary = st.ParamCount == 5;
  for (int i = 4; i <= 6 && i <= st.ParamCount; ++i) {
    const Operand& c = WordOperand(st, i);
    // A stack-relative constant holds an offset rather than a number, so masking it would be
    // meaningless.
    if (OperandKind(c) != kConstant || c.stackRelative != 0) continue;
    const bool unknown = IsAssemblerExpression(c);
    const std::int32_t v = c.OperandValue();
    // Values from -65535 to 65535 keep their text as written; 70000 becomes "(70000 & $FFFF)" with
    // value 4464.
    if (!unknown && v > -65536 && v <= 65535) continue;
    // Masking would make a negative value positive before ABS could read its sign, and here the
    // sign is not known until assembly.
    if (unknown && unary && EqualsUpper(WordText(st, 4), "ABS")) continue;
    Operand* op = NewLineOperand(st);
    InitConstant(*op, "(" + c.OperandText() + " & $FFFF)", unknown ? kAssemblerExpression : v & 0xFFFF,
                 c.OperandIsLocal());
    op->elementCount = c.OperandElementCount();
    const auto slot = static_cast<std::size_t>(i);
    st.Operands[slot] = op;
    st.OperandOwned[slot] = 1;
    // The word's prefix is left in place, unlike in FoldPrefixIntoConstant, so it still applies to
    // the reduced constant; the parentheses hold the mask together when a prefix is written before
    // the text.
    st.ParamText[slot] = op->OperandText();
  }
}


}  // namespace vortel
