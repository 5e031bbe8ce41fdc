// Pins in time: what the simulated chip drives on its port pins and when, what it reads from
// them, and what the outside world (a test) puts on its input pins.
//
// Every cycle below is the chip's cycle count from reset (Core::cycles()). An event of an
// instruction carries the cycle in which that instruction began, and it takes effect from that
// cycle on; a level change given for cycle c is seen by a read in cycle c or later.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sxbench {

class Core;

// A port by its letter, 'A' to 'E' (any case): 0 to 4; throws BenchError for another letter.
int port_index(char name);

// A port pin: port 0 = RA .. 4 = RE, bit 0-7.
struct Pin {
  int port = 0;
  int bit = 0;

  // "RB.1" (any case); throws BenchError for another text.
  static Pin parse(std::string_view text);
  std::string name() const;  // "RB.1"
  uint8_t mask() const { return static_cast<uint8_t>(1u << bit); }
  friend bool operator==(const Pin&, const Pin&) = default;
};
std::ostream& operator<<(std::ostream& out, const Pin& pin);

// What the chip does with a pin: drives it low or high (an output, by its latch), or leaves the
// line to the outside (an input).
enum class Drive : uint8_t { Low, High, Released };
const char* drive_name(Drive d);  // "low", "high", "released"
std::ostream& operator<<(std::ostream& out, Drive d);

// A level change of an input pin: from `cycle` on the pin reads `level`.
struct Change {
  uint64_t cycle = 0;
  bool level = false;
};

// One access of the program (or of the test) to a port.
struct PortEvent {
  enum class Kind : uint8_t {
    Read,         // the data register read: a port read, or the read of a read-modify-write
    Write,        // the data register written: the latches
    Control,      // MOV !Rx,W stored W in the control register M selects ($0F: direction)
    ControlRead,  // MOV !Rx,W on a big chip with M $0A-$0F: W took that control register
    Exchange,     // MOV !RB,W with M $08 or $09: W and CMP_B or WKPND_B exchanged
    Set,          // the test set the latches (Bench::set_port, Core::set_reg)
  };
  uint64_t cycle = 0;
  Kind kind = Kind::Read;
  uint8_t port = 0;       // 0 = RA
  uint8_t mode = 0;       // M when the instruction ran (the control kinds only)
  uint8_t value = 0;      // what was read, written or stored
  uint8_t latch = 0;      // the port's latches after the event
  uint8_t direction = 0;  // the port's direction register after the event

  char port_name() const { return static_cast<char>('A' + port); }
  // A Control event that wrote the direction register (M $0F on a small chip, $1F on a big one).
  bool writes_direction() const { return kind == Kind::Control && (mode & 0x0F) == 0x0F; }
};

// A change of what the chip does with a pin: from `cycle` on, `drive`.
struct Edge {
  uint64_t cycle = 0;
  Drive drive = Drive::Released;
};

// A stretch of one drive between two edges: it began at `start` and lasted `cycles`.
struct Pulse {
  uint64_t start = 0;
  uint64_t cycles = 0;
};

// The log of every port access since reset, in cycle order, and the waveforms measured from it.
// It holds at most Settings::port_log_limit events; a query of a log that overflowed (or is off)
// throws BenchError, while the run itself goes on unhindered.
class PortLog {
 public:
  // All events.
  const std::vector<PortEvent>& events() const;
  // The events of one port ('A' to 'E') of one kind; reads give the sample points.
  std::vector<PortEvent> events(char port, PortEvent::Kind kind) const;
  // The writes of a port's direction register.
  std::vector<PortEvent> direction_writes(char port) const;

  // What the chip did with the pin at a cycle.
  Drive drive_at(Pin pin, uint64_t cycle) const;
  // Every change of what the chip did with the pin, in order (a write that leaves the pin as it
  // was is no edge).
  std::vector<Edge> edges(Pin pin) const;
  // The stretches of `drive` that began and ended at edges: a pulse's width, a bit time.
  std::vector<Pulse> pulses(Pin pin, Drive drive) const;
  // The cycles in [from, to) in which the chip did `drive` with the pin (a duty cycle).
  uint64_t cycles_at(Pin pin, Drive drive, uint64_t from, uint64_t to) const;

  // For the simulator.
  void restart(uint64_t cycle, const uint8_t* latches, const uint8_t* directions, int ports, size_t limit);
  void add(const PortEvent& e) {
    if (events_.size() < limit_) events_.push_back(e);
    else if (!overflowed_) note_overflow(e.cycle);
  }

 private:
  std::vector<PortEvent> events_;
  uint8_t start_latch_[5] = {}, start_direction_[5] = {};
  uint64_t start_cycle_ = 0, overflow_cycle_ = 0;
  size_t limit_ = 0;
  int ports_ = 0;
  bool overflowed_ = false;

  void note_overflow(uint64_t cycle);
  void check(Pin pin) const;
  Drive start_drive(Pin pin) const;
};

// What an outside device sees of the chip when it is asked for a level or told of a change.
class PinView {
 public:
  explicit PinView(const Core& core) : core_(core) {}
  uint64_t cycle() const;
  // What the chip does with the pin now.
  Drive drive(Pin pin) const;
  bool driven_low(Pin pin) const { return drive(pin) == Drive::Low; }
  // The cycle from which the chip has done with the pin what it does now (0: since reset).
  uint64_t since(Pin pin) const;
  const Core& core() const { return core_; }

 private:
  const Core& core_;
};

// A device on one or more input pins. The chip asks it for a pin's level at every read of the
// port while that pin is an input; an output pin reads its own latch. A device on an open-drain
// line answers high while it releases the line and low while it pulls it, and sees from
// PinView::drive whether the chip pulls it too.
class PinDevice {
 public:
  virtual ~PinDevice() = default;
  // The level of an attached input pin, for a read in view.cycle().
  virtual bool level(const PinView& view, Pin pin) = 0;
  // Called after every write that changed what the chip drives on any pin (the cycle is the
  // writing instruction's), so a device can follow clock edges it is never asked about.
  virtual void changed(const PinView& view) { (void)view; }
};

// A fixed waveform: `level` until the first change, then each change from its cycle on.
class ChangeList : public PinDevice {
 public:
  // Throws BenchError unless the cycles strictly increase.
  ChangeList(bool level, std::vector<Change> changes);
  bool level(const PinView& view, Pin pin) override;
  bool level_at(uint64_t cycle) const;

 private:
  bool first_;
  std::vector<Change> changes_;
};

// A device whose answer is a function of what it sees.
class ScriptedDevice : public PinDevice {
 public:
  using Script = std::function<bool(const PinView&, Pin)>;
  explicit ScriptedDevice(Script script) : script_(std::move(script)) {}
  bool level(const PinView& view, Pin pin) override { return script_(view, pin); }

 private:
  Script script_;
};

}  // namespace sxbench
