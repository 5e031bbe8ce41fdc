// DEVICE: the target chip and its clock source; FREQ: the clock frequency for every timing.
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/devices.hpp"
#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

struct ChipRow {
  std::string_view chip;
  void (*configure)(CompilerState&);
};

constexpr ChipRow kChips[] = {
    {"SX18", ConfigureDeviceSX18SX20}, {"SX20", ConfigureDeviceSX18SX20},
    {"SX28L", ConfigureDeviceSX28},    {"SX28", ConfigureDeviceSX28},
    {"SX48", ConfigureDeviceSX48SX52}, {"SX52", ConfigureDeviceSX48SX52},
};

// The internal oscillators a DEVICE line may name, and their frequencies.
struct OscillatorRow {
  std::string_view option;
  std::int64_t hz;
};

constexpr OscillatorRow kOscillators[] = {
    {"OSC4MHZ", 4000000}, {"OSC1MHZ", 1000000}, {"OSC128KHZ", 128000}, {"OSC32KHZ", 32000}};

// A FREQ value as written: underscores left out, decimal or hexadecimal after "$". Gives the
// value of the leading digits and false when the text is not a number throughout; a number too
// large for the 32-bit frequency keeps the value read before the digit that overflowed it.
bool ReadFrequency(const std::string& written, std::int64_t& value) {
  std::string text;
  for (char c : written) {
    if (c != '_') text.push_back(c);
  }
  value = 0;
  std::size_t i = 0;
  int base = 10;
  if (!text.empty() && text[0] == '$') {
    base = 16;
    i = 1;
  }
  std::size_t firstDigit = i;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) break;
    std::int64_t next = value * base + d;
    if (next > std::numeric_limits<std::int32_t>::max()) return false;
    value = next;
  }
  return i > firstDigit && i == text.size();
}

bool IsConstantWord(const CompilerState& st, int i) {
  const Operand* op = st.Operands[static_cast<std::size_t>(i)];
  return op != nullptr && OperandKind(*op) == kConstant;
}

}  // namespace

bool CompileDeviceStatement(CompilerState& st) {
  std::string chip = UpperCaseText(st.ParamText[2]);
  bool taken = false;  // a chip that is no row leaves the line to the unknown-command report
  for (const ChipRow& row : kChips) {
    if (chip == row.chip) {
      row.configure(st);
      taken = true;
      break;
    }
  }
  for (int i = 2; i <= st.ParamCount; ++i) {
    for (const OscillatorRow& osc : kOscillators) {
      if (EqualsUpper(st.ParamText[static_cast<std::size_t>(i)], osc.option)) {
        st.ClockFreq = osc.hz;
        st.InternalOscUsed = true;
      }
    }
  }
  EmitLine(st, "LIST Q=53");
  EmitLine(st, "LIST Q=65");
  return taken;
}

bool CompileFreqStatement(CompilerState& st) {
  if (st.ParamCount != 2 && st.ParamCount != 4) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (IsConstantWord(st, 2)) {
    EmitLine(st, "FREQ " + st.Operands[2]->OperandText());
    if (!ReadFrequency(st.ParamText[2], st.Freq)) ReportError(st, Err::kInvalidParameter, 2);
    const std::int64_t mhz = st.Freq / 1000000;
    AddConstSymbol(st, "__FREQMHZ", static_cast<std::int32_t>(mhz));
    WriteRawLine(st, "__FREQMHZ        EQU  " + IntText(mhz));
    st.FreqSet = true;
  } else {
    ReportError(st, Err::kInvalidParameter, 2);
  }
  if (st.ClockFreq > 0 && st.ClockFreq != st.Freq) ReportError(st, Err::kFrequencyDiffersFromDevice, 2);
  st.ClockFreq = st.Freq;
  if (st.ParamCount == 4) {
    if (!IsConstantWord(st, 4)) {
      ReportError(st, Err::kInvalidParameter, 4);
    } else if (!ReadFrequency(st.ParamText[4], st.Freq)) {
      ReportError(st, Err::kInvalidParameter, 4);
    }
  }
  return true;
}

}  // namespace vortel
