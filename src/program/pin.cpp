// PIN: names a pin, a byte port or a word port and records how the port is to be configured at
// start-up. PIN itself emits only the definition lines; PROGRAM turns PortConfig into set-up code.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "program/var.hpp"

namespace vortel {

namespace {

// Positions of the six configuration bytes in each PortConfig entry.

constexpr std::int32_t kPortRA = 5;
constexpr std::int32_t kPortRB = 6;

// What one configuration keyword may be applied to.
enum class PortRule : std::uint8_t {
  kAnyPort,    // every port
  kNotRA,      // RA has no Schmitt trigger control
  kOnlyRB,     // wake-up (edge interrupt) exists on RB only, and per pin or for the whole port
};

// One change of one configuration byte: its bits are set (to 1) or cleared (to 0).
struct PortChange {
  PortByte byte;
  bool set;
};

struct ConfigKeyword {
  std::string_view word;
  PortRule rule;
  std::array<PortChange, 2> changes;
  int changeCount;
};

constexpr std::array<ConfigKeyword, 10> kConfigKeywords{{
    {"INPUT", PortRule::kAnyPort, {{{kTris, true}}}, 1},
    {"OUTPUT", PortRule::kAnyPort, {{{kTris, false}}}, 1},
    {"NOPULLUP", PortRule::kAnyPort, {{{kPullUp, true}}}, 1},
    {"PULLUP", PortRule::kAnyPort, {{{kPullUp, false}}}, 1},
    {"TTL", PortRule::kAnyPort, {{{kLevel, true}}}, 1},
    {"CMOS", PortRule::kAnyPort, {{{kLevel, false}}}, 1},
    {"NOSCHMITT", PortRule::kNotRA, {{{kSchmitt, true}}}, 1},
    {"SCHMITT", PortRule::kNotRA, {{{kSchmitt, false}}}, 1},
    // A 1 in the edge byte means falling, which is the state after reset: INTR_FALL leaves it.
    {"INTR_FALL", PortRule::kOnlyRB, {{{kWakeEnable, false}}}, 1},
    {"INTR_RISE", PortRule::kOnlyRB, {{{kWakeEnable, false}, {kWakeEdge, false}}}, 2},
}};

// The pins that a PIN declaration configures.
struct PinUnit {
  std::int32_t address = 0;  // the (first) port register
  int portCount = 1;         // 2 for a word port
  std::uint8_t mask = 0xFF;  // one bit for a pin, the whole port otherwise
  bool isWordPort = false;
};

// "RTCC RISE" or "RTCC FALL": the edge word is checked; nothing is defined or configured.
bool CompileRtccEdge(CompilerState& st) {
  if (st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  std::string edge = UpperCaseText(Cut(st.ParamText[4], 4));
  if (edge != "RISE" && edge != "FALL") ReportError(st, Err::kSyntaxError, 4);
  return true;
}

void EmitDefinition(CompilerState& st, const std::string& name, const std::string& value) {
  EmitLine(st, PadRight(name, 15) + "  EQU  " + value);
}

// Defines the name for word 3 and writes its definition lines. False when PIN stops here.
bool DefinePinName(CompilerState& st, PinUnit& unit) {
  const std::string& name = st.ParamText[1];
  if (st.Operands[3] == nullptr) {
    ReportError(st, Err::kInvalidParameter, 3);
    return false;
  }
  const Operand& target = *st.Operands[3];
  const std::string& text = target.OperandText();
  unit.address = target.OperandAddress();
  switch (OperandKind(target)) {
    case kWordVar: {
      if (!IsPortAddress(st, unit.address) || !IsPortAddress(st, unit.address + 1)) break;
      unit.portCount = 2;
      unit.isWordPort = true;
      if (AddWordVarSymbol(st, name, unit.address) == nullptr) return false;
      EmitDefinition(st, name, text);
      if (AddByteVarSymbol(st, name + "_LSB", unit.address) != nullptr) {
        EmitDefinition(st, name + "_LSB", text + "_LSB");
      }
      if (AddByteVarSymbol(st, name + "_MSB", unit.address + 1) != nullptr) {
        EmitDefinition(st, name + "_MSB", text + "_MSB");
      }
      return true;
    }
    case kByteVar:
      if (!IsPortAddress(st, unit.address)) break;
      if (AddByteVarSymbol(st, name, unit.address) == nullptr) return false;
      EmitDefinition(st, name, text);
      return true;
    case kBitVar:
      if (!IsPortAddress(st, unit.address)) break;
      unit.mask = static_cast<std::uint8_t>(1u << (target.BitNumber() & 7));
      if (AddBitVarSymbol(st, name, target.PartText1(), unit.address, target.BitNumber()) == nullptr) {
        return false;
      }
      EmitDefinition(st, name, text);
      return true;
    default:
      break;
  }
  ReportError(st, Err::kInvalidParameter, 3);
  return false;
}

void ApplyChange(CompilerState& st, const PinUnit& unit, const PortChange& change) {
  for (int p = 0; p < unit.portCount; ++p) {
    std::uint8_t& byte = st.PortConfig[static_cast<std::size_t>(unit.address - kPortRA + p)][change.byte];
    byte = change.set ? static_cast<std::uint8_t>(byte | unit.mask) : static_cast<std::uint8_t>(byte & ~unit.mask);
  }
}

void ApplyKeyword(CompilerState& st, const PinUnit& unit, const ConfigKeyword& keyword, int wordIndex) {
  if (keyword.rule == PortRule::kNotRA && unit.address <= kPortRA) {
    ReportError(st, Err::kInvalidParameter, wordIndex);
    return;
  }
  if (keyword.rule == PortRule::kOnlyRB && unit.address != kPortRB) {
    // One report for the word: a pin outside RB has no wake-up at all.
    ReportError(st, Err::kInvalidParameter, wordIndex);
    return;
  }
  for (int c = 0; c < keyword.changeCount; ++c) {
    if (keyword.rule == PortRule::kOnlyRB && unit.isWordPort) {
      // The wake-up registers belong to RB alone; a word port cannot take them.
      ReportError(st, Err::kInvalidParameter, wordIndex);
      continue;
    }
    ApplyChange(st, unit, keyword.changes[static_cast<std::size_t>(c)]);
  }
}

void ApplyConfiguration(CompilerState& st, const PinUnit& unit) {
  for (int k = 4; k <= st.ParamCount; ++k) {
    const std::string& word = st.ParamText[static_cast<std::size_t>(k)];
    const ConfigKeyword* found = nullptr;
    for (const ConfigKeyword& keyword : kConfigKeywords) {
      if (EqualsUpper(word, keyword.word)) found = &keyword;
    }
    if (found == nullptr) {
      ReportError(st, Err::kInvalidParameter, k);
    } else {
      ApplyKeyword(st, unit, *found, k);
    }
  }
}

}  // namespace

bool CompilePinDeclaration(CompilerState& st) {
  if (st.Body.InSub) {
    // In a body a PIN is only another name for a pin, made as VAR makes an alias.
    if (st.ParamCount == 3) return CompileVarDeclaration(st);
    ReportError(st, Err::kInvalidParameter, 4);
    return false;
  }
  if (st.ParamCount <= 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (EqualsUpper(st.ParamText[3], "RTCC")) {
    return CompileRtccEdge(st);
  }
  if (ReportReservedVariableName(st)) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  // A pin whose bit the fold refused (RB.9, error 18 already) must not define or configure the
  // whole port.
  const std::uint8_t kind = st.Operands[3] == nullptr ? static_cast<std::uint8_t>(kOtherWord) : OperandKind(*st.Operands[3]);
  if (st.ParamCount >= 4 && st.ParamText[4] == "." && (kind == kByteVar || kind == kWordVar)) {
    return true;
  }
  PinUnit unit;
  if (!DefinePinName(st, unit)) return false;
  ApplyConfiguration(st, unit);
  return true;
}

}  // namespace vortel
