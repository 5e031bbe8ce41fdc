// Compiles single source lines in a fresh compiler state and shows what they wrote.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/line_loop.hpp"
#include "core/operand_building.hpp"
#include "core/operands.hpp"
#include "core/state.hpp"
#include "core/tokenizer.hpp"

namespace vortel::testing {

class LineHarness {
 public:
  LineHarness() : st(true) {
    st.OutFile.CaptureToMemory();
    st.ErrFile.CaptureToMemory();
    st.ConsoleMode = 2;
    InitOperand(temp_, "TEMP", 0);
    st.Temp = &temp_;
    st.CurrentSourceFile = "test.bas";
  }

  // Compiles one line as the line loop does (counters, source comment, dispatch); returns
  // whether something took the line.
  bool Line(const std::string& text) {
    ++st.LineNo;
    ++st.LinesRead;
    st.SourceLine = text;
    st.LineBuf = text;
    return CompileLine(st);
  }

  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) Line(l);
  }

  // Only splits the line, makes its operands and rewrites it, as the line loop does before the
  // dispatch; the operands stay until the next line.
  void Prepare(const std::string& text) {
    ReleaseLineOperands(st);
    ++st.LineNo;
    st.SourceLine = text;
    st.LineBuf = text;
    TokenizeFirstHalf(st);
    TokenizeSecondHalf(st);
    BuildOperands(st);
    RewriteLine(st);
  }

  // The words of the line joined by "|", each preceded by its unary prefix.
  std::string Words() const {
    std::string s;
    for (int i = 1; i <= st.ParamCount; ++i) {
      auto k = static_cast<std::size_t>(i);
      s += (i > 1 ? "|" : "") + st.ParamPrefix[k] + st.ParamText[k];
    }
    return s;
  }

  const Operand& Op(int i) const { return *st.Operands[static_cast<std::size_t>(i)]; }
  const Operand* Placeholder() const { return &temp_; }

  // Everything written to the assembler file / error file so far.
  const std::string& Src() const { return st.OutFile.Captured(); }
  const std::string& Err() const { return st.ErrFile.Captured(); }

  CompilerState st;

 private:
  Operand temp_;
};

}  // namespace vortel::testing
