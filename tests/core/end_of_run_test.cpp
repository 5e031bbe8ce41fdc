// The commented map of the variable memory written after the last source line.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/end_of_run.hpp"
#include "core/state.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {
namespace {

const std::string kHead = ";" + std::string(70, '*') +
                          "\n; VORTEL VARIABLE MEMORY MAP:  [B]=Byte; [b0-7]=Bit, [W]=Word, (#)=Array\n";

// The map text for the given 16-address blocks (by their first address) and entries.
std::string ExpectedMap(const std::vector<int>& blocks, const std::map<int, std::string>& entries) {
  std::string out = kHead;
  for (int block : blocks) {
    out += "\n";
    for (int a = block; a < block + 16; ++a) {
      auto it = entries.find(a);
      out += "; " + HexText(a) + " = " + (it == entries.end() ? "" : it->second) + "\n";
    }
  }
  return out;
}

std::string Map(CompilerState& st) {
  st.OutFile.CaptureToMemory();
  WriteMemoryMap(st);
  return st.OutFile.Captured();
}

void Declare(CompilerState& st) {
  AddByteVarSymbol(st, "count", 0x0C);
  AddByteVarSymbol(st, "alias", 0x0C);
  AddWordVarSymbol(st, "w", 0x0E);
  AddBitVarSymbol(st, "flag", "", 0x10, 3);
  AddLocalBitSymbol(st, "ab", "", 0x11, 2);
  AddArraySymbol(st, "buf", 0x30, 4);
  AddArraySymbol(st, "spread", 0x38, 20);
  // Constants, mode registers and labels never appear.
  AddConstSymbol(st, "k", 0x12);
  AddWordConstSymbol(st, "kw", 0x13);
  AddFloatConstSymbol(st, "f", 0x14);
  AddModeRegisterSymbol(st, "PLP_A", "!RA", "", "$0E");
  // Symbols dropped at a body's end are gone.
  SaveSymbolCount(st);
  AddLocalSymbol(st, "local", 0x15, 1);
  DropLocalSymbols(st);
}

// The entries of the symbols of Declare that lie where both layouts agree.
std::map<int, std::string> CommonEntries() {
  std::map<int, std::string> entries{
      {0x0C, "count[B],  alias[B]"}, {0x0E, "w[W]"}, {0x10, "flag[b3]"}, {0x11, "ab[Ab2]"},
  };
  for (int i = 0; i < 4; ++i) entries[0x30 + i] = "buf(" + std::to_string(i) + ")";
  return entries;
}

TEST(MemoryMap, SmallDeviceListsTheLowAreaAndTheUpperHalfOfEachBank) {
  CompilerState st(true);
  st.Symbols.Device = DeviceKind::kSX28;
  Declare(st);
  std::map<int, std::string> entries = CommonEntries();
  // A bank-spread array goes on in the next bank's upper half.
  for (int i = 0; i < 8; ++i) entries[0x38 + i] = "spread(" + std::to_string(i) + ")";
  for (int i = 8; i < 20; ++i) entries[0x50 + i - 8] = "spread(" + std::to_string(i) + ")";
  EXPECT_EQ(Map(st), ExpectedMap({0x00, 0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0}, entries));
}

TEST(MemoryMap, BigDeviceListsEveryAddress) {
  CompilerState st(true);
  st.Symbols.Device = DeviceKind::kSX52;
  Declare(st);
  std::map<int, std::string> entries = CommonEntries();
  for (int i = 0; i < 20; ++i) entries[0x38 + i] = "spread(" + std::to_string(i) + ")";
  std::vector<int> blocks;
  for (int b = 0; b < 256; b += 16) blocks.push_back(b);
  EXPECT_EQ(Map(st), ExpectedMap(blocks, entries));
}

TEST(MemoryMap, BeforeAnyDeviceTheSmallLayoutIsUsed) {
  CompilerState st(true);
  std::string map = Map(st);
  std::istringstream in(map);
  int addresses = 0, empty = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("; $", 0) == 0) ++addresses;
    if (line.empty()) ++empty;
  }
  EXPECT_EQ(addresses, 144);
  EXPECT_EQ(empty, 9);
  EXPECT_EQ(st.LinesGenerated, 0);
}

TEST(MemoryMap, SymbolsAtAddressesOutsideTheMapDoNotShow) {
  CompilerState st(true);
  st.Symbols.Device = DeviceKind::kSX28;
  AddByteVarSymbol(st, "hidden", 0x25);
  AddByteVarSymbol(st, "far", 0x1234);
  AddArraySymbol(st, "below", 0x2C, 4);
  EXPECT_EQ(Map(st), ExpectedMap({0x00, 0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0}, {}));
}

TEST(MemoryMap, ASpreadArrayInTheLowAreaCountsOnAcrossItsWindow) {
  // An array that the allocator's fallback puts at $0D on a small device runs on from $0F into
  // $10 (bank 0) and is bank-spread there.
  CompilerState st(true);
  st.Symbols.Device = DeviceKind::kSX28;
  Operand* low = AddArraySymbol(st, "low", 0x0D, 8);
  ASSERT_TRUE(IsBankSpread(*low));
  Operand* edge = AddArraySymbol(st, "edge", 0x1C, 8);
  ASSERT_TRUE(IsBankSpread(*edge));
  std::map<int, std::string> entries;
  for (int i = 0; i < 8; ++i) entries[0x0D + i] = "low(" + std::to_string(i) + ")";
  for (int i = 0; i < 4; ++i) entries[0x1C + i] = "edge(" + std::to_string(i) + ")";
  for (int i = 4; i < 8; ++i) entries[0x30 + i - 4] = "edge(" + std::to_string(i) + ")";
  EXPECT_EQ(Map(st), ExpectedMap({0x00, 0x10, 0x30, 0x50, 0x70, 0x90, 0xB0, 0xD0, 0xF0}, entries));
}

}  // namespace
}  // namespace vortel
