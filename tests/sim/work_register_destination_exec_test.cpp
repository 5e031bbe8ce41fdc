// The work registers as a word destination run on the chip: a function's two-byte result lands
// in every pair of them, whichever byte it overlaps, a shift counts down in a work register apart
// from them, and the statements whose code needs no other work register keep working into them,
// on SX28 and SX52.
#include <gtest/gtest.h>

#include <string>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;
using vortel::testing::ProgramHeader;

struct Case {
  const char* statement;  // into the work register pair named by dest
  const char* dest;
  int (*want)(int y, int q);
};

int Identity(int y, int) { return y; }
int Sum(int y, int q) { return (y + q) & 0xFFFF; }
int Product(int, int) { return 21; }
int Left(int y, int q) { return (q & 0xFF) >= 16 ? 0 : (y << (q & 0xFF)) & 0xFFFF; }
int Right(int y, int q) { return (q & 0xFF) >= 16 ? 0 : y >> (q & 0xFF); }

const Case kCases[] = {
    {"__WPARAM12 = Echo y", "__WPARAM12", Identity},
    {"__WPARAM23 = Echo y", "__WPARAM23", Identity},
    {"__WPARAM34 = Echo y", "__WPARAM34", Identity},
    {"__WPARAM45 = Echo y", "__WPARAM45", Identity},
    {"__WPARAM23 = y + q", "__WPARAM23", Sum},
    {"__WPARAM12 = 3 * 7", "__WPARAM12", Product},
    // The shift count runs down in a work register apart from x.
    {"__WPARAM12 = y << q", "__WPARAM12", Left},
    {"__WPARAM12 = y >> cnt", "__WPARAM12", Right},
    {"__WPARAM12 = y << arr(i)", "__WPARAM12", Left},
    {"__WREMAINDER = y >> arr(i)", "__WREMAINDER", Right},
    {"__WPARAM23 = y << cnt", "__WPARAM23", Left},
};

TEST(SxWorkRegisterDestination, ResultsLandInEveryPair) {
  for (const Chip& chip : kChips) {
    std::string labels;
    std::string body;
    for (size_t k = 0; k < std::size(kCases); ++k) {
      labels += ", C" + std::to_string(k);
      body += "C" + std::to_string(k) + ":\n  " + kCases[k].statement + "\n  res = " + kCases[k].dest +
              "\n  GOTO Done\n";
    }
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(ProgramHeader(chip) +
                                "y VAR WORD\nq VAR WORD\nres VAR WORD\nsel VAR BYTE\ncnt VAR BYTE\ni VAR BYTE\narr VAR BYTE(4)\n"
                                "Echo FUNC 2, 2\n"
                                "PROGRAM Start\nStart:\n  BRANCH sel" +
                                labels + "\n  GOTO Done\n" + body +
                                "Done:\n  NOP\n  END\nFUNC Echo\n  RETURN __PARAM1, __PARAM2\nENDFUNC\n");
    for (size_t k = 0; k < std::size(kCases); ++k) {
      for (int y : {0, 1, 255, 256, 32767, 32768, 65535}) {
        for (int q : {0, 1, 7, 8, 15, 16, 0x1203}) {
          b.reset();
          b.run_until("Start");
          b.set_byte("sel", static_cast<uint8_t>(k));
          b.set_word("y", static_cast<uint16_t>(y));
          b.set_word("q", static_cast<uint16_t>(q));
          b.set_byte("cnt", static_cast<uint8_t>(q));
          b.set_byte("i", 2);
          b.core().set_reg(b.program().find("arr")->value + 2, static_cast<uint8_t>(q));
          b.run_until("Done");
          EXPECT_EQ(b.word("res"), kCases[k].want(y, q)) << kCases[k].statement << " with " << y << ", " << q;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
