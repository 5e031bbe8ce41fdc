// Compiles single source lines in a fresh compiler state and shows what they wrote.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/line_loop.hpp"
#include "core/operands.hpp"
#include "core/state.hpp"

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

  // Compiles one line as the line loop does (counters, source comment, dispatch).
  void Line(const std::string& text) {
    ++st.LineNo;
    ++st.LinesRead;
    st.SourceLine = text;
    st.LineBuf = text;
    CompileLine(st);
  }

  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) Line(l);
  }

  // Everything written to the assembler file / error file so far.
  const std::string& Src() const { return st.OutFile.Captured(); }
  const std::string& Err() const { return st.ErrFile.Captured(); }

  CompilerState st;

 private:
  Operand temp_;
};

}  // namespace vortel::testing
