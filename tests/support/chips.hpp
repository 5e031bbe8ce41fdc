// The one chip table of the tests: each chip's name, kind, where its work registers lie and the
// bank constant DEVICE makes. Execution tests prove a template on kChips, a small and a big chip.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "core/state.hpp"

namespace vortel::testing {

using vortel::DeviceKind;
using vortel::IsBigDevice;

struct Chip {
  const char* name;         // for messages and the DEVICE line
  DeviceKind kind;
  std::int32_t param1;      // address of __PARAM1; __PARAM2..5 follow
  const char* bankText;     // the bank constant DEVICE makes
  std::int32_t bankValue;
};

inline constexpr Chip kSX18{"SX18", DeviceKind::kSX18, 0x07, "$00", 0x00};
inline constexpr Chip kSX20{"SX20", DeviceKind::kSX20, 0x07, "$00", 0x00};
inline constexpr Chip kSX28{"SX28", DeviceKind::kSX28, 0x08, "$00", 0x00};
inline constexpr Chip kSX48{"SX48", DeviceKind::kSX48, 0x0A, "$10", 0x10};
inline constexpr Chip kSX52{"SX52", DeviceKind::kSX52, 0x0A, "$10", 0x10};
// The two chips every generator is proved on: a small one and a big one.
inline constexpr Chip kChips[] = {kSX28, kSX52};

inline bool IsBig(const Chip& chip) { return IsBigDevice(chip.kind); }

inline void PrintTo(const Chip& chip, std::ostream* os) { *os << chip.name; }

// The first lines of a test program on the chip at 4 MHz: a small chip in turbo mode with the
// extended stack and option register, a big one as it comes.
inline std::string ProgramHeader(const Chip& chip) {
  return std::string("DEVICE ") + chip.name + (IsBig(chip) ? ", OSC4MHZ" : ", OSC4MHZ, TURBO, STACKX, OPTIONX") +
         "\nFREQ 4_000_000\n";
}

}  // namespace vortel::testing
