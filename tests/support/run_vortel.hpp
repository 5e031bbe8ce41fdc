// Runs the real vortel executable in a fresh temporary folder, for fixture and end-to-end tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vortel::testing {

struct RunResult {
  int exitCode = -1;       // as a POSIX shell sees it (20030 shows as 62)
  std::string console;     // standard output
  std::string src;         // the .SRC written beside the source ("" when none)
  std::string err;         // the .ERR written beside the source
  std::filesystem::path dir;  // the temporary folder the run used
};

// A temporary folder removed when the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& p);
void WriteFile(const std::filesystem::path& p, const std::string& text);

// Runs `vortel <args...>` with the given folder as the current one and empty standard input.
int RunIn(const std::filesystem::path& dir, const std::vector<std::string>& args, std::string* console);
// The same with another executable (a copy or a link of vortel placed elsewhere).
int RunExeIn(const std::string& exe, const std::filesystem::path& dir, const std::vector<std::string>& args,
             std::string* console);
// The path of the vortel executable under test.
std::string VortelExe();

// Writes source as prog.bas in a new temporary folder, compiles it and collects the outputs.
RunResult CompileText(const std::string& source, const std::vector<std::string>& options = {"/q"},
                      const std::string& baseName = "prog");

}  // namespace vortel::testing
