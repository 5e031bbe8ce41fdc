// The words of the line a statement compiles, read with one rule (a word past the line has no
// operand and an empty text), and the lines and errors of its code, which go through one sink.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/codegen.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel {

// One statement's code: lines into a sink, errors reported where the sink writes.
class LineCode {
 public:
  LineCode(CompilerState& st, CodeSink& sink) : st_(st), sink_(sink) {}

  CompilerState& st() { return st_; }
  CodeSink& sink() { return sink_; }

  void Line(std::string_view text) { sink_.Line(text); }
  void Error(int errorNo, int wordIndex) {
    if (sink_.IsWriting()) ReportError(st_, errorNo, wordIndex);
  }

  int Count() const { return st_.ParamCount; }
  const Operand* Op(int i) const {
    if (i < 1 || i > st_.ParamCount) return nullptr;
    return st_.Operands[static_cast<std::size_t>(i)];
  }
  std::uint8_t Kind(int i) const {
    const Operand* op = Op(i);
    return op != nullptr ? OperandKind(*op) : static_cast<std::uint8_t>(kOtherWord);
  }
  // The operand's text; for an undeclared word (a label) the word as written.
  std::string Text(int i) const {
    const Operand* op = Op(i);
    if (op != nullptr && OperandKind(*op) != kOtherWord) return op->OperandText();
    return Written(i);
  }
  std::string Written(int i) const {
    if (i < 1 || i > st_.ParamCount) return {};
    return st_.ParamText[static_cast<std::size_t>(i)];
  }
  std::string Prefix(int i) const {
    if (i < 1 || i > st_.ParamCount) return {};
    return st_.ParamPrefix[static_cast<std::size_t>(i)];
  }
  std::int32_t Address(int i) const {
    const Operand* op = Op(i);
    return op != nullptr ? op->OperandAddress() : 0;
  }
  std::int32_t Elements(int i) const {
    const Operand* op = Op(i);
    return op != nullptr ? op->OperandElementCount() : 0;
  }
  bool Spread(int i) const {
    const Operand* op = Op(i);
    return op != nullptr && IsBankSpread(*op);
  }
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
  CompilerState& st_;
  CodeSink& sink_;
};

}  // namespace vortel
