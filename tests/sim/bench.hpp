// The execution bench that tests use: compile a BASIC program with the real vortel, assemble
// its .SRC, run it on the simulated chip and read the results by the names the .SRC defines.
// Every failure throws BenchError with a message that names the source line.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sx_asm.hpp"
#include "sx_program.hpp"
#include "sx_sim.hpp"

namespace sxbench {

inline constexpr uint64_t kDefaultCycleLimit = 2'000'000;

struct CompileResult {
  int exit_code = -1;        // vortel's exit code (its low 8 bits)
  bool src_written = false;  // prog.SRC exists
  std::string src;           // prog.SRC
  std::string err;           // prog.ERR
  std::string console;       // what vortel printed
};

// Runs `vortel prog.bas /q` on the text in a fresh temporary folder.
CompileResult compile_basic(std::string_view basic);

class Bench {
 public:
  explicit Bench(Program program, Settings settings = {});
  // Assembles a .SRC text (compiler output or a hand-written snippet).
  static Bench from_source(std::string_view src, Settings settings = {});
  // Compiles with vortel, which must succeed (exit code 0), and assembles the result.
  static Bench from_basic(std::string_view basic, Settings settings = {});

  const Program& program() const { return *program_; }
  Core& core() { return core_; }
  const Core& core() const { return core_; }
  const std::string& source() const { return source_; }   // the .SRC text, when known

  void reset() { core_.reset(); }
  // Runs until the PC reaches the label (after at least one step). A cycle limit, the END loop
  // while no interrupt can come, or SLEEP before the label fail.
  void run_until(std::string_view label, uint64_t max_cycles = kDefaultCycleLimit);
  // Runs until the END loop (a jump to its own instruction) or SLEEP; the limit fails.
  void run_to_end(uint64_t max_cycles = kDefaultCycleLimit);
  // Runs for at least the given cycles (stops at SLEEP); END loops simply go on.
  void run_cycles(uint64_t cycles);
  // Runs to `from`, then to `to`, and returns the cycles from the one to the other.
  uint64_t cycles_between(std::string_view from, std::string_view to,
                          uint64_t max_cycles = kDefaultCycleLimit);

  // Variables by their EQU names: a byte, a word through name_LSB and name_MSB, a bit reg.bit.
  uint8_t byte(std::string_view name) const;
  void set_byte(std::string_view name, uint8_t value);
  uint16_t word(std::string_view name) const;
  void set_word(std::string_view name, uint16_t value);
  bool bit(std::string_view name) const;
  void set_bit(std::string_view name, bool value);

  uint8_t w() const { return core_.w(); }
  uint8_t fsr() const { return core_.fsr(); }
  uint8_t status() const { return core_.status(); }
  uint8_t m() const { return core_.m(); }
  uint8_t option() const { return core_.option(); }
  uint8_t port(char name) const;                 // data register, 'A' to 'E'
  void set_port(char name, uint8_t value);
  uint8_t direction(char name) const;            // the port's direction register (MODE $0F)
  int stack_depth() const { return core_.stack_depth(); }
  int pc() const { return core_.pc(); }
  uint64_t cycles() const { return core_.cycles(); }

  // Pins in time. A pin is named "RB.1" or by a name the program defines for a port bit
  // (`led EQU RB.3`, as PIN writes it).
  Pin pin(std::string_view name) const;
  // What the chip does with the pin now: drives it low or high, or leaves it released (input).
  Drive drive(std::string_view pin) const { return core_.drive(this->pin(pin)); }
  // From now on the input pin reads `level`, then each change from its cycle on (cycles as
  // cycles() counts them, from reset).
  void set_input(std::string_view pin, bool level, std::vector<Change> changes = {});
  // A device that answers for the pin by a function of what it sees (the cycle, the chip's drive).
  void script(std::string_view pin, ScriptedDevice::Script script);
  // A device that answers for its pins and hears of every change of the chip's outputs.
  void attach(std::shared_ptr<PinDevice> device, std::initializer_list<std::string_view> pins);
  // Nothing answers for the pin any more: as an input it reads its latch.
  void detach(std::string_view pin) { core_.detach(this->pin(pin)); }
  // Every port access since reset, and the waveforms measured from it.
  const PortLog& log() const { return core_.port_log(); }
  std::vector<Edge> edges(std::string_view pin) const { return log().edges(this->pin(pin)); }

 private:
  std::shared_ptr<const Program> program_;
  Core core_;
  std::string source_;

  const Symbol& variable(std::string_view name, bool want_bit) const;
  [[noreturn]] void fail(const std::string& message) const;
};

}  // namespace sxbench
