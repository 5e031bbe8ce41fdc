// GET and PUT on the chip: lists of constants, texts, variables and elements, whole arrays, and
// the block forms, with the variables and arrays in every placement; in a bank-spread array
// every byte must land at its own address.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

// One program fragment and its test. The set step runs once the program stands at Start and the
// check step once it stands at Done, so set supplies the inputs of body and check reads its
// results. The consts text is declarations, empty when a case needs none.
struct Case {
  const char* what;
  bool block;  // the block form copies consecutive addresses: not run on bank-spread arrays
  const char* consts;
  const char* body;
  std::function<void(PlacedRun&)> set;
  std::function<void(PlacedRun&)> check;
};

// Loads p with the low 8 bits of the address of buf(0). Cases that GET through p need this before
// the body runs.
void PointAtBuf(PlacedRun& r) { r.b().set_byte("p", static_cast<std::uint8_t>(r.Addr("buf", 0))); }

// Compares just the leading elements, as many as bytes holds; later elements of buf are not looked
// at. Reading goes through At, element by element, so a spread buf is followed too.
void ExpectBuf(PlacedRun& r, const std::vector<int>& bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    EXPECT_EQ(r.At("buf", static_cast<int>(k)), bytes[k]) << "buf(" << k << ")";
  }
}

// The byte k places after variable a (the block forms copy consecutive addresses).
int After(PlacedRun& r, const char* name, int k) { return r.b().core().reg(r.Var(name) + k); }

