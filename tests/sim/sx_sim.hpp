// Simulator of the SX core in turbo mode, for the small chips (SX18, SX20, SX28) and the big ones
// (SX48, SX52). It runs an assembled Program word by word and treats every use the compiler must
// never make of the chip as a fault: it throws BenchError naming the source line.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sx_pins.hpp"
#include "sx_program.hpp"

namespace sxbench {

struct Settings {
  // RAM, W and the port data registers start with this value, so that code relying on
  // uninitialised RAM shows up.
  uint8_t ram_fill = 0xA5;
  // Fault a direct register access that reaches another bank than the address its source
  // named (a variable at $35 reached as $15 while FSR selects bank 0): a missing bank select.
  bool check_banks = true;
  // The port log keeps at most this many events (16 bytes each); beyond it the run goes on and
  // a query of the log fails. 0 keeps no log.
  size_t port_log_limit = size_t{1} << 20;
};

class Core {
 public:
  explicit Core(std::shared_ptr<const Program> program, Settings settings = {});

  void reset();
  // One instruction, a taken skip together with the words it passes, or the entry into the
  // interrupt. Throws BenchError on a fault.
  void step();

  const Program& program() const { return *prog_; }
  int pc() const { return pc_; }
  uint64_t cycles() const { return cycles_; }
  bool sleeping() const { return sleeping_; }
  bool in_interrupt() const { return in_isr_; }
  bool interrupt_enabled() const { return (option() & 0x40) == 0; }
  // The last step was a jump to the first word of its own instruction: the END loop.
  bool jumped_to_itself() const { return self_jump_; }
  int stack_depth() const { return static_cast<int>(stack_.size()); }
  int stack_limit() const;

  uint8_t w() const { return w_; }
  void set_w(uint8_t v) { w_ = v; }
  uint8_t fsr() const { return fsr_; }
  uint8_t status() const { return status_; }
  uint8_t option() const;  // as it acts: bits 7:6 read 1 on a small chip without OPTIONX
  uint8_t m() const { return m_; }
  uint8_t rtcc() const { return rtcc_; }

  // A register by the address that FSR would hold to reach it through IND: $00-$0F are the
  // special and global registers (on the small chips $20-$2F mirror them), others are RAM banks.
  uint8_t reg(int address) const;
  void set_reg(int address, uint8_t value);
  uint8_t bank0(int r) const { return mem_[256 + (r & 0x0F)]; }  // big chips only
  // A port control register, by port (0 = RA) and MODE value (low 4 bits, $0F = direction).
  uint8_t control(int port, int mode) const { return ctrl_.at(port).at(mode & 0x0F); }

  // ---- ports and pins ----
  // The ports the chip has: 2 (SX18, SX20), 3 (SX28) or 5 (SX48, SX52); RA has 4 pins except on
  // the SX52.
  int ports() const { return ports_; }
  bool has_pin(Pin pin) const;
  uint8_t latch(int port) const { return mem_[5 + port]; }  // the data register as written
  uint8_t direction(int port) const { return ctrl_.at(port)[0x0F]; }
  Drive drive(Pin pin) const;
  uint64_t drive_since(Pin pin) const { return since_.at(pin.port).at(pin.bit); }
  // From now on the device answers for these input pins, in place of what answered before; a
  // pin that nothing answers for reads its latch. Throws BenchError for a pin the chip lacks.
  void attach(std::shared_ptr<PinDevice> device, const std::vector<Pin>& pins);
  void detach(Pin pin);
  const PortLog& port_log() const { return log_; }

 private:
  struct Shadow {
    int pc = 0;
    uint8_t w = 0, status = 0, fsr = 0;
  };

  std::shared_ptr<const Program> prog_;
  Settings settings_;
  bool big_;
  int size_;
  int pc_ = 0;
  int last_pc_ = -1;   // the instruction executed before, for messages
  int next_ = 0;       // where the current instruction goes on
  int cycle_cost_ = 1;
  uint8_t w_ = 0, fsr_ = 0, status_ = 0, option_ = 0xFF, m_ = 0, rtcc_ = 0;
  int prescaler_ = 0;
  // $00-$0F global registers, banked RAM by address; on the big chips 256-271 hold bank 0.
  std::array<uint8_t, 272> mem_{};
  std::array<std::array<uint8_t, 16>, 5> ctrl_{};
  int ports_;
  // What answers for each input pin (owned by devices_), and the pins that have an answer.
  std::array<std::array<PinDevice*, 8>, 5> source_{};
  std::array<uint8_t, 5> sourced_{};
  std::vector<std::shared_ptr<PinDevice>> devices_;
  std::array<std::array<uint64_t, 8>, 5> since_{};  // the cycle of each pin's last drive change
  PortLog log_;
  std::vector<int> stack_;
  int isr_stack_base_ = 0;  // the call-stack depth when the interrupt was taken
  Shadow shadow_;
  uint64_t cycles_ = 0;
  bool sleeping_ = false, in_isr_ = false, irq_pending_ = false, self_jump_ = false;
  bool pc_written_ = false, rtcc_written_ = false;

  [[noreturn]] void fault(const std::string& message) const;
  const Word& word(int address) const { return prog_->words[address & (size_ - 1)]; }
  int location(int address) const;
  int direct_location(int field) const;
  uint8_t read_loc(int loc) const;
  void write_loc(int loc, uint8_t value);
  uint8_t read(int field);
  void write(int field, uint8_t value);
  int port_at(int loc) const { return loc >= 5 && loc < 5 + ports_ ? loc - 5 : -1; }
  uint8_t read_port(int port);
  void write_port(int port, uint8_t value, PortEvent::Kind kind);
  void log_port(PortEvent::Kind kind, int port, uint8_t value);
  void drop_unused_devices();
  void outputs_changed(int port, uint8_t old_latch, uint8_t old_direction);
  void check_bank(const Word& w, int field) const;
  void execute(const Word& w);
  void register_op(int group, int f);
  void skip();
  void land(int target, const Word& from);
  void push(int address);
  int pop();
  void port_control(int port);
  void advance(int cycles);
  void enter_interrupt();
  int pa() const { return status_ >> 5; }
  bool carry() const { return status_ & 1; }
  void flag(int bit, bool on) { status_ = on ? status_ | (1 << bit) : status_ & ~(1 << bit); }
  void set_z(int r) { flag(2, (r & 0xFF) == 0); }
  uint8_t add(uint8_t a, uint8_t b);
  uint8_t sub(uint8_t fr, uint8_t w);
};

}  // namespace sxbench
