// Bench devices for the pulse and RC statements: an RC network on a pin.
#pragma once

#include <cstdint>

#include "sx_pins.hpp"

namespace sxbench {

// A capacitor on the input pin, charged toward `source` (0 to 1 of the supply) through one
// resistor and, while the chip drives the output pin, toward that pin's level through a second
// resistor of the same value. The input reads high while the voltage is above half the supply.
// With no output pin (the same pin twice) it is a capacitor that starts at `start` and
// discharges toward `source`: the discharge RCTIME measures.
class RcNetwork : public PinDevice {
 public:
  // tau: the time constant of one resistor and the capacitor, in cycles.
  RcNetwork(Pin input, Pin output, double source, double start, double tau)
      : input_(input), output_(output), source_(source), v_(start), tau_(tau) {}
  bool level(const PinView& view, Pin pin) override;
  void changed(const PinView& view) override;
  double voltage() const { return v_; }

 private:
  void advance(uint64_t cycle);

  Pin input_, output_;
  double source_, v_, tau_;
  uint64_t last_ = 0;
  bool started_ = false;
  Drive out_ = Drive::Released;
};

}  // namespace sxbench
