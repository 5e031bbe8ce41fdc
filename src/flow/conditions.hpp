// The condition compilers: the compare-and-jump code of one condition of IF, DO or LOOP. The
// code jumps to a target exactly when "a op b" holds for the unsigned values (or, for a bare
// operand, when "a op 0" holds), and falls through otherwise.
//
// IF and DO/LOOP share every pattern; where their conditions differ (the word the left operand
// stands in, the zero forms, what an operator outside the six or an odd right operand means, how a
// bit is compared with a constant) a ConditionPolicy says which way, so no pattern exists twice.
#pragma once

#include <string>
#include <string_view>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

struct ConditionPolicy {
  int leftWord;                  // the word of the left operand; the operator and b follow it
  bool zeroForms;                // a constant 0 is tested with TEST or MOV/OR instead of a compare
  bool unknownOperatorIsError;   // an operator outside the six is error 8 (else: no compare, no error)
  bool byteLeftLoadsAnyElement;  // a byte on the left loads any array on the right as one byte
                                 // (else a 16-bit array there is error 5)
  bool wordLeftTakesWrittenText; // a 16-bit left side compares with any other right word by its
                                 // written text (else error 5)
  bool bitConstantChecked;       // a bit compared with a constant other than 0 or 1 is error 8
                                 // (else 0 with "=" and 1 with "<>" jump on a clear bit, all
                                 // other values on a set one)
};

// IF: a is word 2, b word 4.
inline constexpr ConditionPolicy kIfConditions{2, true, false, false, true, true};
// DO and LOOP: a is word 3, b word 5.
inline constexpr ConditionPolicy kLoopConditions{3, false, true, true, false, false};

struct ConditionJump {
  std::string op;              // the effective operator: "=", "<>", "<", ">", "<=", ">=" or other
  bool bare = false;           // no right operand: a is tested against zero
  std::string target;          // the jump operand, page mark included ("@__ELSE_1")
  std::string bareWordTarget;  // the target of a bare word variable's jump (follows AUTOPAGE)
};

// One of the six operators.
bool IsCompareOperator(std::string_view op);
// The operator that holds exactly when op does not ("=" and "<>", "<" and ">=", ">" and "<=");
// empty for a text that is none of the six.
std::string InvertedOperator(std::string_view op);

// Whether a left operand of this kind has a condition compiler (word, byte, array, bit, bit
// reached through FSR).
bool HasConditionCompiler(const Operand& left);

// Emits the compare-and-jump code of the line's condition into the sink, chosen by the kind of
// the left operand (which must have a condition compiler), and reports what it refuses through the
// sink. Returns
// true when a row took the condition (also when an operator outside the six left IF without
// compare code), false after an error. Loader lines written before an error stay.
//
// W may stand on either side: its value at the start of the line is compared (it is saved in a
// work register before any compare or load, since each of them goes through W).
bool CompileCondition(CompilerState& st, CodeSink& sink, const ConditionPolicy& policy,
                      const ConditionJump& jump);

}  // namespace vortel
