/*
 * Forks a child that turns itself into the wanted executable, while the parent waits and then
 * reads the output back from a scratch file in the run folder.
 */
#include "support/run_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vortel::testing {

ProcessResult RunProcess(const std::string& exe, const std::vector<std::string>& args, const std::string& folder) {
  const std::string output_path = folder + "/.console";
  std::vector<std::string> strings{exe};
  strings.insert(strings.end(), args.begin(), args.end());
  // The pointers aim into strings, which must not grow or change from here on.
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("cannot start " + exe);
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // Opened before chdir, because a relative output_path counts from the parent's folder.
    int out = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    // Sharing one open file gives both streams one write position, so neither overwrites the
    // other.
    dup2(out, 2);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) throw std::runtime_error("lost the process of " + exe);

  ProcessResult result;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  {
    std::ifstream file(output_path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    result.output = text.str();
  }
  std::remove(output_path.c_str());
  return result;
}

}  // namespace vortel::testing
