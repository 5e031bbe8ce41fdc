// The machinery that every assignment destination group shares: the operator spellings, the
// shape of a group dispatcher (forms chosen by the word count, the function-call form tested
// first, the exchange of commutative operands, the unhandled-line rule), the common steps of a
// function call, and the rules for unary prefixes and constant literals.
//
// A destination group plugs in by describing itself in one `LetGroup` and running
// `CompileLetGroup` with it from its dispatcher:
//
//   bool CompileLetWord(CompilerState& st) { return CompileLetGroup(st, kWordGroup); }
//
// The words of an assignment line are 1 LET, 2 the destination x, 3 "=", then
//   copy      4 a
//   unary     4 ABS or SGN, 5 a
//   operator  4 a, 5 the operator, 6 b
//   call      4 the routine's name, 5, 7, ... the arguments, separated by "," words
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/output.hpp"
#include "core/state.hpp"
#include "core/words.hpp"

namespace vortel {

// --- Words of the line ------------------------------------------------------------------------

// The operand of word i; words past the end of the line, or without an operand, give a shared
// neutral operand of kind 9, so a handler never meets a null pointer.
const Operand& LetWord(const CompilerState& st, int i);
std::uint8_t LetWordKind(const CompilerState& st, int i);
// The text of word i as written, or "" past the end of the line.
const std::string& LetWordText(const CompilerState& st, int i);
const std::string& LetWordPrefix(const CompilerState& st, int i);
// True when the text names the working register W.
bool IsWText(std::string_view text);


// --- Operators --------------------------------------------------------------------------------

enum class LetOperator : std::uint8_t {
  kNone,
  kBytePair,        // ","   x = low byte a, high byte b
  kAdd,             // "+"
  kSubtract,        // "-"
  kAnd,             // "&" or AND
  kAndNot,          // "&~" or ANDN
  kOr,              // "|" or OR
  kXor,             // "^" or XOR
  kShiftLeft,       // "<<" or SHL
  kShiftRight,      // ">>" or SHR
  kMin,             // MIN: the result is at least b
  kMax,             // MAX: the result is at most b
  kMultiply,        // "*"   low half of the product
  kMultiplyMiddle,  // "*/"  middle 16 bits of the 32-bit product
  kMultiplyHigh,    // "**"  high 16 bits of the 32-bit product
  kDivide,          // "/"
  kModulo,          // "//"
};

// The operator a word spells: symbols compared exactly, word operators in any letter case.
LetOperator OperatorOfWord(std::string_view word);

// A set of operators, for a group's commutative operators.
constexpr std::uint32_t OperatorBit(LetOperator op) { return 1u << static_cast<unsigned>(op); }
template <typename... Ops>
constexpr std::uint32_t OperatorSet(Ops... ops) {
  return (OperatorBit(ops) | ...);
}

// --- Handlers ---------------------------------------------------------------------------------

// A form or operator handler of a group: reads the line, emits its code into the sink and
// returns whether it took the line (a line refused with a report is not taken).
using LetHandler = bool (*)(CompilerState& st, CodeSink& sink);
// A group's function-call compiler, given the routine's 1-based index in SubTable.
using LetCallHandler = bool (*)(CompilerState& st, CodeSink& sink, int subIndex);
// Whether the handler chosen for the line's operator form applies the unary prefix of word i
// (4 or 6) itself. Prefixes that the handler would not apply are settled before it runs.
using LetPrefixApplied = bool (*)(const CompilerState& st, int word);

struct LetOperatorRow {
  LetOperator op;
  // nullptr while the handler is not built yet: the group then declines the line without a
  // report, so it ends as an unknown command like any statement not built yet.
  LetHandler handler;
};

// Which operand order the first exchange of a commutative operator establishes.
enum class LetExchange : std::uint8_t {
  kConstantSecond,  // exchange when a is an integer constant and b is not
  kHigherKindSecond,  // exchange when the kind of a is greater than the kind of b
};

// When the group reports error 8 "INVALID PARAMETER" at word 5 for a line left unhandled.
enum class LetFinalError : std::uint8_t {
  kAfterOperatorForm,             // after the operator form, always
  kAfterOperatorFormUnlessReported,  // after the operator form, unless the line has a report
  kAfterEveryForm,                // after the copy, unary and operator forms and errors 9 and 10
};

struct LetGroup {
  LetCallHandler call;
  LetHandler copy;
  // The bit groups have no unary form: five words are error 10 there.
  bool hasUnaryForm = true;
  LetHandler absForm = nullptr;  // nullptr with hasUnaryForm: not built yet, the line is declined
  LetHandler sgnForm = nullptr;
  // The bit groups require word 3 to be exactly "=" in the copy form (error 10 otherwise).
  bool copyNeedsEquals = false;
  std::span<const LetOperatorRow> operators;
  std::uint32_t commutative = 0;
  LetExchange exchange = LetExchange::kConstantSecond;
  // Error 6 (no word) for a prefix on word 4 of the operator form, tested before the exchange.
  bool refusePrefixOnFirst = false;
  // The word groups copy a into x before the operator works on x in place, unless the
  // operator begins with "*", "/" or ",".
  bool copyFirst = false;
  LetFinalError finalError = LetFinalError::kAfterOperatorForm;
  // nullptr: no handler of the group applies a prefix itself.
  LetPrefixApplied prefixApplied = nullptr;
  // Runs after a handled form: with tailAfterEveryForm after the copy, the unary and the
  // operator forms (not after a call), otherwise after the operator form only.
  LetHandler tail = nullptr;
  bool tailAfterEveryForm = false;
};

// The dispatcher of a destination group: the function-call form first (for every word count),
// then four words the copy, five the unary forms, six the operator form, any other count
// error 10. Returns whether the line was taken.
bool CompileLetGroup(CompilerState& st, const LetGroup& group);

// --- Function calls ---------------------------------------------------------------------------

// Loads a call's arguments (words firstWord, firstWord + 2, ...) and returns the work-register
// bytes they fill.
using LetArgumentLoader = int (*)(CompilerState& st, CodeSink& sink, int subIndex, int firstWord);
int LoadCallArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord);

