// Compiles declaration lines in a fresh state (under "/ns", so only the generated lines show)
// and splits what each line wrote into definition lines and reported error numbers.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "core/symbols.hpp"
#include "support/line_harness.hpp"
#include "support/run_vortel.hpp"

namespace vortel::testing {

struct LineResult {
  std::vector<std::string> src;  // generated lines, trailing blanks removed; no error lines
  std::vector<int> errors;       // error numbers reported, in order
  std::vector<int> warnings;
  bool handled = false;
};

class DeclarationHarness {
 public:
  // The program folder is an empty temporary one, so no reserved-word file is found unless a
  // test writes one there. An empty device line leaves the state as before any DEVICE.
  explicit DeclarationHarness(const std::string& deviceLine = "DEVICE SX28") {
    h.st.NoSourceComments = true;
    h.st.ProgramFolder = folder.path().string();
    if (!deviceLine.empty()) h.Line(deviceLine);
  }

  LineResult Line(const std::string& text) {
    std::size_t srcStart = h.Src().size();
    std::size_t errStart = h.Err().size();
    LineResult r;
    r.handled = h.Line(text);
    std::istringstream src(h.Src().substr(srcStart));
    for (std::string l; std::getline(src, l);) {
      if (l.rfind(" ERROR ", 0) == 0 || l.rfind("; WARNING ", 0) == 0) continue;
      l.erase(l.find_last_not_of(' ') + 1);
      r.src.push_back(l);
    }
    std::istringstream err(h.Err().substr(errStart));
    for (std::string l; std::getline(err, l);) {
      for (const char* tag : {", Error ", ", Warning "}) {
        std::size_t p = l.find(tag);
        if (p == std::string::npos) continue;
        int number = std::stoi(l.substr(p + std::string(tag).size()));
        (tag[2] == 'E' ? r.errors : r.warnings).push_back(number);
      }
    }
    return r;
  }

  // Compiles lines whose output does not matter to the test.
  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) Line(l);
  }

  // Opens a SUB-like body with a stack, as the body start and STACK would.
  void OpenBody(bool stackDeclared = true) {
    h.st.Body.InSub = true;
    h.st.Body.StackDeclared = stackDeclared;
    h.st.Body.LocalBytes = 0;
    h.st.Symbols.LocalBitIndex = 0;
  }

  Operand* Find(const std::string& name) const { return FindSymbol(h.st, name); }

  TempDir folder;
  LineHarness h;
};

}  // namespace vortel::testing
