/*
 * Takes a BASIC program from text to a running simulation and gives access to its state by name.
 * compile_basic runs the compiler in a temporary folder, from_basic passes the source it wrote to
 * from_source, and that assembles it into the program a Bench steps through. The run methods
 * advance the one core whose registers, pins and cycle count the accessors use, so a read shows
 * the state where the last run stopped. Names are looked up in the program's symbols first, and a
 * wrong kind of name raises BenchError.
 */
#include "bench.hpp"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/run_process.hpp"
#include "support/run_vortel.hpp"

#ifndef VORTEL_EXE
#error "VORTEL_EXE must name the vortel executable"
#endif

namespace sxbench {
namespace {

namespace fs = std::filesystem;

// Returns false and leaves text unchanged when the file cannot be opened. Binary mode keeps the
// line endings as they were written.
bool read_file(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

CompileResult compile_basic(std::string_view basic) {
  vortel::testing::TempDir folder;
  {
    // The inner block closes the stream, so the text is flushed to disk before the compiler opens
    // the file.
    std::ofstream out(folder.path() / "prog.bas", std::ios::binary);
    out << basic;
  }
  vortel::testing::ProcessResult run;
  try {
    run = vortel::testing::RunProcess(VORTEL_EXE, {"prog.bas", "/q"}, folder.path().string());
  } catch (const std::runtime_error& e) {
    // A failure to start the process is rethrown as BenchError, so callers handle one exception
    // type.
    throw BenchError(e.what());
  }
  // 127 is the shell's code for a command that could not be found, so it counts as a failed launch
  // rather than as a compile result.
  if (run.exit_code == 127) throw BenchError(std::string("cannot execute ") + VORTEL_EXE + "\n" + run.output);
  CompileResult result;
  result.exit_code = run.exit_code;
  result.console = run.output;
  result.src_written = read_file(folder.path() / "prog.SRC", result.src);
  // The return value is not needed: without prog.ERR, err just stays empty.
  read_file(folder.path() / "prog.ERR", result.err);
  return result;
}

// core_ is built from program_, so program_ must stay declared before it in the class. Copies of a
// Bench share the one constant program.
Bench::Bench(Program program, Settings settings)
    : program_(std::make_shared<const Program>(std::move(program))), core_(program_, settings) {}

Bench Bench::from_source(std::string_view src, Settings settings) {
  Bench b(assemble(src), settings);
  b.source_ = src;
  return b;
}

Bench Bench::from_basic(std::string_view basic, Settings settings) {
  CompileResult c = compile_basic(basic);
  // Exit code 0 alone is not enough, since without prog.SRC there is nothing to assemble.
  if (c.exit_code != 0 || !c.src_written) {
    throw BenchError("vortel failed: exit code " + std::to_string(c.exit_code) +
                     (c.src_written ? "" : ", no prog.SRC written") + "\n" + c.err + c.console);
  }
  return from_source(c.src, settings);
}

[[noreturn]] void Bench::fail(const std::string& message) const {
  throw BenchError(message + " at " + program_->where(core_.pc()) + " [after " +
                   std::to_string(core_.cycles()) + " cycles]");
}

void Bench::run_until(std::string_view label, uint64_t max_cycles) {
  const int target = program_->label(label);
  const uint64_t start = core_.cycles();
  // The step comes before the comparison, so a run that starts on the label goes on until the PC
  // comes back to it.
  do {
    if (core_.cycles() - start >= max_cycles) {
      fail("cycle limit of " + std::to_string(max_cycles) + " reached before label '" + std::string(label) + "'");
    }
    core_.step();
    if (core_.sleeping()) fail("SLEEP before label '" + std::string(label) + "'");
    // With interrupts enabled a handler may still reach the label, so the wait goes on up to the
    // cycle limit. The label may also be the end loop itself, which counts as arrival.
    if (core_.jumped_to_itself() && !core_.interrupt_enabled() && core_.pc() != target) {
      fail("the program ended before label '" + std::string(label) + "'");
    }
  } while (core_.pc() != target);
}

// Returns at once if the core already sleeps. Unlike run_until, it stops at a self-jump even with
// interrupts enabled.
void Bench::run_to_end(uint64_t max_cycles) {
  const uint64_t start = core_.cycles();
  while (!core_.sleeping()) {
    if (core_.cycles() - start >= max_cycles) {
      fail("cycle limit of " + std::to_string(max_cycles) + " reached before the end loop");
    }
    core_.step();
    if (core_.jumped_to_itself()) return;
  }
}

void Bench::run_cycles(uint64_t cycles) {
  // Steps are whole instructions, so the last one may carry the count past the request.
  const uint64_t start = core_.cycles();
  while (!core_.sleeping() && core_.cycles() - start < cycles) core_.step();
}

// The limit applies to each leg separately. With the same label twice, the result is the length of
// one turn of the loop, because run_until takes at least one step.
uint64_t Bench::cycles_between(std::string_view from, std::string_view to, uint64_t max_cycles) {
  run_until(from, max_cycles);
  const uint64_t start = core_.cycles();
  run_until(to, max_cycles);
  return core_.cycles() - start;
}

const Symbol& Bench::variable(std::string_view name, bool want_bit) const {
  const Symbol* s = program_->find(name);
  if (s == nullptr) throw BenchError("no variable '" + std::string(name) + "' in the program");
  if (s->kind == Symbol::Kind::Label || s->kind == Symbol::Kind::Text) {
    throw BenchError("'" + std::string(name) + "' is not a variable");
  }
  // A negative bit marks a symbol for a whole register. The mismatch is refused both ways, so a
  // bit is not read as its full register.
  if (want_bit != (s->bit >= 0)) {
    throw BenchError("'" + std::string(name) + (want_bit ? "' is not a bit (reg.bit)" : "' is a bit, not a byte"));
  }
  return *s;
}

uint8_t Bench::byte(std::string_view name) const { return core_.reg(variable(name, false).value); }

void Bench::set_byte(std::string_view name, uint8_t value) {
  core_.set_reg(variable(name, false).value, value);
}

uint16_t Bench::word(std::string_view name) const {
  std::string n(name);
  // With _LSB $34 and _MSB $12 the result is $1234.
  return static_cast<uint16_t>(byte(n + "_LSB") | (byte(n + "_MSB") << 8));
}

void Bench::set_word(std::string_view name, uint16_t value) {
  std::string n(name);
  set_byte(n + "_LSB", static_cast<uint8_t>(value));
  set_byte(n + "_MSB", static_cast<uint8_t>(value >> 8));
}

bool Bench::bit(std::string_view name) const {
  const Symbol& s = variable(name, true);
  return (core_.reg(s.value) >> s.bit) & 1;
}

void Bench::set_bit(std::string_view name, bool value) {
  const Symbol& s = variable(name, true);
  uint8_t v = core_.reg(s.value);
  uint8_t mask = static_cast<uint8_t>(1 << s.bit);
  // The other seven bits are written back as they were read. For bit 3 the mask is $08, so
  // clearing it in $0F leaves $07.
  core_.set_reg(s.value, value ? v | mask : v & ~mask);
}

// The port registers follow each other from RA at 5 to RE at 9.
uint8_t Bench::port(char name) const { return core_.reg(5 + port_index(name)); }
void Bench::set_port(char name, uint8_t value) { core_.set_reg(5 + port_index(name), value); }
uint8_t Bench::direction(char name) const { return core_.control(port_index(name), 0x0F); }


Pin Bench::pin(std::string_view name) const {
  if (const Symbol* s = program_->find(name)) {
    // For `led EQU RB.3` the symbol has value 6 and bit 3, which becomes port index 1, bit 3.
    if (s->bit >= 0 && s->value >= 5 && s->value <= 9) {
      Pin p{s->value - 5, s->bit};
      if (!core_.has_pin(p)) throw BenchError("'" + std::string(name) + "' is " + p.name() + ", which the chip lacks");
      return p;
    }
    // A name the program defines for something else is an error, but a predefined one falls
    // through to Pin::parse.
    if (s->kind != Symbol::Kind::Predefined) {
      throw BenchError("'" + std::string(name) + "' is not a pin (a bit of RA to RE)");
    }
  }
  Pin p = Pin::parse(name);
  if (!core_.has_pin(p)) throw BenchError("the chip has no pin " + p.name());
  return p;
}

void Bench::set_input(std::string_view name, bool level, std::vector<Change> changes) {
  core_.attach(std::make_shared<ChangeList>(level, std::move(changes)), {pin(name)});
}

void Bench::script(std::string_view name, ScriptedDevice::Script script) {
  core_.attach(std::make_shared<ScriptedDevice>(std::move(script)), {pin(name)});
}

void Bench::attach(std::shared_ptr<PinDevice> device, std::initializer_list<std::string_view> names) {
  std::vector<Pin> pins;
  // All names are resolved before attaching, so a bad one throws with no pin connected. The pins
  // keep the order of the names.
  for (std::string_view n : names) pins.push_back(pin(n));
  core_.attach(std::move(device), pins);
}

}  // namespace sxbench
