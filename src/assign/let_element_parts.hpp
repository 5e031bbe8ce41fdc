// What the handlers of the one-byte element group share (private to assign/let_element*.cpp).
//
// The destination x is never named in an instruction: FSR is pointed at it and the code works
// on IND. Every handler ends with FSR on x, so that the dispatcher's tail can write a port
// shadow through to its direction register and restore the bank.
//
// Every other operand is read in its own bank: a byte variable is named directly only while FSR
// holds the current bank (before the first element address, or after a bank restore), and an
// element's run-time index is read after a restore once another element has moved FSR.
//
// W is no file register, and every load goes through W: a line that reads W saves it first into
// __PARAM5 (which no row of the group uses) and reads it there.
#pragma once

#include <cstdint>
#include <string>

#include "assign/assign_common.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel::element_group {

inline constexpr const char* kWHolder = "__PARAM5";
inline constexpr const char* kStatusHolder = "__PARAM4";

struct ElementLine {
  CompilerState& st;
  CodeSink& sink;
  const Operand& xo;
  const Operand& ao;
  const Operand& bo;
  std::string a, b;  // the texts the rows write (W replaced by its holder)
  std::uint8_t ka = 9, kb = 9;
  std::string pa{}, pb{};  // the unary prefixes of a and b
  int wa = 4;              // the word a stands in (5 in the unary forms)
  bool taken = false;      // a row accepted the line
  // The byte that holds a bit variable a or b (PT1), and the bit as the rows name it. A flag of
  // STATUS is read from a copy taken at the start of the line, since the loads and the address
  // code change the flags.
  std::string aBitByte{}, bBitByte{};

  int Line(const std::string& text) { return sink.Line(text); }
};

// Reads the line (a is word `aWord`, b word 6) and saves W when a or b is W.
ElementLine ReadElementLine(CompilerState& st, CodeSink& sink, int aWord = 4);

// Whether word 4 is the destination itself, without a prefix: the same text and the same index
// operand (by its address), or, without index operands, the same address.
bool ElementInPlace(const CompilerState& st);

// FSR to x; with afterLoad the bank is restored first (another element moved FSR), so that a
// run-time index is read in its own bank.
int FsrToX(ElementLine& l, bool afterLoad = false);
// __PARAMn into x.
int StoreToX(ElementLine& l, int n, bool afterLoad = false);

// Points FSR at the element or bit of word i and gives the text that reads its value: "IND", or,
// when a "~" or "-" prefix must be applied, the work register `spare` that the loader filled.
std::string ElementValue(ElementLine& l, int i, int spare, bool restoreBefore);
// Loads the byte of the element or bit of word i into __PARAMn as it is (for a kind-5 bit the
// prefix is applied to the bit by the row, not to the byte).
int LoadElementPlain(ElementLine& l, int i, int n, bool restoreBefore, bool restoreAfter);

// A constant as one byte literal ("#" not included).
std::string ElementConstant(const Operand& c);
// The literal of a constant expression a `op` b that the assembler computes, kept to one byte.
std::string FoldedLiteral(const std::string& text, bool known, std::int64_t value);

// "/" before a bit that a row names, for the prefix "~".
inline std::string Inv(const std::string& prefix) { return prefix == "~" ? "/" : ""; }

// The error at the end of an operator handler: a of a kind no block takes, unless a row took the
// line or an error already stands on it.
void RefuseUnhandledFirst(ElementLine& l);

// The operator handlers; each returns whether it took the line.
bool CompileArrayElementAdd(CompilerState& st, CodeSink& sink);
bool CompileArrayElementSubtract(CompilerState& st, CodeSink& sink);
bool CompileArrayElementAnd(CompilerState& st, CodeSink& sink);
bool CompileArrayElementOr(CompilerState& st, CodeSink& sink);
bool CompileArrayElementXor(CompilerState& st, CodeSink& sink);
bool CompileArrayElementAndNot(CompilerState& st, CodeSink& sink);
bool CompileArrayElementMin(CompilerState& st, CodeSink& sink);
bool CompileArrayElementMax(CompilerState& st, CodeSink& sink);
bool CompileArrayElementShiftLeft(CompilerState& st, CodeSink& sink);
bool CompileArrayElementShiftRight(CompilerState& st, CodeSink& sink);
bool CompileArrayElementMultiply(CompilerState& st, CodeSink& sink);
bool CompileArrayElementDivide(CompilerState& st, CodeSink& sink);
bool CompileArrayElementModulo(CompilerState& st, CodeSink& sink);
bool CompileArrayElementAbs(CompilerState& st, CodeSink& sink);
bool CompileArrayElementSgn(CompilerState& st, CodeSink& sink);

// Whether the handler of the line's operator applies the prefix of word i itself.
bool ElementPrefixApplied(const CompilerState& st, int word);

}  // namespace vortel::element_group
