// The output line writer and the error and warning reporters.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "core/state.hpp"

namespace vortel {

// The error numbers, named for their messages (the message table in output.cpp is indexed by
// them); the number is what the reports show.
enum class Err : int {
  kInvalidVariableName = 1,
  kDuplicateVariableName = 2,
  kVariableExceedsRam = 3,
  kConstantExpected = 4,
  kByteParameterExpected = 5,
  kInvalidUnaryOperator = 6,
  kInvalidRegisterOperation = 7,
  kInvalidParameter = 8,
  kSyntaxError = 9,
  kInvalidParameterCount = 10,
  kByteVariableExpected = 11,
  kNotForControlVariable = 12,
  kBitVariableExpected = 13,
  kBaudRateTooLow = 14,
  kBaudRateTooHigh = 15,
  kUnknownCommand = 16,
  kCommaExpected = 17,
  kValueNotZeroToSeven = 18,
  kBitNotHardwarePin = 19,
  kBitConstantExpected = 20,
  kInterruptAfterProgram = 21,
  kForWithoutNext = 22,
  kNextWithoutFor = 23,
  kUnknownVariableName = 24,
  kTooManySubs = 25,
  kElseWithoutIf = 26,
  kLoopWithoutDo = 27,
  kExitOutsideLoop = 28,
  kFrequencyDiffersFromDevice = 29,
  kNotAllowedOnDevice = 30,
  kNoProgramCommand = 31,
  kTooManyDefines = 32,
  kInvalidLocalVariable = 33,
  kNotInSubOrFunc = 34,
  kSubOrFuncNested = 35,
  kStackAfterVariables = 36,
  kNotValidInsideSub = 37,
  kCannotReadSourceFile = 38,
  kLocalWithoutStack = 39,
  kDirectiveError = 40,
  kNoFreqSpecified = 41,
};

enum class Warn : int {
  kInternalClock = 1,
  kInterruptRate = 2,
  kEndFuncWithoutReturn = 3,
  kDirectiveWarning = 4,
  kNotWithNoPreserve = 5,
};

// Writes one generated line: counts it, pads it to 32 columns, appends the pending source line
// once, cuts it at 512 characters.
void EmitLine(CompilerState& st, std::string_view text);
// Writes a line straight to the assembler file: not padded, not counted, no source comment.
void WriteRawLine(CompilerState& st, std::string_view text);

void ReportError(CompilerState& st, Err error, int wordIndex);
void ReportErrorText(CompilerState& st, Err error, std::string_view text);
// A comma where a statement expects a name (a label to jump to or call): error 9 and true, so
// that the statement takes the line and writes nothing.
bool RefuseCommaForName(CompilerState& st, int wordIndex);
void ReportWarning(CompilerState& st, Warn warning, int wordIndex);
void ReportWarningText(CompilerState& st, Warn warning, std::string_view text);

const char* ErrorMessage(int errorNo);
const char* WarningMessage(int warningNo);

// Where a code generator's lines and errors go. A writing sink emits each line through EmitLine
// and reports each error; a counting sink only adds up program words and drops both. A
// generator talks only to its sink, so its size-only twin is the same code run against a
// counting sink: its count always matches what it writes, and sizing a block before writing it
// reports nothing twice.
class CodeSink {
 public:
  static CodeSink Writing(CompilerState& st) { return CodeSink(&st); }
  static CodeSink Counting() { return CodeSink(nullptr); }
  // Emits (or only counts) one line and returns its program words.
  int Line(std::string_view text);
  // Reports an error for word wordIndex (0: none) of the current line; dropped when counting.
  void Report(Err error, int wordIndex);
  int Words() const { return words_; }
  bool IsWriting() const { return st_ != nullptr; }

 private:
  explicit CodeSink(CompilerState* st) : st_(st) {}
  CompilerState* st_;
  int words_ = 0;
};

// Runs a generator (a function taking the state and a sink first) against a writing sink and
// returns its program words: Written(st, RestoreBank), Written(st, LoadByteVarToParam, i, n).
template <typename... Args>
int Written(CompilerState& st, int (*generate)(CompilerState&, CodeSink&, Args...),
            std::type_identity_t<Args>... args) {
  CodeSink sink = CodeSink::Writing(st);
  return generate(st, sink, args...);
}

// The same generator against a counting sink: its words, nothing written, nothing reported.
template <typename... Args>
int Counted(CompilerState& st, int (*generate)(CompilerState&, CodeSink&, Args...),
            std::type_identity_t<Args>... args) {
  CodeSink sink = CodeSink::Counting();
  return generate(st, sink, args...);
}

}  // namespace vortel
