/*
 * Rebuilds pin waveforms on demand from logged port events: a query starts from the latches and
 * directions that restart() copied, then replays the events of the pin's port and decodes each
 * through drive_of. restart() has to come first, as it sets the event limit, the port count and
 * that starting state. pulses() and cycles_at() work on the list that edges() returns, and the log
 * is read through events(), which throws when it is off or overflowed. For devices, PinView
 * forwards to the core and ChangeList looks levels up in a sorted list.
 */
#include "sx_pins.hpp"

#include <algorithm>
#include <iterator>
#include <ostream>

#include "sx_sim.hpp"

namespace sxbench {
namespace {

Drive drive_of(uint8_t latch, uint8_t direction, uint8_t mask) {
  // A set direction bit means input, so the latch no longer matters: latch $FF with direction $02
  // gives bit 1 Released and bit 0 High.
  if (direction & mask) return Drive::Released;
  return (latch & mask) ? Drive::High : Drive::Low;
}

}  // namespace

int port_index(char name) {
  if (name >= 'a' && name <= 'e') name = static_cast<char>(name - 'a' + 'A');
  if (name < 'A' || name > 'E') throw BenchError(std::string("no port R") + name);
  return name - 'A';
}

Pin Pin::parse(std::string_view text) {
  std::string u = upper(text);
  // The length test comes first so that the indexing after it stays in range.
  if (u.size() != 4 || u[0] != 'R' || u[1] < 'A' || u[1] > 'E' || u[2] != '.' || u[3] < '0' || u[3] > '7') {
    throw BenchError("'" + std::string(text) + "' is not a pin such as RB.1");
  }
  return Pin{u[1] - 'A', u[3] - '0'};
}

std::string Pin::name() const {
  return std::string("R") + static_cast<char>('A' + port) + "." + std::to_string(bit);
}

const char* drive_name(Drive d) {
  switch (d) {
    case Drive::Low: return "low";
    case Drive::High: return "high";
    default: return "released";
  }
}

std::ostream& operator<<(std::ostream& out, Drive d) { return out << drive_name(d); }
std::ostream& operator<<(std::ostream& out, const Pin& pin) { return out << pin.name(); }

// ---- the log ----

void PortLog::restart(uint64_t cycle, const uint8_t* latches, const uint8_t* directions, int ports,
                      size_t limit) {
  events_.clear();
  start_cycle_ = cycle;
  ports_ = ports;
  limit_ = limit;
  overflowed_ = false;
  overflow_cycle_ = 0;
  // Five entries are copied whatever `ports` is, so both arrays must hold five even for a chip
  // with fewer ports.
  for (int p = 0; p < 5; ++p) {
    start_latch_[p] = latches[p];
    start_direction_[p] = directions[p];
  }
}

// add() calls this only for the first event that does not fit, so the cycle kept is that of the
// first lost event.
void PortLog::note_overflow(uint64_t cycle) {
  overflowed_ = true;
  overflow_cycle_ = cycle;
}

const std::vector<PortEvent>& PortLog::events() const {
  // Tested before the overflow, because with a limit of 0 the first add() also sets overflowed_.
  if (limit_ == 0) throw BenchError("the port log is off (Settings::port_log_limit is 0)");
  if (overflowed_) {
    throw BenchError("the port log filled its " + std::to_string(limit_) + " events by cycle " +
                     std::to_string(overflow_cycle_) + "; raise Settings::port_log_limit");
  }
  return events_;
}

std::vector<PortEvent> PortLog::events(char port, PortEvent::Kind kind) const {
  int p = port_index(port);
  std::vector<PortEvent> out;
  for (const PortEvent& e : events()) {
    if (e.port == p && e.kind == kind) out.push_back(e);
  }
  return out;
}

std::vector<PortEvent> PortLog::direction_writes(char port) const {
  int p = port_index(port);
  std::vector<PortEvent> out;
  for (const PortEvent& e : events()) {
    if (e.port == p && e.writes_direction()) out.push_back(e);
  }
  return out;
}

void PortLog::check(Pin pin) const {
  if (pin.port < 0 || pin.port >= ports_ || pin.bit < 0 || pin.bit > 7) {
    throw BenchError("the chip has no pin " + pin.name());
  }
}

Drive PortLog::start_drive(Pin pin) const {
  return drive_of(start_latch_[pin.port], start_direction_[pin.port], pin.mask());
}

Drive PortLog::drive_at(Pin pin, uint64_t cycle) const {
  check(pin);
  Drive d = start_drive(pin);
  for (const PortEvent& e : events()) {
    // Stopping here relies on cycle order; an event in `cycle` itself still counts.
    if (e.cycle > cycle) break;
    if (e.port == pin.port) d = drive_of(e.latch, e.direction, pin.mask());
  }
  return d;
}

std::vector<Edge> PortLog::edges(Pin pin) const {
  check(pin);
  std::vector<Edge> out;
  Drive d = start_drive(pin);
  for (const PortEvent& e : events()) {
    if (e.port != pin.port) continue;
    Drive now = drive_of(e.latch, e.direction, pin.mask());
    if (now != d) out.push_back({e.cycle, now});
    d = now;
  }
  return out;
}

std::vector<Pulse> PortLog::pulses(Pin pin, Drive drive) const {
  std::vector<Edge> e = edges(pin);
  std::vector<Pulse> out;
  // The stretches before the first edge and after the last are left out. High at 100, Low at 150
  // and High at 170 give one High pulse, {100, 50}.
  for (size_t i = 0; i + 1 < e.size(); ++i) {
    if (e[i].drive == drive) out.push_back({e[i].cycle, e[i + 1].cycle - e[i].cycle});
  }
  return out;
}

uint64_t PortLog::cycles_at(Pin pin, Drive drive, uint64_t from, uint64_t to) const {
  std::vector<Edge> e = edges(pin);
  uint64_t total = 0;
  uint64_t begin = start_cycle_;
  Drive d = start_drive(pin);
  // One pass more than there are edges, for the open stretch after the last one.
  for (size_t i = 0; i <= e.size(); ++i) {
    uint64_t end = i < e.size() ? e[i].cycle : UINT64_MAX;
    if (d == drive) {
      uint64_t lo = std::max(begin, from), hi = std::min(end, to);
      // Skips stretches outside the window, where the unsigned difference would wrap. High from
      // 100 to 150 adds 30 to the window [120, 200).
      if (hi > lo) total += hi - lo;
    }
    if (i < e.size()) {
      begin = e[i].cycle;
      d = e[i].drive;
    }
  }
  return total;
}

// ---- what devices see ----

uint64_t PinView::cycle() const { return core_.cycles(); }
Drive PinView::drive(Pin pin) const { return core_.drive(pin); }
uint64_t PinView::since(Pin pin) const { return core_.drive_since(pin); }

ChangeList::ChangeList(bool level, std::vector<Change> changes) : first_(level), changes_(std::move(changes)) {
  for (size_t i = 1; i < changes_.size(); ++i) {
    if (changes_[i].cycle <= changes_[i - 1].cycle) {
      throw BenchError("the level changes must come in increasing cycles: " + std::to_string(changes_[i].cycle) +
                       " follows " + std::to_string(changes_[i - 1].cycle));
    }
  }
}

bool ChangeList::level_at(uint64_t cycle) const {
  // Finds the first change later than `cycle`, so the one before it is in force; this search needs
  // the order the constructor enforces.
  auto after = std::upper_bound(changes_.begin(), changes_.end(), cycle,
                                [](uint64_t c, const Change& ch) { return c < ch.cycle; });
  return after == changes_.begin() ? first_ : std::prev(after)->level;
}

bool ChangeList::level(const PinView& view, Pin) { return level_at(view.cycle()); }

}  // namespace sxbench
