/*
 * Simulates the far end of three serial buses by reacting to the pins the chip drives. Each device
 * advances its state and logs samples, edges or cycle stamps when told of a drive change, and
 * answers level queries from that state. Time comes from the view's cycle counter, so pulls and
 * clock stretching are stored as cycle limits and end without another pin change. The I2C device
 * also advances when a level is queried; the other two change state on drive changes alone.
 */
#include "dev_buses.hpp"

#include <utility>

namespace sxbench {

// --- ShiftPartner ----------------------------------------------------------------------------

ShiftPartner::ShiftPartner(Pin data, Pin clock, bool clock_idle_high, std::vector<bool> send, bool preload)
    : data_(data), clock_(clock), idle_high_(clock_idle_high), last_high_(clock_idle_high),
      send_(std::move(send)), index_(preload ? 0 : -1) {}

// Index -1 means no bit is presented yet. Before the first bit, after the last one and on other
// pins the answer is high.
bool ShiftPartner::level(const PinView& /*view*/, Pin pin) {
  if (pin != data_) return true;
  if (index_ < 0 || index_ >= static_cast<int>(send_.size())) return true;
  return send_[static_cast<std::size_t>(index_)];
}

void ShiftPartner::changed(const PinView& view) {
  const Drive d = view.drive(clock_);
  // A released clock is no edge; the last driven level stays the reference.
  if (d == Drive::Released) return;
  const bool high = d == Drive::High;
  if (high == last_high_) return;
  last_high_ = high;
  const bool data = view.drive(data_) == Drive::High;
  if (high != idle_high_) {
    leading.push_back(data);
    leading_cycles.push_back(view.cycle());
    // Moves on after the chip's data is sampled, so without preload the first leading edge takes
    // the index from -1 to 0 and presents the first bit.
    ++index_;
  } else {
    trailing.push_back(data);
  }
}

// --- OneWireSlave ----------------------------------------------------------------------------

OneWireSlave::OneWireSlave(Pin line, double cycles_per_us, bool present)
    : line_(line), per_us_(cycles_per_us), present_(present) {}

bool OneWireSlave::level(const PinView& view, Pin /*pin*/) { return !pulls(view.cycle()); }

void OneWireSlave::changed(const PinView& view) {
  const Drive d = view.drive(line_);
  // Tested before the early return below, so it counts notifications during a clash, not separate
  // clashes.
  if (d == Drive::High && pulls(view.cycle())) ++contention;
  const bool low = d == Drive::Low;
  if (low == chip_low_) return;
  chip_low_ = low;
  const uint64_t now = view.cycle();
  if (low) {
    fall_ = now;
    // A slot that starts while the slave still pulls the line takes no bit from the queue.
    if (!send.empty() && now >= hold_to_) {
      const bool bit = send.front();
      send.pop_front();
      if (!bit) {
        hold_from_ = now;
        // At 4 cycles per us a 0 holds the line for 120 cycles. A 1 needs no pull.
        hold_to_ = now + static_cast<uint64_t>(30 * per_us_);
      }
    }
    return;
  }
  // Only the chip's own low time is measured; the slave's hold does not lengthen it. A short read
  // pulse is therefore also logged as a written 1.
  const uint64_t width = now - fall_;
  low_cycles.push_back(width);
  release_cycles.push_back(now);
  const double us = static_cast<double>(width) / per_us_;
  if (us >= 480) {
    ++resets;
    if (present_) {
      hold_from_ = now + static_cast<uint64_t>(30 * per_us_);
      hold_to_ = now + static_cast<uint64_t>(150 * per_us_);
    }
  } else {
    written.push_back(us < 15);
  }
}

// --- I2cSlave --------------------------------------------------------------------------------

I2cSlave::I2cSlave(Pin sda, Pin scl, uint8_t address, bool acks, uint64_t stretch_cycles)
    : sda_(sda), scl_(scl), address_(address), acks_(acks), stretch_(stretch_cycles) {}

bool I2cSlave::level(const PinView& view, Pin pin) {
  // The end of a clock stretch changes no chip pin, so a query must be able to notice that SCL has
  // risen.
  update(view);
  return pin == sda_ ? sda_high_ : scl_high_;
}

void I2cSlave::changed(const PinView& view) { update(view); }

void I2cSlave::update(const PinView& view) {
  const uint64_t now = view.cycle();
  if (view.drive(sda_) == Drive::High && sda_pull_) ++contention;
  if (view.drive(scl_) == Drive::High && now < scl_hold_to_) ++contention;
  const bool sda = chip_releases(view, sda_) && !sda_pull_;
  const bool scl = chip_releases(view, scl_) && now >= scl_hold_to_;
  // SCL must be high both before and now; an SDA change together with a clock edge is not START or
  // STOP.
  if (scl && scl_high_ && sda != sda_high_) {
    sda_high_ = sda;
    if (!sda) {  // START (or a repeated START)
      ++starts;
      start_cycles.push_back(now);
      state_ = State::Receive;
      bit_ = 0;
      byte_ = 0;
      addressed_ = false;
      reading_ = false;
    } else {  // STOP
      ++stops;
      stop_cycles.push_back(now);
      state_ = State::Idle;
    }
    return;
  }
  if (scl && !scl_high_) {  // SCL rises: a bit is read
    scl_high_ = true;
    ++rising_scl;
    scl_rise_cycles.push_back(now);
    switch (state_) {
      case State::Receive:
        byte_ = static_cast<uint8_t>((byte_ << 1) | (sda ? 1 : 0));
        if (++bit_ == 8) {
          received.push_back(byte_);
          if (!addressed_) {
            // Address byte 0xA1 gives address 0x50 with the read bit set. On a mismatch the byte
            // is still logged, but no acknowledge follows.
            addressed_ = acks_ && (byte_ >> 1) == address_;
            reading_ = (byte_ & 1) != 0;
            ack_ = addressed_;
          } else {
            ack_ = true;
          }
        }
        break;
      case State::Transmit:
        ++bit_;
        break;
      case State::MasterAck:
        master_acks.push_back(sda);
        bit_ = sda ? -1 : 0;  // -1: the master wants no more
        break;
      default:
        break;
    }
  } else if (!scl && scl_high_) {  // SCL falls: the slave changes SDA
    scl_high_ = false;
    if (stretch_ != 0) scl_hold_to_ = now + stretch_;
    switch (state_) {
      case State::Receive:
        // The fall right after START finds zero bits and changes nothing; the one after the eighth
        // bit begins the acknowledge.
        if (bit_ == 8) {
          sda_pull_ = ack_;
          state_ = State::Ack;
        }
        break;
      case State::Ack:
        sda_pull_ = false;
        if (!ack_) {
          state_ = State::Idle;
        } else if (reading_) {
          state_ = State::Transmit;
          bit_ = 0;
          byte_ = send.empty() ? 0xFF : send.front();
          if (!send.empty()) send.pop_front();
          // The first data bit must go out on the fall that ends the acknowledge, ready for the
          // next rise.
          sda_pull_ = (byte_ & 0x80) == 0;
        } else {
          state_ = State::Receive;
          bit_ = 0;
          byte_ = 0;
        }
        break;
      case State::Transmit:
        if (bit_ == 8) {
          sda_pull_ = false;
          state_ = State::MasterAck;
        } else {
          // Rises count the bits sent: for 0xA0 after one rise, the shift brings up bit 6, a 0, so
          // SDA is pulled.
          sda_pull_ = ((byte_ << bit_) & 0x80) == 0;
        }
        break;
      case State::MasterAck:
        if (bit_ < 0) {
          sda_pull_ = false;
          state_ = State::Idle;
        } else {
          state_ = State::Transmit;
          bit_ = 0;
          byte_ = send.empty() ? 0xFF : send.front();
          if (!send.empty()) send.pop_front();
          sda_pull_ = (byte_ & 0x80) == 0;
        }
        break;
      default:
        break;
    }
  }
  // Recomputed because the pull may just have changed; level() returns this value at once.
  sda_high_ = chip_releases(view, sda_) && !sda_pull_;
}

}  // namespace sxbench
