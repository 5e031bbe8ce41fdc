// Runs the code that the compiler's shared generators emit without a whole BASIC program: the
// lines captured by a StatementRig are wrapped into a program of the compiler's output form,
// assembled and run on the bench.
#pragma once

#include <cstdint>
#include <string>

#include "support/statement_rig.hpp"
#include "bench.hpp"

namespace vortel::exec {

using testing::Chip;
using testing::StatementRig;
using testing::IsBig;
using testing::kChips;
using testing::kSX28;
using testing::kSX52;

inline sxbench::Bench Assemble(const StatementRig& rig, const std::string& code, const std::string& prologue = "") {
  return sxbench::Bench::from_source(rig.Program(code, prologue));
}

// The words between the labels code_begin and code_end: those the code occupies.
inline int CodeWords(const sxbench::Bench& b) {
  return b.program().label("code_end") - b.program().label("code_begin");
}

// Runs the program from reset to code_begin, lets `set` give the variables their values, and
// runs on to code_end.
template <typename SetValues>
void RunCode(sxbench::Bench& b, SetValues set, std::uint64_t maxCycles = sxbench::kDefaultCycleLimit) {
  b.reset();
  b.run_until("code_begin");
  set(b);
  b.run_until("code_end", maxCycles);
}

}  // namespace vortel::exec
