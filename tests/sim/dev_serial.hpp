// Serial partners for the bench: a sender that drives asynchronous frames on an input pin of
// the chip, and a receiver that decodes the frames a pin carried from the port log and measures
// where every edge fell. Bit times are in cycles (Freq / baud, not rounded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sx_pins.hpp"

namespace sxbench {

// How a line carries the data: true (idle high, a 1 high) or inverted (idle low, a 1 low);
// plain (the chip drives both levels) or open (the chip pulls the line to its active level or
// releases it, and the line rests at the other one).
struct SerialLine {
  bool inverted = false;
  bool open = false;
};

// Drives frames of 8 data bits, least significant first, each with a start bit and
// `stop_bits` bits of the idle level after it, the first start edge at `start`.
class SerialSender : public PinDevice {
 public:
  SerialSender(uint64_t start, double bit_cycles, std::vector<uint8_t> bytes, bool inverted, double stop_bits = 1.0);
  bool level(const PinView& view, Pin pin) override;
  // The line level (true = high) at a cycle.
  bool level_at(uint64_t cycle) const;
  // The cycle of byte i's start edge, and the nominal middle of its data bit j (0 to 7).
  double frame_start(std::size_t i) const;
  double bit_middle(std::size_t i, int j) const { return frame_start(i) + (j + 1.5) * bit_cycles_; }
  double frame_end(std::size_t i) const { return frame_start(i) + (9.0 + stop_bits_) * bit_cycles_; }

 private:
  uint64_t start_;
  double bit_cycles_;
  std::vector<uint8_t> bytes_;
  bool inverted_;
  double stop_bits_;
};

// One frame found on a pin.
struct SerialFrame {
  uint64_t start = 0;       // the cycle of the start edge
  uint8_t value = 0;        // the data bits sampled in the middle of each bit
  bool stop_ok = false;     // the line was at the idle level in the middle of the stop bit
  double worst_edge = 0.0;  // the largest distance of an edge from its nominal place, in bits
};

// The frames the chip sent on `pin` from cycle `from` on: a start edge, the bits sampled at
// their middles, every edge before the middle of the stop bit measured against the nearest
// multiple of the bit time after the start edge. While the chip releases a plain line it
// counts as idle.
std::vector<SerialFrame> decode_serial(const PortLog& log, Pin pin, double bit_cycles, SerialLine line,
                                       uint64_t from = 0);

}  // namespace sxbench
