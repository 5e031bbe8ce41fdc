// A compiler state with a real device and declarations, into which single assignment lines are
// compiled; shows the code lines each one wrote and the errors it reported.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/line_harness.hpp"

namespace vortel::testing {

struct LetResult {
  std::vector<std::string> code;    // instruction lines, without padding and source comment
  std::vector<std::string> errors;  // "8 word" / "10" for each report ("W6 word" for a warning)
  bool handled = false;
};

class LetRig {
 public:
  // deviceLine e.g. "DEVICE SX28, OSC4MHZ"; then the declaration lines.
  LetRig(const std::string& deviceLine, const std::vector<std::string>& declarations) {
    h.Line(deviceLine);
    h.Lines(declarations);
  }

  LetResult Compile(const std::string& line) {
    const std::size_t src = h.Src().size();
    const std::size_t err = h.Err().size();
    LetResult r;
    r.handled = h.Line(line);
    std::istringstream out(h.Src().substr(src));
    for (std::string text; std::getline(out, text);) {
      if (text.rfind(" ERROR", 0) == 0 || text.rfind("; WARNING", 0) == 0) continue;
      const std::string comment = " ;" + line;
      if (text.size() >= comment.size() && text.compare(text.size() - comment.size(), comment.size(), comment) == 0) {
        text.resize(text.size() - comment.size());
        if (text.find_first_not_of(' ') == std::string::npos) {
          // A line that only carries the source comment.
          r.code.emplace_back();
          continue;
        }
      }
      std::size_t end = text.find_last_not_of(' ');
      if (end == std::string::npos) continue;  // the empty line after each statement
      r.code.push_back(text.substr(0, end + 1));
    }
    std::istringstream errors(h.Err().substr(err));
    for (std::string text; std::getline(errors, text);) {
      std::size_t kind = text.find(", Error ");
      bool warning = kind == std::string::npos;
      if (warning) kind = text.find(", Warning ");
      if (kind == std::string::npos) continue;
      std::size_t number = text.find(' ', kind + 2) + 1;
      std::string entry = (warning ? "W" : "") + text.substr(number, text.find(',', number) - number);
      std::size_t quote = text.find('"', text.find(", Pass 1: "));
      if (quote != std::string::npos) entry += " " + text.substr(quote + 1, text.rfind('"') - quote - 1);
      r.errors.push_back(entry);
    }
    return r;
  }

  LineHarness h;
};

}  // namespace vortel::testing
