// The device profiles: what a DEVICE line sets up for each chip (device kind, RAM map, bank,
// system symbols) and the block of system definitions it writes into the assembler file.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/operands.hpp"
#include "core/state.hpp"

namespace vortel {

// A configuration register reached through MODE. `port` is the letter of the port it belongs
// to; a device without that port does not get the register.
struct ModeRegisterRow {
  std::string_view name;
  char port;
  std::string_view portText;   // the register written through MODE ("!RA")
  std::string_view readMode;   // "" when it cannot be read
  std::string_view writeMode;
};

// A 16-bit port made of two neighbouring byte ports.
struct WordPortRow {
  std::string_view name;
  std::int32_t address;
};

// What the chips of one profile share.
struct DeviceFamily {
  bool big;                          // SX48/52 forms
  bool turboLine;                    // writes "DEVICE TURBO, OPTIONX, STACKX"
  std::int32_t defaultBank;          // the bank constant and __DEFAULT
  std::int32_t ramLow;               // RamFree holds ramLow..$1F
  std::array<RamChunk, 8> chunks;    // the banked RAM runs, first chunkCount used
  int chunkCount;
  std::int32_t param1;               // __PARAM1; __PARAM2..5 follow
  std::span<const WordPortRow> wordPorts;
  std::string_view ports;            // port letters, "AB" .. "ABCDE"
  std::int32_t intParamFsr;          // small: the 6-byte save area; big: a constant
  std::int32_t firstTris;            // small: TRIS_A's shadow, the others follow; big: TRIS_X
  bool blankBeforeDefault;           // an empty line before the __DEFAULT line
  std::span<const ModeRegisterRow> modeRegisters;  // before MODE, M and OPTION
};

// One chip: SX18, SX20, SX28 (also SX28L), SX48, SX52.
struct DeviceProfile {
  DeviceKind kind;
  std::string_view defined;  // the name defined for $IFDEF
  const DeviceFamily* family;
};

// The profile of a device kind 0..4 (a kind out of range gives the SX18's).
const DeviceProfile& DeviceProfileOfKind(DeviceKind kind);

// The three profiles. Each reads word 2 (SX18 or else SX20; SX28 for both SX28 and SX28L; SX48
// or else SX52) and SourceLine, sets up the device and marks the line handled.
void ConfigureDeviceSX18SX20(CompilerState& st);
void ConfigureDeviceSX28(CompilerState& st);
void ConfigureDeviceSX48SX52(CompilerState& st);

}  // namespace vortel
