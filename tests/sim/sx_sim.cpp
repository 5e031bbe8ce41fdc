#include "sx_sim.hpp"

#include <string>
#include <utility>

namespace sxbench {
namespace {

constexpr int kStatus = 3;
constexpr uint8_t kReadOnlyStatus = 0x18;  // TO and PD
constexpr int kWkpnd = 0x09, kCmp = 0x08;

bool is_page_or_bank(const Word& w) {
  return w.programmed && !w.data && w.code >= 0x010 && w.code <= 0x01F;
}

const char* context_word_name(int code) {
  static const char* const names[] = {"PUSHW", "PUSHST", "PUSHFSR", "PUSHPC",
                                      "POPW",  "POPST",  "POPFSR",  "POPPC"};
  return code >= 0x048 && code <= 0x04F ? names[code - 0x048] : nullptr;
}

}  // namespace

Core::Core(std::shared_ptr<const Program> program, Settings settings)
    : prog_(std::move(program)), settings_(settings), big_(prog_->big()), size_(prog_->size()),
      ports_(big_ ? 5 : prog_->chip == Chip::SX28 ? 3 : 2) {
  if (!prog_->has_device || size_ == 0) throw BenchError("the program has no DEVICE line naming the chip");
  reset();
}

int Core::stack_limit() const { return big_ || prog_->stackx ? 8 : 2; }

uint8_t Core::option() const { return !big_ && !prog_->optionx ? option_ | 0xC0 : option_; }

void Core::reset() {
  uint8_t fill = settings_.ram_fill;
  pc_ = size_ - 1;
  status_ = kReadOnlyStatus | (fill & 0x07);  // power-on reset: TO = PD = 1, PA = 0
  fsr_ = 0;
  option_ = 0xFF;
  m_ = big_ ? 0x1F : 0x0F;
  w_ = fill;
  rtcc_ = 0;
  prescaler_ = 0;
  mem_.fill(fill);
  for (auto& port : ctrl_) {
    port.fill(0xFF);
    port[kWkpnd] = 0;
    port[kCmp] = 0;
  }
  stack_.clear();
  last_pc_ = -1;
  cycles_ = 0;
  sleeping_ = in_isr_ = irq_pending_ = self_jump_ = pc_written_ = rtcc_written_ = false;
  for (auto& port : since_) port.fill(0);
  uint8_t directions[5];
  for (int p = 0; p < 5; ++p) directions[p] = ctrl_[p][0x0F];
  log_.restart(0, &mem_[5], directions, ports_, settings_.port_log_limit);
}

[[noreturn]] void Core::fault(const std::string& message) const {
  throw BenchError("fault at " + prog_->where(pc_) + ": " + message + " [after " +
                   std::to_string(cycles_) + " cycles]");
}

// ---- registers ----

int Core::location(int address) const {
  address &= 0xFF;
  if (big_) return address;
  return (address & 0x10) ? address : address & 0x0F;
}

int Core::direct_location(int f) const {
  if (f < 0x10) return f;
  if (!big_) return (fsr_ & 0xE0) | f;
  int bank = fsr_ & 0xF0;
  return bank != 0 ? bank | (f & 0x0F) : 256 + (f & 0x0F);
}

uint8_t Core::read_loc(int loc) const {
  switch (loc) {
    case 0: return 0;  // IND reached through IND
    case 1: return (option() & 0x80) ? rtcc_ : w_;
    case 2: return static_cast<uint8_t>(pc_ + 1);  // the low byte of the next word's address
    case kStatus: return status_;
    case 4: return fsr_;
    default: return mem_[loc];
  }
}

void Core::write_loc(int loc, uint8_t v) {
  switch (loc) {
    case 0: return;
    case 1:
      if (option() & 0x80) {
        rtcc_ = v;
        prescaler_ = 0;
        rtcc_written_ = true;
      } else {
        w_ = v;
      }
      return;
    case 2:
      // bits 7:0 from the result, bit 8 cleared, bits 11:9 from PA
      next_ = ((pa() << 9) | v) & (size_ - 1);
      pc_written_ = true;
      return;
    case kStatus: status_ = (v & ~kReadOnlyStatus) | (status_ & kReadOnlyStatus); return;
    case 4: fsr_ = v; return;
    default: mem_[loc] = v;
  }
}

uint8_t Core::read(int f) {
  int loc = f == 0 ? location(fsr_) : direct_location(f);
  int port = port_at(loc);
  return port >= 0 ? read_port(port) : read_loc(loc);
}

void Core::write(int f, uint8_t v) {
  int loc = f == 0 ? location(fsr_) : direct_location(f);
  int port = port_at(loc);
  if (port >= 0) write_port(port, v, PortEvent::Kind::Write);
  else write_loc(loc, v);
}

uint8_t Core::reg(int address) const { return read_loc(location(address)); }

void Core::set_reg(int address, uint8_t value) {
  int loc = location(address);
  if (loc == 2) throw BenchError("the PC cannot be set as a register");
  int port = port_at(loc);
  if (port >= 0) write_port(port, value, PortEvent::Kind::Set);
  else write_loc(loc, value);
  rtcc_written_ = false;
}

// ---- ports and pins ----

bool Core::has_pin(Pin pin) const {
  if (pin.port < 0 || pin.port >= ports_ || pin.bit < 0 || pin.bit > 7) return false;
  return pin.port != 0 || pin.bit < 4 || prog_->chip == Chip::SX52;
}

Drive Core::drive(Pin pin) const {
  if (direction(pin.port) & pin.mask()) return Drive::Released;
  return (latch(pin.port) & pin.mask()) ? Drive::High : Drive::Low;
}

void Core::attach(std::shared_ptr<PinDevice> device, const std::vector<Pin>& pins) {
  if (!device) throw BenchError("no device to attach");
  for (Pin pin : pins) {
    if (!has_pin(pin)) throw BenchError("the chip has no pin " + pin.name());
  }
  devices_.push_back(std::move(device));
  for (Pin pin : pins) {
    source_[pin.port][pin.bit] = devices_.back().get();
    sourced_[pin.port] |= pin.mask();
  }
  drop_unused_devices();
}

void Core::detach(Pin pin) {
  if (!has_pin(pin)) throw BenchError("the chip has no pin " + pin.name());
  source_[pin.port][pin.bit] = nullptr;
  sourced_[pin.port] &= static_cast<uint8_t>(~pin.mask());
  drop_unused_devices();
}

// A device that answers for no pin any more is dropped.
void Core::drop_unused_devices() {
  std::erase_if(devices_, [this](const std::shared_ptr<PinDevice>& d) {
    for (const auto& port : source_) {
      for (const PinDevice* s : port) {
        if (s == d.get()) return false;
      }
    }
    return true;
  });
}

void Core::log_port(PortEvent::Kind kind, int port, uint8_t value) {
  PortEvent e;
  e.cycle = cycles_;
  e.kind = kind;
  e.port = static_cast<uint8_t>(port);
  e.mode = m_;
  e.value = value;
  e.latch = latch(port);
  e.direction = direction(port);
  log_.add(e);
}

// An output pin reads its latch; an input pin reads what the outside puts on it, or its latch
// when nothing does.
uint8_t Core::read_port(int port) {
  uint8_t v = latch(port);
  uint8_t outside = direction(port) & sourced_[port];
  if (outside != 0) {
    PinView view(*this);
    for (int bit = 0; bit < 8; ++bit) {
      uint8_t mask = static_cast<uint8_t>(1u << bit);
      if ((outside & mask) == 0) continue;
      bool high = source_[port][bit]->level(view, Pin{port, bit});
      v = high ? v | mask : v & ~mask;
    }
  }
  log_port(PortEvent::Kind::Read, port, v);
  return v;
}

void Core::write_port(int port, uint8_t v, PortEvent::Kind kind) {
  uint8_t old = latch(port);
  mem_[5 + port] = v;
  log_port(kind, port, v);
  outputs_changed(port, old, direction(port));
}

// After a write of latches or directions: the pins whose drive changed start their new state,
// and the devices hear of it.
void Core::outputs_changed(int port, uint8_t old_latch, uint8_t old_direction) {
  uint8_t dir = direction(port);
  uint8_t changed = static_cast<uint8_t>((old_direction ^ dir) | (~(old_direction | dir) & (old_latch ^ latch(port))));
  if (changed == 0) return;
  for (int bit = 0; bit < 8; ++bit) {
    if (changed & (1u << bit)) since_[port][bit] = cycles_;
  }
  if (devices_.empty()) return;
  PinView view(*this);
  for (const auto& d : devices_) d->changed(view);
}

void Core::check_bank(const Word& w, int f) const {
  if (!settings_.check_banks || w.reg < 0 || f == 0) return;
  int want = location(w.reg);
  int got = direct_location(f);
  if (want == got) return;
  fault("register " + hex(w.reg, 2) + " is reached as " +
        (got >= 256 ? "bank 0 register " + hex(got - 256, 2) : hex(got, 2)) + " because FSR is " +
        hex(fsr_, 2) + ": its bank is not selected");
}

// ---- flags ----

uint8_t Core::add(uint8_t a, uint8_t b) {
  int cin = prog_->carryx && carry() ? 1 : 0;
  int r = a + b + cin;
  flag(0, r > 0xFF);
  flag(1, (a & 0x0F) + (b & 0x0F) + cin > 0x0F);
  set_z(r);
  return static_cast<uint8_t>(r);
}

// fr - W; C and DC are set when there is no borrow.
uint8_t Core::sub(uint8_t fr, uint8_t w) {
  int bin = prog_->carryx && !carry() ? 1 : 0;
  int r = fr - w - bin;
  flag(0, r >= 0);
  flag(1, (fr & 0x0F) - (w & 0x0F) - bin >= 0);
  set_z(r);
  return static_cast<uint8_t>(r);
}

// ---- control flow ----

void Core::push(int address) {
  if (stack_depth() == stack_limit()) {
    fault("call stack overflow: more than " + std::to_string(stack_limit()) + " levels" +
          (stack_limit() == 2 ? " (the DEVICE lines lack STACKX)" : ""));
  }
  stack_.push_back(address & (size_ - 1));
}

int Core::pop() {
  if (stack_.empty()) fault("return with an empty call stack");
  // The interrupt does not use the stack: a return in the handler may only pop what the handler
  // itself pushed.
  if (in_isr_ && stack_depth() <= isr_stack_base_) {
    fault("a return in the interrupt handler pops an address pushed before the interrupt");
  }
  int a = stack_.back();
  stack_.pop_back();
  return a;
}

// A jump, call or write to PC ends here: it must reach the address its source named and the
// first word of an instruction.
void Core::land(int target, const Word& from) {
  if (from.target >= 0 && target != from.target) {
    fault("jump meant for " + hex(from.target) + " goes to " + hex(target) + ": PA selects page " +
          std::to_string(pa()) + " (a PAGE or '@' is missing)");
  }
  const Word& to = word(target);
  if (!to.programmed) fault("jump to " + hex(target) + ", outside the assembled program");
  if (!to.first) {
    fault("jump lands at " + hex(target) + ", in the middle of the instruction at " + prog_->where(target));
  }
  // The END loop: an unconditional JMP (alone, or after its PAGE) to its own first word. A
  // DJNZ or CJxx to itself is a wait, not an end.
  bool unconditional = (from.code & 0xE00) == 0xA00 &&
                       (pc_ == from.start || (pc_ == from.start + 1 && (word(from.start).code & 0xFF8) == 0x010));
  if (target == from.start && unconditional) self_jump_ = true;
  next_ = target;
}

// A taken skip passes the next word; when that is a PAGE or BANK, the word after it too,
// one cycle more for each PAGE or BANK passed.
void Core::skip() {
  int a = (pc_ + 1) & (size_ - 1);
  int passed = 0;
  while (is_page_or_bank(word(a))) {
    ++passed;
    a = (a + 1) & (size_ - 1);
  }
  a = (a + 1) & (size_ - 1);
  const Word& from = word(pc_);
  const Word& to = word(a);
  if (!to.programmed) fault("skip lands at " + hex(a) + ", where no program word is");
  if (!to.first && to.start != from.start) {
    fault("skip lands at " + hex(a) + ", in the middle of the instruction at " + prog_->where(a));
  }
  cycle_cost_ = 2 + passed;
  next_ = a;
}

void Core::enter_interrupt() {
  irq_pending_ = false;
  in_isr_ = true;
  isr_stack_base_ = stack_depth();
  shadow_ = {pc_, w_, status_, fsr_};
  status_ &= 0x1F;
  pc_ = 0;
  const Word& handler = word(0);
  if (!handler.programmed || !handler.first) fault("the interrupt finds no instruction at $000");
}

void Core::advance(int n) {
  cycles_ += n;
  if (rtcc_written_) {
    rtcc_written_ = false;  // the written value stands for this instruction
    return;
  }
  uint8_t opt = option();
  if (opt & 0x20) return;  // counting the RTCC pin, which is not modelled
  for (int i = 0; i < n; ++i) {
    if ((opt & 0x08) == 0) {
      if (++prescaler_ < (2 << (opt & 7))) continue;
      prescaler_ = 0;
    }
    if (++rtcc_ == 0 && (opt & 0x40) == 0 && !in_isr_) irq_pending_ = true;
  }
}

void Core::step() {
  self_jump_ = false;
  if (sleeping_) fault("the chip is asleep");
  if (irq_pending_ && !in_isr_) {
    enter_interrupt();
    advance(3);  // the jump to the vector
    return;
  }
  const Word& w = word(pc_);
  if (!w.programmed) {
    fault("runs into unprogrammed memory" +
          (last_pc_ >= 0 ? " after " + prog_->where(last_pc_) : std::string()));
  }
  if (w.data) {
    if (const char* name = context_word_name(w.code)) {
      fault(std::string("DW ") + hex(w.code, 2) + " is the context-stack instruction " + name +
            " of the big chips, which the bench does not model");
    }
    fault("executes a DW data word");
  }
  next_ = (pc_ + 1) & (size_ - 1);
  cycle_cost_ = 1;
  pc_written_ = false;
  execute(w);
  if (pc_written_) {
    cycle_cost_ = 3;
    land(next_, w);
  }
  last_pc_ = pc_;
  pc_ = next_;
  advance(cycle_cost_);
}

void Core::port_control(int port) {
  std::array<uint8_t, 16>& regs = ctrl_.at(port);
  int mode = m_ & 0x0F;
  bool exchange = port == 1 && (mode == kWkpnd || mode == kCmp);
  if (exchange) {
    std::swap(w_, regs[mode]);
    log_port(PortEvent::Kind::Exchange, port, regs[mode]);
  } else if (big_ && (m_ & 0x10) == 0 && mode >= 0x0A) {
    w_ = regs[mode];  // on the big chips M $0A-$0F read what $1A-$1F write
    log_port(PortEvent::Kind::ControlRead, port, w_);
  } else {
    uint8_t old_direction = direction(port);
    regs[mode] = w_;
    log_port(PortEvent::Kind::Control, port, w_);
    if (mode == 0x0F) outputs_changed(port, latch(port), old_direction);
  }
}

void Core::execute(const Word& w) {
  int c = w.code;
  if (c >= 0x020 && c < 0x040) {  // MOV fr,W
    check_bank(w, c & 0x1F);
    return write(c & 0x1F, w_);
  }
  if (c >= 0x010 && c < 0x018) {  // PAGE
    status_ = (status_ & 0x1F) | ((c & 7) << 5);
    return;
  }
  if (c >= 0x018 && c < 0x020) {  // BANK
    fsr_ = big_ ? (fsr_ & 0x8F) | ((c & 7) << 4) : (fsr_ & 0x1F) | ((c & 7) << 5);
    return;
  }
  if (c >= 0x050 && c < 0x060) {  // MODE
    m_ = c & 0x0F;
    return;
  }
  if (c >= 0x060 && c < 0x400) {
    check_bank(w, c & 0x1F);
    return register_op(c >> 5, c & 0x1F);
  }
  if (c >= 0x400 && c < 0x800) {  // CLRB SETB SNB SB
    int f = c & 0x1F;
    uint8_t mask = static_cast<uint8_t>(1 << ((c >> 5) & 7));
    check_bank(w, f);
    switch (c >> 8) {
      case 4: return write(f, read(f) & ~mask);
      case 5: return write(f, read(f) | mask);
      case 6: if ((read(f) & mask) == 0) skip(); return;
      default: if (read(f) & mask) skip(); return;
    }
  }
  if (c >= 0x800 && c < 0x900) {  // RETW
    w_ = c & 0xFF;
    next_ = pop();
    cycle_cost_ = 3;
    return;
  }
  if (c >= 0x900 && c < 0xA00) {  // CALL
    push(pc_ + 1);
    cycle_cost_ = 3;
    return land(((pa() << 9) | (c & 0xFF)) & (size_ - 1), w);
  }
  if (c >= 0xA00 && c < 0xC00) {  // JMP
    cycle_cost_ = 3;
    return land(((pa() << 9) | (c & 0x1FF)) & (size_ - 1), w);
  }
  if (c >= 0xC00) {
    uint8_t k = c & 0xFF;
    switch (c >> 8) {
      case 0xC: w_ = k; return;
      case 0xD: w_ |= k; break;
      case 0xE: w_ &= k; break;
      default: w_ ^= k; break;
    }
    return set_z(w_);
  }
  switch (c) {
    case 0x000: return;
    case 0x002: option_ = w_; return;
    case 0x003:
      sleeping_ = true;
      status_ = (status_ & ~0x08) | 0x10;  // PD = 0, TO = 1
      return;
    case 0x004: status_ |= 0x18; return;  // CLR !WDT
    case 0x005: case 0x006: case 0x007: return port_control(c - 0x005);
    case 0x008: case 0x009:
      if (big_) return port_control(c - 0x005);
      break;
    case 0x00C: case 0x00D: {  // RET, RETP
      next_ = pop();
      if (c == 0x00D) status_ = (status_ & 0x1F) | (((next_ >> 9) & 7) << 5);
      cycle_cost_ = 3;
      return;
    }
    case 0x00E: case 0x00F: {  // RETI, RETIW
      if (!in_isr_) fault("RETI outside an interrupt");
      if (c == 0x00F) rtcc_ = static_cast<uint8_t>(rtcc_ + w_);
      next_ = shadow_.pc;
      w_ = shadow_.w;
      status_ = shadow_.status;
      fsr_ = shadow_.fsr;
      in_isr_ = false;
      cycle_cost_ = 3;
      return;
    }
    case 0x040: w_ = 0; flag(2, true); return;
    case 0x041: {  // IREAD
      // The chip decodes as many address bits as its program memory has: on the small chips
      // (2048 words) M bit 3 is not decoded, so code that reads a word only to spend 4
      // cycles may leave any value in M.
      int address = (((m_ & 0x0F) << 8) | w_) & (size_ - 1);
      const Word& t = word(address);
      int value = t.programmed ? t.code : 0xFFF;
      w_ = value & 0xFF;
      m_ = static_cast<uint8_t>(value >> 8);
      cycle_cost_ = 4;
      return;
    }
    case 0x042: w_ = m_; return;
    case 0x043: m_ = w_ & (big_ ? 0x1F : 0x0F); return;
    default: break;
  }
  fault("word " + hex(c) + " is not an instruction of this chip");
}

// The byte-oriented instructions $060-$3FF: group = opcode bits 9:5.
void Core::register_op(int group, int f) {
  if (group == 0x03) {  // CLR fr: the only one that does not read its register
    write(f, 0);
    return flag(2, true);
  }
  uint8_t v = read(f);
  switch (group) {
    case 0x04: w_ = sub(v, w_); return;                                // MOV W,fr-W
    case 0x05: write(f, sub(v, w_)); return;                           // SUB fr,W
    case 0x06: w_ = static_cast<uint8_t>(v - 1); return set_z(w_);     // MOV W,--fr
    case 0x07: write(f, static_cast<uint8_t>(v - 1)); return set_z(v - 1);  // DEC fr
    case 0x08: w_ |= v; return set_z(w_);                              // OR W,fr
    case 0x09: write(f, v | w_); return set_z(v | w_);                 // OR fr,W
    case 0x0A: w_ &= v; return set_z(w_);                              // AND W,fr
    case 0x0B: write(f, v & w_); return set_z(v & w_);                 // AND fr,W
    case 0x0C: w_ ^= v; return set_z(w_);                              // XOR W,fr
    case 0x0D: write(f, v ^ w_); return set_z(v ^ w_);                 // XOR fr,W
    case 0x0E: w_ = add(w_, v); return;                                // ADD W,fr
    case 0x0F: write(f, add(v, w_)); return;                           // ADD fr,W
    case 0x10: w_ = v; return set_z(v);                                // MOV W,fr
    case 0x11: return set_z(v);                                        // TEST fr
    case 0x12: w_ = static_cast<uint8_t>(~v); return set_z(w_);        // MOV W,/fr
    case 0x13: write(f, static_cast<uint8_t>(~v)); return set_z(~v);   // NOT fr
    case 0x14: w_ = static_cast<uint8_t>(v + 1); return set_z(w_);     // MOV W,++fr
    case 0x15: write(f, static_cast<uint8_t>(v + 1)); return set_z(v + 1);  // INC fr
    case 0x16: w_ = static_cast<uint8_t>(v - 1); if (w_ == 0) skip(); return;  // MOVSZ W,--fr
    case 0x17: write(f, static_cast<uint8_t>(v - 1)); if (v == 1) skip(); return;  // DECSZ fr
    case 0x18: case 0x19: {                                            // MOV W,>>fr / RR fr
      uint8_t r = static_cast<uint8_t>((v >> 1) | (carry() << 7));
      flag(0, v & 1);
      if (group == 0x18) w_ = r; else write(f, r);
      return;
    }
    case 0x1A: case 0x1B: {                                            // MOV W,<<fr / RL fr
      uint8_t r = static_cast<uint8_t>((v << 1) | carry());
      flag(0, v & 0x80);
      if (group == 0x1A) w_ = r; else write(f, r);
      return;
    }
    case 0x1C: w_ = static_cast<uint8_t>((v << 4) | (v >> 4)); return;  // MOV W,<>fr
    case 0x1D: write(f, static_cast<uint8_t>((v << 4) | (v >> 4))); return;  // SWAP fr
    case 0x1E: w_ = static_cast<uint8_t>(v + 1); if (w_ == 0) skip(); return;  // MOVSZ W,++fr
    default: write(f, static_cast<uint8_t>(v + 1)); if (v == 0xFF) skip(); return;  // INCSZ fr
  }
}

}  // namespace sxbench
