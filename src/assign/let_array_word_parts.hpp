// What the handlers of a 16-bit value held in an array's first two bytes share (private to
// assign/let_array_word*.cpp): the destination's steps through FSR, the second operand as the
// handlers read it, and the operator handlers' entry points.
#pragma once

#include <string>

#include "assign/assign_common.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel::array_word {

// x, the destination (word 2).
const Operand& Dest(const CompilerState& st);
LetOperator LineOperator(const CompilerState& st);

// The destination's two bytes straddle a bank window of a bank-spread array (the low byte is
// the last of a window, the high byte the first of the next window's upper half).
bool Straddles(const Operand& x);

// FSR to x (at its low byte); the store of __PARAM1 into the low byte.
int FsrToX(CompilerState& st, CodeSink& sink);
int StoreLow(CompilerState& st, CodeSink& sink);
// From byte k of x to byte k + 1, and from the high byte back to the low byte: each lands on
// the other byte also where the two lie in different bank windows.
int StepUp(CompilerState& st, CodeSink& sink, int k = 0);
int StepDown(CompilerState& st, CodeSink& sink);

// v (an element, a bit through FSR) lies in x's own array.
bool NamesDestArray(const Operand& x, const Operand& v);
// Word `word` is x itself: the same whole array (same text, no index, same element count).
bool IsDest(const CompilerState& st, int word);

// The second operand (word 6) as a handler reads it.
struct Second {
  enum class Form {
    kWordVar,    // a word variable: loaded by LoadWordVarToParams
    kWordRegs,   // 16 bits waiting in lo/hi (saved before the copy)
    kByteVar,    // a byte variable
    kByteReg,    // one byte waiting in lo (saved before the copy)
    kArrayWord,  // an array operand of more than one byte
    kArrayByte,  // a one-byte array operand
    kBitVar,     // a bit variable: its byte is reg (PartText1), bit n
    kBitReg,     // a bit waiting in reg (the byte that holds it), bit n
    kArrayBit,   // a bit reached through FSR
    kConstant,
    kOther,
  };
  Form form = Form::kOther;
  std::string lo, hi;  // registers of a saved value
  std::string reg;     // a byte's register, a bit's byte
  std::string bit;     // a bit's number text
  bool invert = false; // a bit to be taken inverted ("~")
  const Operand* op = nullptr;
};
Second ReadSecond(const CompilerState& st);

// The operator handlers.
bool CompileArrayWordAdd(CompilerState& st, CodeSink& sink);
bool CompileArrayWordSubtract(CompilerState& st, CodeSink& sink);
bool CompileArrayWordAnd(CompilerState& st, CodeSink& sink);
bool CompileArrayWordAndNot(CompilerState& st, CodeSink& sink);
bool CompileArrayWordOr(CompilerState& st, CodeSink& sink);
bool CompileArrayWordXor(CompilerState& st, CodeSink& sink);
bool CompileArrayWordShiftLeft(CompilerState& st, CodeSink& sink);
bool CompileArrayWordShiftRight(CompilerState& st, CodeSink& sink);
bool CompileArrayWordMin(CompilerState& st, CodeSink& sink);
bool CompileArrayWordMax(CompilerState& st, CodeSink& sink);
bool CompileArrayWordMultiply(CompilerState& st, CodeSink& sink);
bool CompileArrayWordMultiplyMiddle(CompilerState& st, CodeSink& sink);
bool CompileArrayWordMultiplyHigh(CompilerState& st, CodeSink& sink);
bool CompileArrayWordDivide(CompilerState& st, CodeSink& sink);
bool CompileArrayWordModulo(CompilerState& st, CodeSink& sink);

}  // namespace vortel::array_word
