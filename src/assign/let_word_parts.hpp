// What the word group's handlers share (private to assign/let_word*.cpp): the destination's
// texts, the second operand as the handlers read it, and the operator handlers' entry points.
#pragma once

#include <string>

#include "assign/assign_common.hpp"
#include "core/output.hpp"
#include "core/state.hpp"
#include "core/words.hpp"

namespace vortel::word_group {

inline std::uint8_t KindOf(const CompilerState& st, int i) { return OperandKind(WordOperand(st, i)); }

inline std::string Lsb(const std::string& v) { return v + "_LSB"; }
inline std::string Msb(const std::string& v) { return v + "_MSB"; }

// x, the destination's declared name.
const std::string& Dest(const CompilerState& st);
LetOperator LineOperator(const CompilerState& st);

// b is x itself and the operator reads b after the copy x := a has overwritten x: the copy then
// saves x in __PARAM3/__PARAM4 first, and the handler reads the saved value.
bool SecondSavedFromDest(const CompilerState& st);
// b is W, or a byte of x, and the copy x := a (which goes through W and writes x) runs first:
// the copy then saves b in __PARAM3 first, and the handler reads it there.
bool SecondSavedFromW(const CompilerState& st);
// Whether a byte of x is one of the work registers __PARAM1 to __PARAM(count), which some
// templates use for their counts and running values: such an x (__WPARAM12 and its like) would
// be overwritten by them or would overwrite them.
bool DestInWorkRegisters(const CompilerState& st, int count);
// Word `word` is x itself: its name, or another name for it.
bool IsDest(const CompilerState& st, int word);
// Word `word` is a byte or a bit of x itself (x_LSB, x_MSB or a name for either).
bool OverlapsDest(const CompilerState& st, int word);
inline constexpr const char* kSavedW = "__PARAM3";
// a is W and something goes through W before the copy reads it (a save of b above), or a is W
// or a byte of x and the operator reads a again after the copy ("&~"): its value waits in
// __PARAM5, which no handler of these operators uses, and the copy and the handler read it there.
bool FirstSavedFromW(const CompilerState& st);
inline constexpr const char* kSavedFirstW = "__PARAM5";
// b is a flag of STATUS (C, DC, Z) or a bit of x, which the copy x := a may change: the copy then saves it in
// __PARAM3 as the byte 0 or 1, and the handler adds, subtracts or combines that byte.
bool SecondSavedFromFlag(const CompilerState& st);

// The second operand (word 6) as a handler reads it: its kind and texts, with the two saves
// above taken into account (a saved word is the pair __PARAM3/__PARAM4, a saved W the byte
// __PARAM3).
struct Second {
  std::uint8_t kind = 9;
  std::string text;  // a byte's register, a bit's name, a constant's text
  std::string lsb;   // a word's low and high byte
  std::string msb;
  const Operand* op = nullptr;
};
Second ReadSecond(const CompilerState& st);

// A constant's 16-bit value and its two bytes, and whether only the assembler knows it.
struct ConstantValue {
  bool known = true;
  std::int32_t c = 0;  // 16 bits, sign kept
  bool exact = true;   // c is the value as written (a literal of it is that value)
  int low = 0;
  int high = 0;
};
ConstantValue ValueOf(const Operand& op);

// The operator handlers (let_word_operators.cpp, let_word_multiply.cpp).
bool CompileWordAdd(CompilerState& st, CodeSink& sink);
bool CompileWordSubtract(CompilerState& st, CodeSink& sink);
bool CompileWordAnd(CompilerState& st, CodeSink& sink);
bool CompileWordAndNot(CompilerState& st, CodeSink& sink);
bool CompileWordOr(CompilerState& st, CodeSink& sink);
bool CompileWordXor(CompilerState& st, CodeSink& sink);
bool CompileWordShiftLeft(CompilerState& st, CodeSink& sink);
bool CompileWordShiftRight(CompilerState& st, CodeSink& sink);
bool CompileWordMin(CompilerState& st, CodeSink& sink);
bool CompileWordMax(CompilerState& st, CodeSink& sink);
bool CompileWordMultiply(CompilerState& st, CodeSink& sink);
bool CompileWordMultiplyMiddle(CompilerState& st, CodeSink& sink);
bool CompileWordMultiplyHigh(CompilerState& st, CodeSink& sink);
bool CompileWordDivide(CompilerState& st, CodeSink& sink);
bool CompileWordModulo(CompilerState& st, CodeSink& sink);

}  // namespace vortel::word_group
