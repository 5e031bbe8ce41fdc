// Scripted partners for the synchronous and open-drain bus statements: a shift register on a
// data and a clock pin, a 1-Wire slave on one line and an I2C slave on SDA and SCL.
//
// Each follows the chip's outputs through PinDevice::changed and answers for the lines it
// drives. On an open-drain line the device answers high while neither side pulls the line low.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "sx_pins.hpp"

namespace sxbench {

// A shift register. It records the data pin's drive at every leading clock edge (the first edge
// away from the level the clock had when the device was made) and at every trailing edge, and
// presents bits of `send` on the data pin: with `preload` the first bit from the start and the
// next after each leading edge (data valid before the clock, read before the pulse); without it
// each bit from a leading edge on (read after the pulse).
class ShiftPartner : public PinDevice {
 public:
  ShiftPartner(Pin data, Pin clock, bool clock_idle_high, std::vector<bool> send, bool preload);
  bool level(const PinView& view, Pin pin) override;
  void changed(const PinView& view) override;

  std::vector<bool> leading;   // data at each leading edge
  std::vector<bool> trailing;  // data at each trailing edge
  std::vector<uint64_t> leading_cycles;

 private:
  Pin data_, clock_;
  bool idle_high_;
  bool last_high_;
  std::vector<bool> send_;
  int index_;
};

// A 1-Wire slave. Every low pulse of the chip is measured: at least 480 us is a reset, which the
// slave answers (when `present`) by pulling the line low from 30 us to 150 us after the release;
// a shorter one is a slot: below 15 us low a 1, else a 0, recorded in `written`. In a slot that
// begins while `send` holds bits, the slave sends the first: a 0 holds the line low to 30 us
// after the slot's start.
class OneWireSlave : public PinDevice {
 public:
  OneWireSlave(Pin line, double cycles_per_us, bool present);
  bool level(const PinView& view, Pin pin) override;
  void changed(const PinView& view) override;

  std::deque<bool> send;
  std::vector<bool> written;
  std::vector<uint64_t> low_cycles;     // the length of every low pulse of the chip
  std::vector<uint64_t> release_cycles; // the release that ended each of them
  int resets = 0;
  int contention = 0;  // the chip drove the line high while the slave pulled it low

 private:
  Pin line_;
  double per_us_;
  bool present_;
  bool chip_low_ = false;
  uint64_t fall_ = 0;
  uint64_t hold_from_ = 0, hold_to_ = 0;  // the slave pulls the line low in [from, to)
  bool pulls(uint64_t cycle) const { return cycle >= hold_from_ && cycle < hold_to_; }
};

// An I2C slave at a 7-bit address. It follows START and STOP (SDA falling and rising while SCL
// is high) and the bits on the rising edges of SCL; it acknowledges its address (when `acks`)
// and every byte written to it, records the bytes, and in a read sends the bytes of `send`,
// noting the master's acknowledge bit after each. With `stretch_cycles` it holds SCL low that
// long after every falling edge of SCL.
class I2cSlave : public PinDevice {
 public:
  I2cSlave(Pin sda, Pin scl, uint8_t address, bool acks, uint64_t stretch_cycles);
  bool level(const PinView& view, Pin pin) override;
  void changed(const PinView& view) override;

  std::vector<uint8_t> received;     // every byte the master sent, the address byte included
  std::vector<bool> master_acks;     // the master's ninth bit after each byte it read (0 = ack)
  std::deque<uint8_t> send;
  int starts = 0, stops = 0;
  int rising_scl = 0;                // rising edges of SCL seen
  std::vector<uint64_t> scl_rise_cycles;
  std::vector<uint64_t> start_cycles, stop_cycles;
  int contention = 0;

 private:
  void update(const PinView& view);
  Pin sda_, scl_;
  uint8_t address_;
  bool acks_;
  uint64_t stretch_;
  bool sda_high_ = true, scl_high_ = true;   // the line levels as last seen
  uint64_t scl_hold_to_ = 0;
  enum class State { Idle, Receive, Ack, Transmit, MasterAck } state_ = State::Idle;
  bool addressed_ = false, reading_ = false;
  int bit_ = 0;
  uint8_t byte_ = 0;
  bool sda_pull_ = false;  // the slave pulls SDA low
  bool ack_ = false;       // whether the byte just received is acknowledged
  bool chip_releases(const PinView& view, Pin pin) const { return view.drive(pin) != Drive::Low; }
};

}  // namespace sxbench
