// Times a command for the throughput benchmark:
//
//   vortel_bench_time [-n COUNT] CMD [ARGS...]
//
// Runs CMD COUNT times (default 1), one after another, with standard input and output on
// /dev/null, and prints one line: the median processor time (user + system) in seconds, the
// median wall time in seconds and the largest peak resident memory in kilobytes, as the kernel
// reports them for the child. The processor time is what the benchmark compares, because on a
// shared machine the wall time also counts the time other processes held the core.
// Exits with the command's exit code when a run does not end with 0.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  long count = 1;
  if (argc > 2 && std::strcmp(argv[1], "-n") == 0) {
    count = std::strtol(argv[2], nullptr, 10);
    first = 3;
  }
  if (first >= argc || count < 1) {
    std::fprintf(stderr, "usage: %s [-n COUNT] CMD [ARGS...]\n", argv[0]);
    return 2;
  }
  std::vector<double> cpu;
  std::vector<double> wall;
  long peakKb = 0;
  for (long run = 0; run < count; ++run) {
    auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child < 0) {
      std::perror("fork");
      return 1;
    }
    if (child == 0) {
      int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, 0);
        dup2(null, 1);
      }
      execvp(argv[first], argv + first);
      std::perror(argv[first]);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) < 0) {
      std::perror("wait4");
      return 1;
    }
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "%s: %s did not end with exit code 0\n", argv[0], argv[first]);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    cpu.push_back(Seconds(usage.ru_utime) + Seconds(usage.ru_stime));
    wall.push_back(std::chrono::duration<double>(end - start).count());
    peakKb = std::max(peakKb, usage.ru_maxrss);
  }
  std::printf("%.6f %.6f %ld\n", Median(cpu), Median(wall), peakKb);
  return 0;
}
