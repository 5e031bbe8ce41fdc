// Input however broken ends in numbered errors and a finished run: huge lines, binary bytes,
// and every input the fuzzer once tripped on (tests/fuzz/regressions/).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/driver.hpp"
#include "core/line_loop.hpp"
#include "core/state.hpp"
#include "support/run_vortel.hpp"

namespace fs = std::filesystem;

namespace vortel {
namespace {

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

TEST(BadInput, LinesOfAMegabyte) {
  const std::size_t mb = 1u << 20;
  std::string source;
  source += "FROB " + std::string(mb, 'x') + "\n";        // one huge word
  source += std::string(mb, '+') + "\n";                  // a million operator words
  source += "FROB \"" + std::string(mb, 'q') + "\n";      // a quote that never closes
  source += "' " + std::string(mb, 'c') + "\n";           // a comment
  source += "'{$IFDEF " + std::string(mb, 'd') + "\n";    // a directive without its brace
  source += "\\ NOP " + std::string(mb, 'n') + "\n";      // an assembler line
  source += "ASM\n" + std::string(mb, 'a') + "\nENDASM\n";
  source += "FROB " + std::string(mb, ' ') + "x";          // the last line, without a line end
  testing::RunResult r = testing::CompileText(source, {"/q"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(CountOf(r.err, ", Error 16, "), 4) << r.err.substr(0, 2000);
  EXPECT_EQ(CountOf(r.err, ", Error 9, "), 1);
  EXPECT_EQ(CountOf(r.err, ", Error 31, "), 1);
  EXPECT_NE(r.err.find("(10) Line 10, Error 16, Pass 1: UNKNOWN COMMAND \"FROB\""), std::string::npos);
  // Generated lines are cut at 512 characters; only the error lines quote the whole source.
  std::istringstream in(r.src);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(" ERROR ", 0) != 0) {
      EXPECT_LE(line.size(), 512u);
    }
  }
  EXPECT_NE(r.src.find("; VORTEL VARIABLE MEMORY MAP:"), std::string::npos);
}

TEST(BadInput, EveryByteValue) {
  std::string source;
  for (int c = 0; c < 256; ++c) {
    source += static_cast<char>(c);
    source += " FROB ";
    source += static_cast<char>(c);
    source += static_cast<char>(c);
    source += "\n";
  }
  for (int c = 0; c < 256; ++c) source += static_cast<char>(c);
  CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.ErrFile.CaptureToMemory();
  CompileToOutputs(st, [&source](CompilerState& s) { CompileSourceText(s, "bytes.bas", source); });
  EXPECT_GE(st.LineNo, 257);
  EXPECT_GT(st.ErrorCount, 200);
  EXPECT_NE(st.OutFile.Captured().find("; VORTEL VARIABLE MEMORY MAP:"), std::string::npos);
}

TEST(BadInput, InputsTheFuzzerFound) {
  const fs::path dir = fs::path(VORTEL_FIXTURES).parent_path() / "fuzz" / "regressions";
  ASSERT_TRUE(fs::is_directory(dir));
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    ++inputs;
    CompilerState st(true);
    st.OutFile.CaptureToMemory();
    st.ErrFile.CaptureToMemory();
    std::string text = testing::ReadFile(entry.path());
    CompileToOutputs(st, [&text](CompilerState& s) { CompileSourceText(s, "fuzz.bas", text); });
    EXPECT_NE(st.OutFile.Captured().find("; VORTEL VARIABLE MEMORY MAP:"), std::string::npos)
        << entry.path();
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace vortel
