/*
 * Gives tests their own temporary folders and runs the compiler in them. CompileText writes the
 * source, RunIn and RunExeIn hand the run to RunProcess, and the output files are read back before
 * the folder goes.
 */
#include "support/run_vortel.hpp"

#include "support/run_process.hpp"

#include <atomic>
#include <fstream>
#include <sstream>
#include <utility>
#include <unistd.h>

namespace vortel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  fs::path base = fs::temp_directory_path();
  // The process id separates test processes running at once, the counter the objects within one.
  // An existing folder makes create_directory return false, so if number 0 is taken, 1 is tried;
  // other failures throw.
  for (;;) {
    fs::path p = base / ("vortel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
}

TempDir::~TempDir() {
  // With an error code remove_all reports failure without throwing from the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& p) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

std::string VortelExe() { return VORTEL_EXE; }

int RunIn(const fs::path& dir, const std::vector<std::string>& args, std::string* console) {
  return RunExeIn(VORTEL_EXE, dir, args, console);
}

int RunExeIn(const std::string& exe, const fs::path& dir, const std::vector<std::string>& args,
             std::string* console) {
  ProcessResult run = RunProcess(exe, args, dir.string());
  if (console != nullptr) *console = std::move(run.output);
  return run.exit_code;
}

RunResult CompileText(const std::string& source, const std::vector<std::string>& options,
                      const std::string& baseName) {
  RunResult r;
  TempDir tmp;
  WriteFile(tmp.path() / (baseName + ".bas"), source);
  std::vector<std::string> args{baseName + ".bas"};
  args.insert(args.end(), options.begin(), options.end());
  r.exitCode = RunIn(tmp.path(), args, &r.console);
  r.src = ReadFile(tmp.path() / (baseName + ".SRC"));
  r.err = ReadFile(tmp.path() / (baseName + ".ERR"));
  // Only the path outlives this call, since tmp deletes the folder on return.
  r.dir = tmp.path();
  return r;
}

}  // namespace vortel::testing
