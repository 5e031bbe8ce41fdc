// libFuzzer target: compiles its input as a whole source file, with every output captured in
// memory, through the same frame as a run (header, line loop, task routine, memory map).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/driver.hpp"
#include "core/line_loop.hpp"
#include "core/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vortel::CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.ErrFile.CaptureToMemory();
  // The echo and the error lines go to the captured console too, so their code runs.
  st.ConsoleMode = 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  vortel::CompileToOutputs(st, [&text](vortel::CompilerState& s) {
    vortel::CompileSourceText(s, "fuzz.bas", std::move(text));
  });
  return 0;
}
