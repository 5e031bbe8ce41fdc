// Programs that run IF conditions and DO/LOOP loops on the bench, on a small and a big chip.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {

using TestChip = vortel::testing::Chip;
using vortel::testing::kChips;

// The device lines: the small chip with the stack the bench's calls need.
inline std::string Header(const TestChip& chip) {
  return std::string("DEVICE ") + chip.name +
         (vortel::testing::IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") + "\nFREQ 4_000_000\n";
}

inline const char* const kOperators[] = {"=", "<>", "<", ">", "<=", ">="};

// The unsigned relation a op b.
inline bool Holds(std::string_view op, unsigned a, unsigned b) {
  if (op == "=") return a == b;
  if (op == "<>") return a != b;
  if (op == "<") return a < b;
  if (op == ">") return a > b;
  if (op == "<=") return a <= b;
  return a >= b;
}

// Sets byte k of an array (its address plus k, as FSR reaches it).
inline void SetElement(Bench& b, std::string_view array, int k, uint8_t value) {
  const Symbol* s = b.program().find(array);
  if (s == nullptr) throw BenchError("no array '" + std::string(array) + "'");
  b.core().set_reg(s->value + k, value);
}

// Each condition runs twice: in the jump form (IF c THEN Hit) and in the block form with an ELSE.
// Bits record what ran: jk the jump's target, bk the block, ek the ELSE branch.
class ConditionProgram {
 public:
  // `before` is a line put before each IF (for example one that loads W).
  ConditionProgram(const TestChip& chip, const std::string& decls, std::vector<std::string> conds,
                   const std::string& before = "")
      : conds_(std::move(conds)), bench_(Bench::from_basic(Text(chip, decls, before))) {}

  // From reset to Start, then `set`, then through every condition to Done; each condition must
  // have held exactly when expected[k] says.
  void Check(const std::function<void(Bench&)>& set, const std::vector<bool>& expected, const std::string& what) {
    bench_.reset();
    bench_.run_until("Start");
    set(bench_);
    bench_.run_until("Done");
    for (std::size_t k = 0; k < conds_.size(); ++k) {
      const std::string n = std::to_string(k + 1);
      const bool want = expected[k];
      EXPECT_EQ(bench_.bit("j" + n), want) << "IF " << conds_[k] << " THEN label, " << what;
      EXPECT_EQ(bench_.bit("b" + n), want) << "IF " << conds_[k] << " THEN block, " << what;
      EXPECT_EQ(bench_.bit("e" + n), !want) << "IF " << conds_[k] << " ... ELSE, " << what;
    }
  }

  const std::vector<std::string>& conditions() const { return conds_; }

 private:
  std::string Text(const TestChip& chip, const std::string& decls, const std::string& before) const {
    std::string s = Header(chip) + decls;
    for (std::size_t k = 1; k <= conds_.size(); ++k) {
      const std::string n = std::to_string(k);
      s += "j" + n + " VAR BIT\nb" + n + " VAR BIT\ne" + n + " VAR BIT\n";
    }
    s += "PROGRAM Start\nStart:\n";
    for (std::size_t k = 1; k <= conds_.size(); ++k) {
      const std::string n = std::to_string(k);
      const std::string& c = conds_[k - 1];
      s += before + "  IF " + c + " THEN Hit" + n + "\n  GOTO Miss" + n + "\nHit" + n + ":\n  \\ SETB j" + n +
           "\nMiss" + n + ":\n";
      s += before + "  IF " + c + " THEN\n  \\ SETB b" + n + "\n  ELSE\n  \\ SETB e" + n + "\n  ENDIF\n";
    }
    return s + "Done:\n  END\n";
  }

  std::vector<std::string> conds_;
  Bench bench_;
};

}  // namespace sxbench
