// The one place where the tests start another program (the vortel executable).
#pragma once

#include <string>
#include <vector>

namespace vortel::testing {

struct ProcessResult {
  int exit_code = -1;   // the low 8 bits the operating system keeps; -1 when it did not exit normally
  std::string output;   // what it wrote to stdout and stderr
};

// Runs exe with the arguments in the given folder, with an empty standard input. Throws
// std::runtime_error when no process can be started; an exe that cannot be executed exits 127.
ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& folder);

}  // namespace vortel::testing
