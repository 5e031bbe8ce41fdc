// Value placement: operands into the work registers __PARAM1 to __PARAM5.
//
// A call's arguments and a RETURN's values are placed alike: each operand is classified once
// (ValueFormOf), fills as many registers as its form takes (ValueRegisters), and the whole list
// is written by PlaceValues, which orders the loads so that every value is the one its operand
// had when the statement began, even where an operand is itself a work register or W.
#pragma once

#include <array>
#include <cstdint>

#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

inline constexpr int kLastWorkRegister = 5;  // __PARAM5; there is no __PARAM6

// The declared type of an argument: none (a RETURN value, a GOSUB to a label), BYTE or WORD.
enum ValueType : std::uint8_t { kUntyped = 0, kByteArg = 1, kWordArg = 2 };

// How one operand goes into the work registers.
enum class ValueForm : std::uint8_t {
  kWord,            // word variable, 2 registers
  kWordFirstByte,   // word variable passed as a BYTE: its low byte
  kByte,            // byte variable (W included)
  kByteAsWord,      // byte variable passed as a WORD: widened
  kElement,         // array, element or local: as many bytes as the type asks
  kBit,
  kBitAsWord,
  kArrayBit,        // bit of an element or a local, through FSR
  kArrayBitAsWord,
  kText,            // a quoted text placed in the code; its address is passed
  kByteConstant,
  kWordConstant,
  kWordConstantLowByte,  // negative or "-" constant passed as a BYTE: the low byte of its 16 bits
  kByteConstantAsWord,
  kFraction,        // 4 bytes, most significant first
  kSymbolValue,     // any other word: its text as a 16-bit value
};

// Word k of the line, of declared type `type`.
ValueForm ValueFormOf(const CompilerState& st, int k, ValueType type);
int ValueRegisters(const CompilerState& st, ValueForm form, int k, ValueType type);

// One value of a list: word k, its type and form, and the first of the registers it fills.
struct Placement {
  int word = 0;
  ValueType type = kUntyped;
  ValueForm form = ValueForm::kByte;
  int first = 1;
  int registers = 1;
};

// At most one value per work register.
struct PlacementList {
  std::array<Placement, kLastWorkRegister> items{};
  int count = 0;
};

// Writes the loads of the list. A load that goes through W comes after every load that reads W,
// and a load into a register comes after every load that reads that register; a cycle (a swap,
// a rotation of work registers) goes through a work register that no value uses. Returns the
// program words written; when no such register is left, reports error 10 and writes nothing.
int PlaceValues(CompilerState& st, CodeSink& sink, const PlacementList& list);

// --- LoadSubArguments ------------------------------------------------------------------------
// Loads the arguments of a call, words firstWord, firstWord + 2, ... up to ParamCount, into
// __PARAM1 onward by their kind and the routine's declared argument types, and returns the
// number of work registers they fill. subIndex is the routine's 1-based index in SubTable; 0 (a
// GOSUB to a label that is no declared routine) loads every argument as untyped. A type past
// the fifth argument counts as not given.
//
// Only __PARAM1 to __PARAM5 exist: an argument that does not fit in them is not loaded but still
// counted, so that the caller's check against the routine's limits reports it; with subIndex 0
// there is no such check and error 10 "INVALID NUMBER OF PARAMETERS" is reported here.
int LoadSubArguments(CompilerState& st, CodeSink& sink, int subIndex, int firstWord);

}  // namespace vortel