// The steps every group's function call shares: the word-count check, the argument loads, the
// routine's Used flag, the argument count in __PARAMCNT when the routine takes a varying count,
// and "CALL @__name". Returns false, with only the argument loads emitted, when the arguments
// do not fit the routine's limits; the caller then leaves the line unhandled. The words emitted
// are added to `words`.
bool EmitCallSteps(CompilerState& st, CodeSink& sink, int subIndex, int& words,
                   LetArgumentLoader loadArguments = LoadCallArguments);

// --- Prefixes and constants -------------------------------------------------------------------

// Makes word i, an integer constant with a unary prefix, the constant that the prefix gives:
// "(-t)" with the value -c, "(~t)" with ~c; the prefix is then gone. Returns false (nothing
// changed) for a word that is not such a constant, or whose value is an offset on the RAM
// stack, which no prefix can apply to.
bool FoldPrefixIntoConstant(CompilerState& st, int i);

// Settles the unary prefix of word i for a statement row that does not apply it: a prefixed
// integer constant is folded into its value; any other prefixed operand is refused with error 6
// "INVALID UNARY OPERATOR" at the word. Returns false after such a report.
bool SettleUnappliedPrefix(CompilerState& st, int i);

// The literal, after "#", that gives one byte the value of a constant with a unary prefix:
// t, "-" + t or t + "^255" as the source wrote t; c is the constant's value. The assembler
// accepts literals from -256 to 255 only, so a constant whose prefixed value lies outside
// gets " & 255", which keeps its low byte.
std::string ByteLiteral(std::string_view t, std::int32_t c, std::string_view prefix);

// --- Code that several groups emit --------------------------------------------------------------

// W := |a| for a register a taken as a signed byte: a itself, or its two's complement when bit 7
// is set (-128 gives 128). The byte, word and element groups share it.
int EmitSignedByteAbsIntoW(CodeSink& sink, std::string_view a);

// Selects a register of the MODE family: "MODE m" on the SX18/20/28; on the SX48/52, whose M
// has five bits, "MOV W,#m" and "MOV M,W" (so W is lost there).
int SelectMode(CompilerState& st, CodeSink& sink, std::string_view mode);

// The 16-bit division's operands: word 4 (the dividend) into __PARAM1/__PARAM2 and word 6 (the
// divisor) into __PARAM3/__PARAM4, a byte with a zero high byte; any other kind is error 8 at its word.
void LoadWordDividend(CompilerState& st, CodeSink& sink);
void LoadWordDivisor(CompilerState& st, CodeSink& sink);

// A constant of words 4 to 6 beyond what 16 bits hold (70000), or one whose value only the
// assembler knows, is taken as its low 16 bits, so that every row's "#c >> 8" is a byte literal.
// The word stands for the reduced constant from here on (ABS keeps its operand, whose sign it
// reads; call arguments are the loader's).
void ReduceWideWordConstants(CompilerState& st);

}  // namespace vortel
