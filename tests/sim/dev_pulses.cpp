#include "dev_pulses.hpp"

#include <cmath>

namespace sxbench {

void RcNetwork::advance(uint64_t cycle) {
  if (!started_) {
    started_ = true;
    last_ = cycle;
    return;
  }
  if (cycle <= last_) return;
  const double dt = static_cast<double>(cycle - last_);
  last_ = cycle;
  double target = source_;
  double tau = tau_;
  if (!(output_ == input_) && out_ != Drive::Released) {
    // Two equal resistors: the capacitor tends to the mean of the two sources, twice as fast.
    target = (source_ + (out_ == Drive::High ? 1.0 : 0.0)) / 2.0;
    tau = tau_ / 2.0;
  }
  v_ = target + (v_ - target) * std::exp(-dt / tau);
}

bool RcNetwork::level(const PinView& view, Pin /*pin*/) {
  advance(view.cycle());
  return v_ > 0.5;
}

void RcNetwork::changed(const PinView& view) {
  advance(view.cycle());
  out_ = view.drive(output_);
}

}  // namespace sxbench
