// Execution tests of statements that move bytes between RAM and the program's variables: one
// program per case, run on five placements of its variables (SX28 and SX52; the global
// registers, a bank window, and on the SX28 arrays spread across bank windows). The bench faults
// every direct access that reaches another bank than the one its source named.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "bench.hpp"

namespace sxbench {

// Where the variables live: the names a layout places, at their addresses; the others are left
// to the compiler. Arrays: buf (8 bytes) and pa (2 bytes, also a pointer held in RAM).
struct Layout {
  const char* name;
  const char* header;
  bool big;
  std::map<std::string, int> at;
};

inline const char kSx28[] = "DEVICE SX28, OSC4MHZ, TURBO, STACKX, OPTIONX\nFREQ 4_000_000\n";
inline const char kSx52[] = "DEVICE SX52, OSC4MHZ\nFREQ 4_000_000\n";

// Every variable is placed ("@" does not keep the compiler from handing the same bytes out again).
inline const Layout kLayouts[] = {
    {"SX28 globals", kSx28, false,
     {{"a", 0x0D}, {"b", 0x0E}, {"i", 0x0F}, {"e", 0x10}, {"d", 0x11}, {"wv", 0x12}, {"vv", 0x14},
      {"ptr", 0x16}, {"r", 0x18}, {"p", 0x19}, {"buf", 0x30}, {"pa", 0x38}}},
    {"SX28 window", kSx28, false,
     {{"a", 0x10}, {"b", 0x11}, {"e", 0x12}, {"d", 0x13}, {"i", 0x14}, {"wv", 0x15}, {"vv", 0x17},
      {"ptr", 0x19}, {"pa", 0x1B}, {"r", 0x1D}, {"p", 0x1E}, {"buf", 0x50}}},
    {"SX28 spread", kSx28, false,
     {{"a", 0x10}, {"b", 0x11}, {"e", 0x12}, {"d", 0x13}, {"i", 0x14}, {"wv", 0x15}, {"vv", 0x17},
      {"ptr", 0x19}, {"r", 0x1D}, {"p", 0x1E}, {"buf", 0x3E}, {"pa", 0x5F}}},
    {"SX52 globals", kSx52, true,
     {{"a", 0x0F}, {"b", 0x10}, {"e", 0x11}, {"d", 0x12}, {"i", 0x13}, {"wv", 0x14}, {"vv", 0x16},
      {"ptr", 0x18}, {"r", 0x1A}, {"p", 0x1B}, {"buf", 0x20}, {"pa", 0x28}}},
    {"SX52 window", kSx52, true,
     {{"a", 0x10}, {"b", 0x11}, {"e", 0x12}, {"d", 0x13}, {"i", 0x14}, {"wv", 0x15}, {"vv", 0x17},
      {"ptr", 0x19}, {"pa", 0x1B}, {"r", 0x1D}, {"p", 0x1E}, {"buf", 0x30}}},
};

inline const char* const kVars[][2] = {{"a", "BYTE"}, {"b", "BYTE"}, {"e", "BYTE"}, {"d", "BYTE"}, {"i", "BYTE"}, {"r", "BYTE"}, {"p", "BYTE"},
                                {"wv", "WORD"}, {"vv", "WORD"}, {"ptr", "WORD"}, {"buf", "BYTE(8)"},
                                {"pa", "BYTE(2)"}};

// A run of the case on one layout.
class PlacedRun {
 public:
  PlacedRun(const Layout& layout, const std::string& consts, const std::string& body, const std::string& data)
      : layout_(layout), bench_(Build(layout, consts, body, data)) {}

  Bench& b() { return bench_; }
  // Byte k of array `name` in RAM: in a bank-spread array the byte after a window's end is in
  // the upper half of the next bank.
  int Addr(const std::string& name, int k) const {
    int a = static_cast<int>(bench_.core().program().find(name)->value);
    const bool spread = !layout_.big && (a % 16) + (name == "buf" ? 8 : 2) > 16;
    for (int n = 0; n < k; ++n) a = spread ? ((a + 1) | 0x10) : a + 1;
    return a;
  }
  std::uint8_t At(const std::string& name, int k) const { return bench_.core().reg(Addr(name, k)); }
  void SetAt(const std::string& name, int k, std::uint8_t v) { bench_.core().set_reg(Addr(name, k), v); }
  int Var(const std::string& name) const { return bench_.core().program().find(name)->value; }
  int Label(const std::string& name) const { return bench_.core().program().label(name); }

 private:
  static Bench Build(const Layout& layout, const std::string& consts, const std::string& body,
                     const std::string& data) {
    std::string src = layout.header + consts;
    for (const auto& v : kVars) {
      src += std::string(v[0]) + " VAR " + v[1];
      auto it = layout.at.find(v[0]);
      if (it != layout.at.end()) {
        char at[16];
        std::snprintf(at, sizeof at, " @ $%02X", it->second);
        src += at;
      }
      src += "\n";
    }
    src += "PROGRAM Start\nStart:\n" + body + "Done:\n  END\n" + data;
    return Bench::from_basic(src);
  }
  const Layout& layout_;
  Bench bench_;
};

}  // namespace sxbench
