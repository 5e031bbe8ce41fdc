// The output line writer and the error and warning reporters.
#pragma once

#include <string>
#include <string_view>

#include "core/state.hpp"

namespace vortel {

// Writes one generated line: counts it, pads it to 32 columns, appends the pending source line
// once, cuts it at 512 characters.
void EmitLine(CompilerState& st, std::string_view text);
// Writes a line straight to the assembler file: not padded, not counted, no source comment.
void WriteRawLine(CompilerState& st, std::string_view text);

void ReportError(CompilerState& st, int errorNo, int wordIndex);
void ReportErrorText(CompilerState& st, int errorNo, std::string_view text);
// A comma where a statement expects a name (a label to jump to or call): error 9, the line
// counts as handled, and true, so that the statement writes nothing.
bool RefuseCommaForName(CompilerState& st, int wordIndex);
void ReportWarning(CompilerState& st, int warningNo, int wordIndex);
void ReportWarningText(CompilerState& st, int warningNo, std::string_view text);

const char* ErrorMessage(int errorNo);
const char* WarningMessage(int warningNo);

// Where a code generator's lines go. A writing sink emits each line through EmitLine; a
// counting sink only adds up program words. A generator runs against either, so its size-only
// twin is the same code and its count always matches what it writes.
class CodeSink {
 public:
  static CodeSink Writing(CompilerState& st) { return CodeSink(&st); }
  static CodeSink Counting() { return CodeSink(nullptr); }
  // Emits (or only counts) one line and returns its program words.
  int Line(std::string_view text);
  int Words() const { return words_; }
  bool IsWriting() const { return st_ != nullptr; }

 private:
  explicit CodeSink(CompilerState* st) : st_(st) {}
  CompilerState* st_;
  int words_ = 0;
};

}  // namespace vortel
