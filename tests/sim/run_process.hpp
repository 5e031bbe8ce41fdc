// The one place where the bench starts another program.
#pragma once

#include <string>
#include <vector>

namespace sxbench {

struct ProcessResult {
  int exit_code = -1;   // the low 8 bits the operating system keeps; -1 when it did not exit normally
  std::string output;   // what it wrote to stdout and stderr
};

// Runs exe with the arguments in the given folder, with an empty standard input.
ProcessResult run_process(const std::string& exe, const std::vector<std::string>& args,
                          const std::string& folder);

}  // namespace sxbench
