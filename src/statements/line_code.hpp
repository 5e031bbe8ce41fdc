// The words of the line a statement compiles, read with one rule (a word past the line has no
// operand and an empty text), and the lines and errors of its code, which go through one sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/state.hpp"
#include "core/words.hpp"

namespace vortel {

// One statement's code: lines into a sink, errors reported where the sink writes.
class LineCode {
 public:
  LineCode(CompilerState& st, CodeSink& sink) : st_(st), sink_(sink) {}

  CompilerState& st() { return st_; }
  CodeSink& sink() { return sink_; }

  void Line(std::string_view text) { sink_.Line(text); }
  void Error(Err error, int wordIndex) { sink_.Report(error, wordIndex); }

  int Count() const { return st_.ParamCount; }
  // Word i's operand, kind, text and prefix; a word past the end of this line (whatever an
  // earlier, longer line left in the table) reads as missing.
  const Operand* Op(int i) const { return &WordOperand(st_, Index(i)); }
  std::uint8_t Kind(int i) const { return OperandKind(*Op(i)); }
  // The operand's text; for an undeclared word (a label) the word as written.
  std::string Text(int i) const { return Kind(i) != kOtherWord ? Op(i)->OperandText() : Written(i); }
  const std::string& Written(int i) const { return WordText(st_, Index(i)); }
  const std::string& Prefix(int i) const { return WordPrefix(st_, Index(i)); }
  std::int32_t Address(int i) const { return Op(i)->OperandAddress(); }
  std::int32_t Elements(int i) const { return Op(i)->OperandElementCount(); }
  bool Spread(int i) const { return IsBankSpread(*Op(i)); }
  bool IsWcon(int i) const { return Kind(i) == kConstant && Elements(i) > 0; }
  bool IsComma(int i) const { return Written(i) == ","; }

  // FSR at word i's byte, nothing loaded, no bank restore.
  void PointAt(int i) { LoadElementByte(st_, sink_, i, 0, false, false); }
  // Register n into word i's byte, the bank restored after it.
  void StoreRestore(int i, int n) { StoreElement(st_, sink_, i, n, false, true); }
  void StoreOnly(int i, int n) { StoreElement(st_, sink_, i, n, false, false); }
  // Word i's two bytes into __PARAM1 (low) and __PARAM2 (high), the bank restored after it.
  void WordLoad(int i) { LoadElementWord(st_, sink_, i, 1, false, true); }
  void Restore() { RestoreBank(st_, sink_); }
  // The next byte of the array of word i: in a bank-spread array the byte after the end of a
  // bank window lies in the upper half of the next bank.
  void NextByte(int i) {
    Line("  INC FSR");
    if (Spread(i) && Op(i)->OperandIsLocal() == 0) Line("  SETB FSR.4");
  }

 private:
  // -1 is outside the word table, which reads as a missing word.
  int Index(int i) const { return i >= 1 && i <= st_.ParamCount ? i : -1; }

  CompilerState& st_;
  CodeSink& sink_;
};

}  // namespace vortel
