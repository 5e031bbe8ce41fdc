// LOOKUP and LOOKDOWN on the chip: every index inside and past the list, byte and word targets,
// list values of every kind, variables and arrays in every placement.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

// Runs LOOKUP and LOOKDOWN statements on the chip from a table of cases, each one built for every
// entry of kLayouts. A case pairs the BASIC text with the inputs to try and two callbacks that
// share nothing but the chip's memory and the input. For each input the test resets, runs to
// Start, lets set write the variables, runs to Done and lets check read them back. A new case
// therefore only needs a table entry, and its set must write whatever its check relies on.
struct Case {
  const char* what;
  const char* consts;
  const char* body;
  // All inputs of a case go through the same built program, one reset apart.
  std::vector<int> inputs;
  std::function<void(PlacedRun&, int)> set;
  std::function<void(PlacedRun&, int)> check;
};

// 90 is none of the values or positions the byte cases can store, so finding it afterwards means
// the target was not written.
constexpr int kKept = 0x5A;       // a target's value before the statement
// The two bytes differ from each other, and a write to just one of them shows as well.
constexpr int kKeptWord = 0x5AA5;

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"LOOKUP into a byte", "", "  LOOKUP i, 10, 20, 30, b\n", {0, 1, 2, 3, 128, 255},
       [](PlacedRun& r, int in) {
         // 128 and 255 have the top bit set: an index compared as signed would count as below 3
         // and be taken as inside the list.
         r.b().set_byte("i", static_cast<std::uint8_t>(in));
         r.b().set_byte("b", kKept);
       },
       [](PlacedRun& r, int in) {
         const int expect[] = {10, 20, 30};
         // The test on in also guards expect, which has no entry for an index past the list.
         EXPECT_EQ(r.b().byte("b"), in < 3 ? expect[in] : kKept);
         EXPECT_EQ(r.b().byte("i"), in);
       }},
      {"LOOKUP of a negative constant", "", "  LOOKUP i, -1, 5, ~1, b\n", {0, 1, 2},
       [](PlacedRun& r, int in) { r.b().set_byte("i", static_cast<std::uint8_t>(in)); },
       [](PlacedRun& r, int in) {
         // Every input is inside the list, so the target needs no value beforehand. In a byte -1
         // is 255 and ~1 is 0xFE.
         const int expect[] = {255, 5, 0xFE};
         EXPECT_EQ(r.b().byte("b"), expect[in]);
       }},
      {"LOOKUP into a word", "NEG CON -5\n", "  LOOKUP i, 0, 300, NEG, -1, 7, d, vv, Start, wv\n",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 255},
       [](PlacedRun& r, int in) {
         r.b().set_byte("i", static_cast<std::uint8_t>(in));
         r.b().set_byte("d", 200);
         r.b().set_word("vv", 65535);
         r.b().set_word("wv", kKeptWord);
       },
       [](PlacedRun& r, int in) {
         // In list order: NEG is 65536 - 5 = 0xFFFB, and the byte d must arrive as 200 with a high
         // byte of 0. The address of Start is asked of the running program, since it belongs to
         // that build.
         const int expect[] = {0, 300, 0xFFFB, 0xFFFF, 7, 200, 65535, r.Label("Start")};
         EXPECT_EQ(r.b().word("wv"), in < 8 ? expect[in] : kKeptWord);
       }},
      // Constants beyond 16 bits, as the assembler computes them (kc5 is 131077, kbig the same
      // known to the compiler): a word target takes their low 16 bits, a byte target their low byte.
      {"LOOKUP of constants beyond 16 bits into a word", "kc0 CON 65535\nkc5 CON kc0*2+7\nkbig CON 131077\n",
       "  LOOKUP i, kc5, -kc5, ~kc5, kbig, -kbig, wv\n", {0, 1, 2, 3, 4, 5},
       [](PlacedRun& r, int in) {
         r.b().set_byte("i", static_cast<std::uint8_t>(in));
         r.b().set_word("wv", kKeptWord);
       },
       [](PlacedRun& r, int in) {
         // 131077 is 0x20005, so its low word is 5, its negative ends in 0xFFFB and its complement
         // in 0xFFFA.
         const int expect[] = {5, 0xFFFB, 0xFFFA, 5, 0xFFFB};
         EXPECT_EQ(r.b().word("wv"), in < 5 ? expect[in] : kKeptWord);
       }},
      {"LOOKUP of constants only the assembler knows into a byte", "kc0 CON 65535\nkc5 CON kc0*2+7\nkc1 CON 2+3\n",
       "  LOOKUP i, kc5, -kc5, ~kc5, kc1, b\n", {0, 1, 2, 3, 4},
       [](PlacedRun& r, int in) {
         r.b().set_byte("i", static_cast<std::uint8_t>(in));
         r.b().set_byte("b", kKept);
       },
       [](PlacedRun& r, int in) {
         const int expect[] = {5, 0xFB, 0xFA, 5};
         EXPECT_EQ(r.b().byte("b"), in < 4 ? expect[in] : kKept);
       }},
      {"LOOKDOWN of constants only the assembler knows", "kc0 CON 65535\nkc5 CON kc0*2+7\nkc1 CON 2+1\n",
       "  LOOKDOWN b, kc1, kc5, -kc5, r\n", {3, 5, 0xFB, 0, 255},
       [](PlacedRun& r, int in) {
         // The byte is matched against low bytes: kc1 is 3, kc5 gives 5 and -kc5 gives 0xFB, at
         // positions 0, 1 and 2.
         r.b().set_byte("b", static_cast<std::uint8_t>(in));
         r.b().set_byte("r", kKept);
       },
       [](PlacedRun& r, int in) { EXPECT_EQ(r.b().byte("r"), in == 3 ? 0 : in == 5 ? 1 : in == 0xFB ? 2 : kKept); }},
      {"LOOKUP with a word index", "", "  LOOKUP vv, 1, 2, b\n", {0, 1, 2, 255, 256, 257, 32768, 65535},
       [](PlacedRun& r, int in) {
         // 256 and 257 have low bytes 0 and 1, so a test of the low byte alone would wrongly pick
         // 1 or 2.
         r.b().set_word("vv", static_cast<std::uint16_t>(in));
         r.b().set_byte("b", kKept);
       },
       [](PlacedRun& r, int in) { EXPECT_EQ(r.b().byte("b"), in == 0 ? 1 : in == 1 ? 2 : kKept); }},
      {"LOOKUP into a word with a word index", "", "  LOOKUP vv, 1, 2, wv\n", {0, 1, 2, 256, 257, 65535},
       [](PlacedRun& r, int in) {
         r.b().set_word("vv", static_cast<std::uint16_t>(in));
         r.b().set_word("wv", kKeptWord);
       },
       [](PlacedRun& r, int in) { EXPECT_EQ(r.b().word("wv"), in == 0 ? 1 : in == 1 ? 2 : kKeptWord); }},
      {"LOOKUP with elements", "", "  LOOKUP buf(3), buf(1), b, wv, buf(i)\n", {0, 1, 2, 3},
       [](PlacedRun& r, int in) {
         // buf(3) is the index and buf(i), with i at 2, the target; the three values between them
         // form the list.
         r.SetAt("buf", 3, static_cast<std::uint8_t>(in));
         r.SetAt("buf", 1, 77);
         r.SetAt("buf", 2, kKept);
         r.b().set_byte("b", 88);
         // A byte target takes only the low byte, 0x99.
         r.b().set_word("wv", 0x1299);
         r.b().set_byte("i", 2);
       },
       [](PlacedRun& r, int in) {
         const int expect[] = {77, 88, 0x99, kKept};
         EXPECT_EQ(r.At("buf", 2), expect[in]);
       }},
      {"LOOKUP into a two-byte array", "", "  LOOKUP buf(i), 1000, 5, pa\n", {0, 1, 2},
       [](PlacedRun& r, int in) {
         r.b().set_byte("i", 1);
         r.SetAt("buf", 1, static_cast<std::uint8_t>(in));
         r.SetAt("pa", 0, 0x11);
         r.SetAt("pa", 1, 0x22);
       },
       [](PlacedRun& r, int in) {
         const int expect[] = {1000, 5, 0x2211};
         // The low byte comes first: 1000 is 0x03E8, so pa(0) gets 0xE8 and pa(1) gets 3. Storing
         // 5 must also clear the 0x22 in pa(1).
         EXPECT_EQ(r.At("pa", 0) | (r.At("pa", 1) << 8), expect[in]);
       }},
      {"LOOKDOWN into a byte", "", "  LOOKDOWN b, 5, 7, 5, r\n", {5, 7, 9, 0, 255},
       [](PlacedRun& r, int in) {
         // 5 stands at positions 0 and 2 and the result is 2: the last match wins.
         r.b().set_byte("b", static_cast<std::uint8_t>(in));
         r.b().set_byte("r", kKept);
       },
       [](PlacedRun& r, int in) { EXPECT_EQ(r.b().byte("r"), in == 5 ? 2 : in == 7 ? 1 : kKept); }},
      {"LOOKDOWN of an element into a word", "", "  LOOKDOWN buf(i), 0, -1, d, 128, wv\n", {0, 255, 200, 128, 1},
       [](PlacedRun& r, int in) {
         r.b().set_byte("i", 3);
         r.SetAt("buf", 3, static_cast<std::uint8_t>(in));
         r.b().set_byte("d", 200);
         r.b().set_word("wv", kKeptWord);
       },
       [](PlacedRun& r, int in) {
         // The constant -1 matches a byte of 255. A match must write both bytes of wv, so position
         // 1 reads 0x0001 and not 0x5A01.
         const int expect = in == 0 ? 0 : in == 255 ? 1 : in == 200 ? 2 : in == 128 ? 3 : kKeptWord;
         EXPECT_EQ(r.b().word("wv"), expect);
       }},
      {"LOOKDOWN into an element", "", "  LOOKDOWN b, 1, 2, buf(i)\n", {1, 2, 3},
       [](PlacedRun& r, int in) {
         r.b().set_byte("b", static_cast<std::uint8_t>(in));
         r.b().set_byte("i", 1);
         r.SetAt("buf", 1, kKept);
       },
       [](PlacedRun& r, int in) { EXPECT_EQ(r.At("buf", 1), in == 1 ? 0 : in == 2 ? 1 : kKept); }},
  };
  return cases;
}

TEST(SxLookup, EveryFormOnEveryLayout) {
  for (const Layout& layout : kLayouts) {
    for (const Case& c : Cases()) {
      // The try sits inside the case loop: a BenchError ends the remaining inputs of this case
      // only, and the next case still runs.
      try {
        PlacedRun r(layout, c.consts, c.body, "");
        for (int in : c.inputs) {
          SCOPED_TRACE(std::string(layout.name) + ": " + c.what + ", input " + std::to_string(in));
          r.b().reset();
          r.b().run_until("Start");
          // Set at Start and not before the run, so that code ahead of Start cannot overwrite the
          // values.
          c.set(r, in);
          r.b().run_until("Done");
          c.check(r, in);
        }
      } catch (const BenchError& e) {
        // The scoped trace is already gone here, so the message names the layout and the case
        // itself.
        ADD_FAILURE() << layout.name << ": " << c.what << ": " << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
