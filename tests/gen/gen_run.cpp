// Runs the generator from a seed: N programs or M minutes, on all cores. A failure is shrunk
// and printed with its seed, device and program.
//
//   vortel_gen_run [--seed S] [--count N] [--minutes M] [--threads T] [--show SEED]
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gen.hpp"

// Reads the options in name and value pairs, then starts a pool of threads that draw work from one
// shared atomic counter. The index a thread takes is added to the seed, so program i is
// generate(seed + i) whichever thread runs it. A failing program is shrunk and reported, and the
// run goes on until the count or the deadline is reached. The exit status is 0 with no failures, 1
// with some and 2 for an unknown option.
int main(int argc, char** argv) {
  uint64_t seed = 1;
  long count = -1;
  double minutes = -1;
  unsigned threads = std::thread::hardware_concurrency();
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--seed") seed = std::strtoull(v, nullptr, 0);
    else if (a == "--count") count = std::strtol(v, nullptr, 10);
    else if (a == "--minutes") minutes = std::strtod(v, nullptr);
    else if (a == "--threads") threads = static_cast<unsigned>(std::strtoul(v, nullptr, 10));
    else if (a == "--show") {
      std::cout << vgen::regression_text(vgen::generate(std::strtoull(v, nullptr, 0)));
      return 0;
    } else {
      std::cerr << "unknown option " << a << "\n";
      return 2;
    }
  }
  // With --minutes alone, count stays negative, which turns off the index test in the worker and
  // leaves the deadline to end the run.
  if (count < 0 && minutes < 0) count = 1000;
  if (threads == 0) threads = 1;
  const auto start = std::chrono::steady_clock::now();
  // The sum is held in double, so the 1e9 minutes that mean no time limit cannot overflow an
  // integer clock.
  const auto deadline = start + std::chrono::duration<double, std::ratio<60>>(minutes < 0 ? 1e9 : minutes);
  std::atomic<long> next{0}, done{0}, failed{0};
  std::mutex out;
  auto work = [&] {
    for (;;) {
      long i = next++;
      if ((count >= 0 && i >= count) || std::chrono::steady_clock::now() >= deadline) return;
      vgen::Program p = vgen::generate(seed + static_cast<uint64_t>(i));
      vgen::CheckResult r = vgen::check(p);
      if (!r.ok) {
        ++failed;
        vgen::Program small = vgen::shrink(p, r);
        // The smaller program is checked again because its values differ from those in r; r is
        // reported only if the shrunk program passes.
        vgen::CheckResult rs = vgen::check(small);
        std::lock_guard<std::mutex> lock(out);
        std::cout << vgen::report(small, rs.ok ? r : rs) << std::flush;
      }
      long n = ++done;
      if (n % 1000 == 0) {
        std::lock_guard<std::mutex> lock(out);
        std::cerr << n << " programs, " << failed << " failed\n";
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::cout << done << " programs from seed " << seed << " in " << static_cast<long>(secs) << " s, " << failed
            << " failed\n";
  return failed == 0 ? 0 : 1;
}
