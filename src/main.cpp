// Process entry: arguments in, exit code out.
#include <string>
#include <vector>

#include "core/driver.hpp"
#include "core/platform.hpp"
#include "core/state.hpp"

int main(int argc, char** argv) {
  // A console that goes away (a pager quit early) must not cut the output files short.
  vortel::platform::IgnoreClosedConsole();
  // The program's own folder must be found before the driver changes folder.
  std::string programFolder = vortel::platform::ExecutableFolder(argc > 0 ? argv[0] : nullptr);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  auto state = std::make_unique<vortel::CompilerState>();
  return vortel::RunCompiler(*state, args, programFolder);
}
