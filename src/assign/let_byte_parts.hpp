// What the byte group's handlers share (private to assign/let_byte*.cpp): the line's operands as
// the rows write them, and the one rule by which every row that names W keeps W's value.
//
// W is no file register: the chip has no ADD W,#lit, no SUB W,..., no INC/DEC/RL/RR/SWAP/TEST of
// W, no MOV W,W and no bit operation on W, and every load goes through W. A row whose lines
// would need one of these, or would read W after a load, takes the W rule instead: a W operand
// is saved first ("MOV __PARAM4,W") and read there; a W destination is computed in __PARAM4
// and moved into W at the end. Rows that already compute in W keep their own lines.
#pragma once

#include <cstdint>
#include <string>

#include "assign/assign_common.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel::byte_group {

inline constexpr const char* kWHolder = "__PARAM4";

struct ByteLine {
  CompilerState& st;
  CodeSink& sink;
  const Operand& xo;
  const Operand& ao;
  const Operand& bo;
  std::string x, a, b;  // the texts the rows write (after the W rule)
  std::uint8_t ka = 9, kb = 9;
  std::string pb{};     // the unary prefix of word 6
  bool xIsW = false;    // the destination as written is W
  bool aIsW = false;    // a (word 4) is W
  bool bIsW = false;    // b (word 6) is W
  bool inW = false;     // x is W and the row computes in W: "store W" is left out
  bool finishW = false; // x is W computed in __PARAM4: it ends with "MOV W,__PARAM4"
  std::string finalX{}; // x computed in __PARAM4 because a row reads a bit of x after writing x
  bool taken = false;   // a row accepted the line and finished it

  int Line(const std::string& text) { return sink.Line(text); }
  // "/" for a bit b with the prefix "~" (the inverted bit), else "".
  std::string Inv() const { return pb == "~" ? "/" : ""; }
  // The skip that tests a bit b as written: "SB " for "~", else "SNB ".
  std::string SkipIfB() const { return pb == "~" ? "  SB " : "  SNB "; }
};

ByteLine ReadByteLine(CompilerState& st, CodeSink& sink);

// Applies the W rule unless the row's own lines keep W (`native`); a row with no W operand is
// always native. Call before the row emits anything.
void ApplyWRule(ByteLine& l, bool native);
// "Store W": x receives W, unless the row computes in W for a W destination.
void StoreW(ByteLine& l);
// Ends an accepted row: the move into W for a destination computed in __PARAM4, and the line
// is taken.
void FinishByteLine(ByteLine& l);

// Whether x is a as the group compares them: the upper-cased texts of words 2 and 4 as written.
bool WrittenSame(const CompilerState& st);

// A constant b as one byte literal ("#" not included).
std::string ByteConstant(const Operand& c);

// The operator handlers.
bool CompileByteAdd(CompilerState& st, CodeSink& sink);
bool CompileByteSubtract(CompilerState& st, CodeSink& sink);
bool CompileByteAnd(CompilerState& st, CodeSink& sink);
bool CompileByteOr(CompilerState& st, CodeSink& sink);
bool CompileByteXor(CompilerState& st, CodeSink& sink);
bool CompileByteAndNot(CompilerState& st, CodeSink& sink);
bool CompileByteMin(CompilerState& st, CodeSink& sink);
bool CompileByteMax(CompilerState& st, CodeSink& sink);
bool CompileByteShiftLeft(CompilerState& st, CodeSink& sink);
bool CompileByteShiftRight(CompilerState& st, CodeSink& sink);
bool CompileByteMultiply(CompilerState& st, CodeSink& sink);
bool CompileByteDivide(CompilerState& st, CodeSink& sink);
bool CompileByteModulo(CompilerState& st, CodeSink& sink);
bool CompileByteAbs(CompilerState& st, CodeSink& sink);
bool CompileByteSgn(CompilerState& st, CodeSink& sink);

// Whether the handler of the line's operator applies the prefix of word i itself.
bool BytePrefixApplied(const CompilerState& st, int word);

}  // namespace vortel::byte_group
