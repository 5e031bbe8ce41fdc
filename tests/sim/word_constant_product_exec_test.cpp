// Products of two constants whose value only the assembler knows (a CON defined by an
// expression) with a negative or complemented constant: the middle and high 16 bits of the
// 32-bit product of the two 16-bit values, run on a small (SX28) and a big (SX52) chip.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;
using vortel::testing::ProgramHeader;

// KE is 245 and KN is -245, both left to the assembler; NW is a negative word constant.
const char* const kDeclarations =
    "x VAR WORD\nKB CON %111_0111\nKE CON KB * 2 + 7\nKN CON 0 - KE\nNW WCON -22532\n";

enum class Part { kLow = 0, kMiddle = 8, kHigh = 16 };

int Product(int a, int b, Part part) {
  const std::uint64_t p = static_cast<std::uint64_t>(a & 0xFFFF) * static_cast<std::uint64_t>(b & 0xFFFF);
  return static_cast<int>((p >> static_cast<int>(part)) & 0xFFFF);
}

struct Case {
  const char* statement;
  int a;
  int b;
  Part part;
};

const Case kCases[] = {
    {"x = KE */ ~%1111111111111111", 245, 0, Part::kMiddle},
    {"x = KE ** ~%1111111111111111", 245, 0, Part::kHigh},
    {"x = ~%1111111111111111 */ KE", 0, 245, Part::kMiddle},
    {"x = KE */ -1", 245, -1, Part::kMiddle},
    {"x = KE ** -1", 245, -1, Part::kHigh},
    {"x = KE * -1", 245, -1, Part::kLow},
    {"x = KE */ ~1", 245, ~1, Part::kMiddle},
    {"x = ~1 ** KE", ~1, 245, Part::kHigh},
    {"x = KE ** NW", 245, -22532, Part::kHigh},
    {"x = NW */ KE", -22532, 245, Part::kMiddle},
    {"x = KE */ -32768", 245, -32768, Part::kMiddle},
    {"x = KE ** -32768", 245, -32768, Part::kHigh},
    {"x = KN */ KN", -245, -245, Part::kMiddle},
    {"x = KN ** KN", -245, -245, Part::kHigh},
    {"x = KN ** -1", -245, -1, Part::kHigh},
    {"x = KE */ 0", 245, 0, Part::kMiddle},
    {"x = KE ** 1", 245, 1, Part::kHigh},
    {"x = KE */ 127", 245, 127, Part::kMiddle},
    {"x = KE */ 128", 245, 128, Part::kMiddle},
    {"x = KE */ 255", 245, 255, Part::kMiddle},
    {"x = KE ** 256", 245, 256, Part::kHigh},
    {"x = KE */ 32767", 245, 32767, Part::kMiddle},
    {"x = KE ** 32768", 245, 32768, Part::kHigh},
    {"x = KE */ $FFFF", 245, 65535, Part::kMiddle},
    {"x = KE ** 65535", 245, 65535, Part::kHigh},
};

class SxWordConstantProduct : public ::testing::TestWithParam<Chip> {};

TEST_P(SxWordConstantProduct, AssemblerConstantTimesSignedConstant) {
  const Chip& chip = GetParam();
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
    Bench b = Bench::from_basic(ProgramHeader(chip) + kDeclarations + "PROGRAM Start\nStart:\n  x = 4660\n  " +
                                c.statement + "\nDone:\n  NOP\n  END\n");
    b.reset();
    b.run_until("Done");
    EXPECT_EQ(b.word("x"), Product(c.a, c.b, c.part));
  }
}

// Division and remainder by a complemented constant, with the dividend left to the assembler.
TEST_P(SxWordConstantProduct, AssemblerConstantDividedBySignedConstant) {
  const Chip& chip = GetParam();
  const struct {
    const char* statement;
    int expect;
  } cases[] = {
      {"x = KE / ~%1111111111111110", 245},
      {"x = KE // ~%1111111111111110", 0},
      {"x = KE / -1", 0},
      {"x = KE // -1", 245},
      {"x = KN / 256", (65536 - 245) / 256},
      {"x = KN // 256", (65536 - 245) % 256},
      {"x = KN / -256", (65536 - 245) / (65536 - 256)},
      {"x = KN // -256", (65536 - 245) % (65536 - 256)},
      {"x = KE / NW", 245 / (65536 - 22532)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(chip.name) + ": " + c.statement);
    Bench b = Bench::from_basic(ProgramHeader(chip) + kDeclarations + "PROGRAM Start\nStart:\n  x = 4660\n  " +
                                c.statement + "\nDone:\n  NOP\n  END\n");
    b.reset();
    b.run_until("Done");
    EXPECT_EQ(b.word("x"), c.expect);
  }
}

// A word held in an array times a constant only the assembler knows whose high byte is $FF (KN is
// -245, $FF0B): the carry into the high byte adds 256, which is no byte literal.
TEST_P(SxWordConstantProduct, ArrayWordTimesAssemblerConstantWithHighByteFF) {
  const Chip& chip = GetParam();
  for (int v : {0, 1, 2, 127, 128, 255}) {
    for (const char* k : {"KN", "KE"}) {
      SCOPED_TRACE(std::string(chip.name) + ": tbl() = tbl(1) * " + k + " with tbl(1) = " + std::to_string(v));
      const int kv = std::string(k) == "KN" ? -245 : 245;
      Bench b = Bench::from_basic(ProgramHeader(chip) + kDeclarations + "tbl VAR BYTE(4)\nPROGRAM Start\nStart:\n" +
                                  "  tbl(1) = " + std::to_string(v) + "\n  tbl() = tbl(1) * " + k +
                                  "\nDone:\n  NOP\n  END\n");
      b.reset();
      b.run_until("Done");
      const int base = static_cast<int>(b.program().symbols.at("TBL").value);
      const int got = b.core().reg(base) | (b.core().reg(base + 1) << 8);
      EXPECT_EQ(got, (v * kv) & 0xFFFF);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chips, SxWordConstantProduct, ::testing::ValuesIn(kChips),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sxbench
