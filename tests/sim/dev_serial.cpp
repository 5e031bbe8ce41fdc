/*
 * Plays one end of an asynchronous serial line and reads back the other. The sender derives its
 * level from the cycle number alone and keeps no position, so cycles can be queried in any order.
 * The decoder walks the recorded edges: it finds a start level, samples the frame at bit middles,
 * then resumes the search from the stop bit.
 */
#include "dev_serial.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sxbench {

SerialSender::SerialSender(uint64_t start, double bit_cycles, std::vector<uint8_t> bytes, bool inverted,
                           double stop_bits)
    : start_(start), bit_cycles_(bit_cycles), bytes_(std::move(bytes)), inverted_(inverted), stop_bits_(stop_bits) {}

double SerialSender::frame_start(std::size_t i) const {
  return static_cast<double>(start_) + static_cast<double>(i) * (9.0 + stop_bits_) * bit_cycles_;
}

bool SerialSender::level_at(uint64_t cycle) const {
  bool data = true;  // idle
  // The guard also keeps the unsigned subtraction below from wrapping.
  if (cycle >= start_) {
    const double frame = (9.0 + stop_bits_) * bit_cycles_;
    const double t = static_cast<double>(cycle - start_);
    const auto i = static_cast<std::size_t>(std::floor(t / frame));
    if (i < bytes_.size()) {
      // Slot 0 is the start bit and slots 1 to 8 the data, so slot 3 carries data bit 2; later
      // slots keep the idle level.
      const double bit = std::floor((t - static_cast<double>(i) * frame) / bit_cycles_);
      if (bit < 1.0) {
        data = false;
      } else if (bit < 9.0) {
        data = ((bytes_[i] >> static_cast<int>(bit - 1.0)) & 1) != 0;
      }
    }
  }
  return data != inverted_;
}

bool SerialSender::level(const PinView& view, Pin) { return level_at(view.cycle()); }

namespace {

// The line's level while the chip does `d`, as a data bit (true = 1 = idle).
bool DataBit(Drive d, SerialLine line) {
  // Released, a plain line counts as idle and an open one rests at the idle level.
  const bool high = d == Drive::Released ? !line.inverted : d == Drive::High;
  return high != line.inverted;
}

}  // namespace

std::vector<SerialFrame> decode_serial(const PortLog& log, Pin pin, double bit_cycles, SerialLine line,
                                       uint64_t from) {
  std::vector<SerialFrame> frames;
  const std::vector<Edge> edges = log.edges(pin);
  auto data_at = [&](double cycle) { return DataBit(log.drive_at(pin, static_cast<uint64_t>(std::llround(cycle))), line); };
  std::size_t e = 0;
  uint64_t search = from;
  while (true) {
    // The next change to the start level.
    while (e < edges.size() && (edges[e].cycle < search || DataBit(edges[e].drive, line))) ++e;
    if (e >= edges.size()) break;
    SerialFrame f;
    f.start = edges[e].cycle;
    const double s = static_cast<double>(f.start);
    for (int j = 0; j < 8; ++j) {
      if (data_at(s + (j + 1.5) * bit_cycles)) f.value = static_cast<uint8_t>(f.value | (1u << j));
    }
    const double stop_middle = s + 9.5 * bit_cycles;
    f.stop_ok = data_at(stop_middle);
    // With 100-cycle bits, an edge 203 cycles after the start lies at 2.03 bits and counts as 0.03
    // off; the nearest multiple is used, so 0.5 is the ceiling.
    for (std::size_t k = e + 1; k < edges.size() && static_cast<double>(edges[k].cycle) < stop_middle; ++k) {
      const double bits = (static_cast<double>(edges[k].cycle) - s) / bit_cycles;
      f.worst_edge = std::max(f.worst_edge, std::fabs(bits - std::round(bits)));
    }
    frames.push_back(f);
    // Edges inside this frame are skipped, yet a next start edge arriving early, after the stop
    // bit's middle, is still found.
    search = static_cast<uint64_t>(stop_middle);
    ++e;
  }
  return frames;
}

}  // namespace sxbench
