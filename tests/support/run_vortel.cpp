#include "support/run_vortel.hpp"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace vortel::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path p = base / ("vortel-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    if (fs::create_directory(p)) {
      path_ = p;
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

namespace {
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}
}  // namespace

std::string VortelExe() { return VORTEL_EXE; }

int RunIn(const fs::path& dir, const std::vector<std::string>& args, std::string* console) {
  return RunExeIn(VORTEL_EXE, dir, args, console);
}

int RunExeIn(const std::string& exe, const fs::path& dir, const std::vector<std::string>& args,
             std::string* console) {
  fs::path out = dir / ".console.txt";
  std::string cmd = "cd " + ShellQuote(dir.string()) + " && " + ShellQuote(exe);
  for (const std::string& a : args) cmd += " " + ShellQuote(a);
  cmd += " < /dev/null > " + ShellQuote(out.string()) + " 2>&1";
  int status = std::system(cmd.c_str());
  if (console != nullptr) *console = ReadFile(out);
  std::error_code ec;
  fs::remove(out, ec);
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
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
  r.dir = tmp.path();
  return r;
}

}  // namespace vortel::testing
