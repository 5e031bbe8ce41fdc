// The program generator: random, valid whole programs over the statements the compiler builds,
// an evaluator that says what each program means, and a checker that compiles, assembles and
// runs a program on the execution bench and compares the chip's RAM with the evaluator.
//
// A program is a structure (device, declarations, routines, interrupt handler, body), so that a
// failing one can be shrunk by dropping parts of it; its text is rendered from that structure.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vgen {

// One 64-bit seed gives one program on every machine: the generator draws only from this
// generator's raw output (no std distributions, whose results differ between libraries).
class Rng {
 public:
  explicit Rng(uint64_t seed) : engine_(seed) {}
  uint64_t next() { return engine_(); }
  int below(int n) { return n <= 1 ? 0 : static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }  // lo..hi inclusive
  bool chance(int percent) { return below(100) < percent; }
  template <class T>
  const T& pick(const std::vector<T>& v) { return v[static_cast<std::size_t>(below(static_cast<int>(v.size())))]; }

 private:
  std::mt19937_64 engine_;
};

// A line of the body, a routine's body or the interrupt handler. `kind` indexes the statement
// table in gen.cpp; `words` are the statement's own operands as the producer chose them.
struct Stmt {
  int kind = 0;
  std::vector<std::string> words;
};

// A declaration line, kept as its text plus what the evaluator needs to know of it.
struct Decl {
  enum class Kind { Byte, Word, Bit, Array, PlacedPair, Alias, ByteAt, BitAt, Con, Wcon, LocalByte, LocalWord,
                    LocalBit, LocalArray };
  Kind kind = Kind::Byte;
  std::string name;
  std::string target;   // Alias, ByteAt, BitAt: the operand named; Con/Wcon: the value text
  int size = 0;         // arrays
  int address = 0;      // PlacedPair
  std::string options;  // Array: " BANK", " SPAN", " ALIGN" or " ALIGN SPAN"
};

struct Routine {
  enum class Kind { Sub, Func, Label };
  Kind kind = Kind::Sub;
  std::string name;
  int min_args = 0, max_args = 0;
  bool byte_typed = false;             // the arguments are declared BYTE
  std::vector<Decl> locals;
  std::vector<Stmt> body;
  std::vector<std::string> returns;    // RETURN values (a FUNC has one; a label routine none)
};

struct Program {
  uint64_t seed = 0;
  std::string device;        // SX18 ... SX52
  std::string device_line;   // the whole DEVICE line
  std::string freq;          // FREQ value text
  int stack = 0;             // STACK size, 0 for none
  std::vector<Decl> decls;
  std::vector<Routine> routines;
  bool has_isr = false;
  std::string isr_rate;
  std::vector<Stmt> isr;
  std::vector<Stmt> body;
  uint64_t values_seed = 0;  // the start values of the variables

  bool big() const { return device == "SX48" || device == "SX52"; }
  std::string text() const;
};

// Draws a program from its seed.
Program generate(uint64_t seed);

// The value of every global variable at the body's end, by upper-case name (bits 0/1, words as
// 16 bits, array elements as NAME(i)), or a reason why the program has no defined meaning (a
// read of W or of an element index that nothing defined: programs the shrinker made, never the
// generator).
struct Meaning {
  bool defined = true;
  std::string why;
  std::vector<std::pair<std::string, int>> values;     // in declaration order
  std::vector<std::pair<std::string, int>> isr_values; // ISR-only variables: start or this value
  std::vector<std::pair<std::pair<int, int>, int>> controls;  // (port, mode) -> last value written
  std::vector<std::pair<std::string, int>> start;      // the start values the checker writes
};
Meaning evaluate(const Program& p);

struct CheckResult {
  bool ok = true;
  std::string stage;   // compile, repeat, assemble, run, values
  std::string detail;
};
CheckResult check(const Program& p);

// Drops statements, routines' statements and declarations while the program still fails the
// same stage; returns the smallest failing program found.
Program shrink(const Program& p, const CheckResult& failure);
// The same with the test of a smaller program given: it is kept when `still_fails` holds. A
// declaration, a local or a routine that a remaining line names is never dropped.
Program shrink(const Program& p, const std::function<bool(const Program&)>& still_fails);

// Whether a program's STACK and declarations fit its chip's RAM, handed out in the order its
// text declares them (and clear of a pair placed with @).
bool fits_ram(const Program& p);

// Seed, device and the program's text, for a failure report.
std::string report(const Program& p, const CheckResult& r);

// The program as a kept regression file: its start values ("' @set NAME = V") and the values
// it must end with ("' @expect NAME = V") as comment lines, then its text.
std::string regression_text(const Program& p);

// Runs a regression file: compile, assemble, run to Start, write the @set values, run to Done
// and compare the @expect values. Returns "" or what went wrong.
std::string run_regression(const std::string& text);

}  // namespace vgen