// Expected bytes follow one rule: a constant that fits a byte, such as -1 or 255, takes one
// element, a larger one takes two, low byte first. So -300 is $FED4 and gives $D4, $FE, and 70000
// is $11170, keeps $1170 and gives $70, $11.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"PUT constants, GET them back", false, "", "  PUT buf, 7, 7, 0, 0, 1000\n  GET buf, a, b, e, d, wv\n", PointAtBuf,
       [](PlacedRun& r) {
         // 1000 is $03E8, so it fills buf(4) with $E8 and buf(5) with $03.
         ExpectBuf(r, {7, 7, 0, 0, 0xE8, 0x03});
         EXPECT_EQ(r.b().byte("a"), 7);
         EXPECT_EQ(r.b().byte("b"), 7);
         EXPECT_EQ(r.b().byte("e"), 0);
         EXPECT_EQ(r.b().byte("d"), 0);
         EXPECT_EQ(r.b().word("wv"), 1000);
       }},
      {"PUT a text, GET a block", true, "", "  PUT buf, \"HELLO\"\n  GET p, a TO i\n", PointAtBuf,
       [](PlacedRun& r) {
         const std::string hello = "HELLO";
         // The length of the block comes from the addresses of a and i, not from a fixed count. It
         // must stay within the five letters of the text.
         for (int k = 0; k <= r.Var("i") - r.Var("a"); ++k) {
           EXPECT_EQ(r.At("buf", k), hello[static_cast<std::size_t>(k)]);
           EXPECT_EQ(After(r, "a", k), hello[static_cast<std::size_t>(k)]);
         }
       }},
      {"GET a whole array and the byte after it", false, "", "  GET buf, pa, e\n",
       [](PlacedRun& r) {
         PointAtBuf(r);
         for (int k = 0; k < 4; ++k) r.SetAt("buf", k, static_cast<std::uint8_t>(k + 1));
       },
       [](PlacedRun& r) {
         // The array takes two of the bytes 1, 2, 3, 4, so e must receive the 3 and the 4 stays
         // unread.
         EXPECT_EQ(r.At("pa", 0), 1);
         EXPECT_EQ(r.At("pa", 1), 2);
         EXPECT_EQ(r.b().byte("e"), 3);
       }},
      {"PUT a word constant across a window", false, "", "  PUT buf, 7, 1000, 9\n  GET buf, a, wv\n  PUT pa, vv\n",
       [](PlacedRun& r) { r.b().set_word("vv", 0xBEEF); },
       [](PlacedRun& r) {
         // The word starts at the odd element 1, so its two bytes can fall on either side of a
         // window's end.
         ExpectBuf(r, {7, 0xE8, 0x03, 9});
         EXPECT_EQ(r.b().byte("a"), 7);
         EXPECT_EQ(r.b().word("wv"), 1000);
         EXPECT_EQ(r.At("pa", 0), 0xEF);
         EXPECT_EQ(r.At("pa", 1), 0xBE);
       }},
      {"signs and the value W holds", false, "NEG CON -5\nWC WCON 1\n", "  PUT buf, -1, 5, NEG, ~1, 255, -1, -300\n",
       [](PlacedRun&) {}, [](PlacedRun& r) { ExpectBuf(r, {0xFF, 5, 0xFB, 0xFE, 0xFF, 0xFF, 0xD4, 0xFE}); }},
      {"constants only the assembler knows, beyond 16 bits", false, "kw WCON 65535\nkbig CON kw * 3\n",
       "  PUT buf, kbig, -kbig, ~kbig\n", [](PlacedRun&) {},
       [](PlacedRun& r) { ExpectBuf(r, {0xFD, 0xFF, 0x03, 0x00, 0x02, 0x00}); }},
      {"known constants beyond 16 bits write their low 16 bits", false, "K70 CON 70000\n",
       "  PUT buf, 70000, K70, -70000, ~70000\n", [](PlacedRun&) {},
       [](PlacedRun& r) { ExpectBuf(r, {0x70, 0x11, 0x70, 0x11, 0x90, 0xEE, 0x8F, 0xEE}); }},
      {"PUT variables and elements", false, "",
       "  PUT buf, a, wv, buf(7), pa(i), vv\n  GET buf, e, ptr, d, r, i\n",
       [](PlacedRun& r) {
         PointAtBuf(r);
         r.b().set_byte("a", 0x11);
         r.b().set_word("wv", 0x3322);
         // The list writes seven bytes, buf(0) to buf(6), so buf(7) can be a source without being
         // overwritten first.
         r.SetAt("buf", 7, 0x44);
         r.SetAt("pa", 1, 0x55);
         r.b().set_byte("i", 1);
         r.b().set_word("vv", 0x7766);
       },
       [](PlacedRun& r) {
         ExpectBuf(r, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
         EXPECT_EQ(r.b().byte("e"), 0x11);
         EXPECT_EQ(r.b().word("ptr"), 0x3322);
         EXPECT_EQ(r.b().byte("d"), 0x44);
         EXPECT_EQ(r.b().byte("r"), 0x55);
         // i was 1 to select pa(1) in the PUT; the GET then replaces it as its last target.
         EXPECT_EQ(r.b().byte("i"), 0x66);
       }},
      {"GET into elements", false, "", "  GET buf, pa(i), buf(7), pa(0)\n",
       [](PlacedRun& r) {
         PointAtBuf(r);
         r.b().set_byte("i", 1);
         for (int k = 0; k < 3; ++k) r.SetAt("buf", k, static_cast<std::uint8_t>(0xA0 + k));
       },
       [](PlacedRun& r) {
         // Bytes go out in list order, not address order: the first one lands in pa(1).
         EXPECT_EQ(r.At("pa", 1), 0xA0);
         EXPECT_EQ(r.At("buf", 7), 0xA1);
         EXPECT_EQ(r.At("pa", 0), 0xA2);
       }},
      {"PUT a whole array", false, "", "  PUT buf, 1, pa, 4\n",
       [](PlacedRun& r) {
         r.SetAt("pa", 0, 2);
         r.SetAt("pa", 1, 3);
       },
       [](PlacedRun& r) { ExpectBuf(r, {1, 2, 3, 4}); }},
      {"GET through a pointer", false, "", "  GET p, e, d\n  GET ptr, wv\n",
       [](PlacedRun& r) {
         PointAtBuf(r);
         // Unlike p, ptr is a word and holds the address in 16 bits.
         r.b().set_word("ptr", static_cast<std::uint16_t>(r.Addr("buf", 0)));
         r.SetAt("buf", 0, 0x12);
         r.SetAt("buf", 1, 0x34);
       },
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("e"), 0x12);
         EXPECT_EQ(r.b().byte("d"), 0x34);
         // The second GET starts again at buf(0), so $12 becomes the low byte and $34 the high
         // one.
         EXPECT_EQ(r.b().word("wv"), 0x3412);
       }},
      {"GET a block from an array", false, "", "  GET buf, a TO i\n",
       [](PlacedRun& r) {
         for (int k = 0; k < 5; ++k) r.SetAt("buf", k, static_cast<std::uint8_t>(0x30 + k));
       },
       [](PlacedRun& r) {
         for (int k = 0; k <= r.Var("i") - r.Var("a"); ++k) EXPECT_EQ(After(r, "a", k), 0x30 + k);
       }},
      {"PUT a block", false, "", "  PUT buf, a TO e\n",
       [](PlacedRun& r) {
         // Filled by address from a onward with 9, 8, 7, whatever variables lie there.
         for (int k = 0; k < 3; ++k) r.b().core().set_reg(r.Var("a") + k, static_cast<std::uint8_t>(9 - k));
       },
       [](PlacedRun& r) {
         for (int k = 0; k < 3; ++k) EXPECT_EQ(r.At("buf", k), 9 - k);
       }},
  };
  return cases;
}

TEST(SxGetPut, EveryFormOnEveryLayout) {
  for (const Layout& layout : kLayouts) {
    for (const Case& c : Cases()) {
      // The match is on the layout's name, so a spread layout must keep that word in it. Block
      // cases that name buf itself leave the flag false and run there too.
      if (c.block && std::string(layout.name).find("spread") != std::string::npos) continue;
      SCOPED_TRACE(std::string(layout.name) + ": " + c.what);
      try {
        PlacedRun r(layout, c.consts, c.body, "");
        r.b().run_until("Start");
        c.set(r);
        r.b().run_until("Done");
        c.check(r);
      } catch (const BenchError& e) {
        // A bench error fails this one case, and the loops go on with the next.
        ADD_FAILURE() << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
