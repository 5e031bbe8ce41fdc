// Program-memory tables on the chip: DATA, WDATA and CDATA read back by READ, READINC, CREAD and
// CREADINC in every address form, on an SX28 and an SX52, with the variables in the global
// registers, in a bank window, and (SX28) arrays spread across bank windows. The bench faults
// every direct access that reaches another bank than its source named.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

// A case is BASIC source in three pieces plus two callbacks. The test joins the pieces into a
// program for each layout, runs it to Start, calls set to load variables, runs it to Done and
// calls check on what the body left. The same case runs under each layout, so callbacks reach
// variables by name through PlacedRun and take table addresses from Label instead of fixed
// numbers.
struct Case {
  const char* what;
  const char* consts;
  const char* body;
  const char* data;
  // Pointers are filled in here and not in the BASIC text, because a label's address is known only
  // once the program has been built.
  std::function<void(PlacedRun&)> set;
  std::function<void(PlacedRun&)> check;
};

// Cases that use this still depend on the state at Start: READINC tbl + i must find i at 0 to
// begin at the table's first byte.
void None(PlacedRun&) {}

std::uint16_t Word(PlacedRun& r, const char* name) { return r.b().word(name); }

// The table is built on the first call and shared by the layouts, so the callbacks must keep no
// state between runs.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"DATA 1, 2, 300 read into bytes and a word", "", "  READ tbl, a, b, wv\n", "tbl:\n  DATA 1, 2, 300\n",
       None,
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("a"), 1);
         EXPECT_EQ(r.b().byte("b"), 2);
         EXPECT_EQ(Word(r, "wv"), 300);
       }},
      {"single label forms", "", "  READ tbl, b\n  READ tbl, wv\n", "tbl:\n  DATA 255, 128\n", None,
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("b"), 255);
         // A word target takes two table bytes, low byte first: 255 + (128 << 8) is 0x80FF.
         EXPECT_EQ(Word(r, "wv"), 0x80FF);
       }},
      {"READINC with a byte offset, twice", "", "  READINC tbl + i, a, b\n  e = a\n  d = b\n  READINC tbl + i, a, b\n",
       "tbl:\n  DATA 1, 2, 3, 4\n", None,
       [](PlacedRun& r) {
         // The first pair was copied to e and d before the second READINC overwrote a and b. The
         // offset i goes 0, 2, 4, one step for each byte read.
         EXPECT_EQ(r.b().byte("e"), 1);
         EXPECT_EQ(r.b().byte("d"), 2);
         EXPECT_EQ(r.b().byte("a"), 3);
         EXPECT_EQ(r.b().byte("b"), 4);
         EXPECT_EQ(r.b().byte("i"), 4);
       }},
      {"READINC with a word offset across a page of 256", "", "  READINC tbl + vv, a\n  READ tbl + vv, b\n",
       "before:\n  DATA 9\ntbl:\n  DATA 7\n", [](PlacedRun& r) { r.b().set_word("vv", 0xFFFF); },
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("a"), 9);  // tbl - 1
         // The offset wraps at 16 bits: 0xFFFF + 1 is 0, so the READ that follows lands on tbl
         // itself and finds 7.
         EXPECT_EQ(Word(r, "vv"), 0);
         EXPECT_EQ(r.b().byte("b"), 7);
       }},
      {"WDATA of a negative constant keeps its high byte", "NEG CON -5\n", "  READ tbl, wv, vv\n",
       "before:\n  DATA 9\ntbl:\n  WDATA 1, NEG\n", None,
       [](PlacedRun& r) {
         EXPECT_EQ(Word(r, "wv"), 1);
         // -5 is 0xFFFB in 16 bits, stored as 0xFB then 0xFF. Losing the high byte would give
         // 0x00FB here.
         EXPECT_EQ(Word(r, "vv"), 0xFFFB);
       }},
      {"a negative constant offset reads before the label", "M1 CON -1\n", "  READ tbl + M1, a\n",
       "before:\n  DATA 9\ntbl:\n  DATA 1\n", None, [](PlacedRun& r) { EXPECT_EQ(r.b().byte("a"), 9); }},
      {"DATA and WDATA signs and a label", "BIG CON -300\n", "  READ tbl, wv, vv, a, b, e\n  READ tbl2, ptr, d, i\n",
       "tbl:\n  DATA -300, -1, ~1, 5\n  DATA 3\ntbl2:\n  DATA tbl2, BIG, 7\n",
       None,
       [](PlacedRun& r) {
         // -300 does not fit one byte, so DATA stores 0xD4 then 0xFE, and the values after it move
         // up by one word.
         EXPECT_EQ(Word(r, "wv"), 0xFED4);
         // -1 and ~1 take one byte each and so share vv: 0xFF is its low half, 0xFE its high half.
         EXPECT_EQ(r.b().word("vv") & 0xFF, 0xFF);
         EXPECT_EQ(r.b().word("vv") >> 8, 0xFE);
         EXPECT_EQ(r.b().byte("a"), 5);
         EXPECT_EQ(r.b().byte("b"), 3);
         // A label in DATA takes two bytes, low first. That puts the two bytes of BIG in d and i
         // and leaves the 7 unread.
         EXPECT_EQ(Word(r, "ptr"), r.Label("tbl2"));
         EXPECT_EQ(r.b().byte("d"), 0xD4);  // a constant below -255 keeps its high byte
         EXPECT_EQ(r.b().byte("i"), 0xFE);
       }},
      // Constants beyond 16 bits (KB is 16777988, KX 131077): each byte of their low 16 bits in
      // its word, which CREAD reads as that byte too.
      {"constants beyond 16 bits", "kc0 CON 65535\nKB CON 1 << 24 + 772\nKX CON kc0*2+7\n",
       "  READ tbl, wv, vv, ptr, a, b\n  CREAD tbl + 5, pa\n",
       "tbl:\n  DATA KB, -KB\n  WDATA KX, ~KX\n", None,
       [](PlacedRun& r) {
         // KB is 0x01000304, of which the low 16 bits are stored as 0x04, 0x03. Its negative ends
         // in 0xFCFC.
         EXPECT_EQ(Word(r, "wv"), 0x0304);
         EXPECT_EQ(Word(r, "vv"), 0xFCFC);
         EXPECT_EQ(Word(r, "ptr"), 0x0005);
         EXPECT_EQ(r.b().byte("a"), 0xFA);
         EXPECT_EQ(r.b().byte("b"), 0xFF);
         EXPECT_EQ(r.At("pa", 0) | (r.At("pa", 1) << 8), 0) << "the high byte of KX alone";
       }},
      {"known constants beyond 16 bits in one word each", "", "  READ tbl, a, b, wv\n  CREAD tbl2, vv\n",
       "tbl:\n  DATA 131077, -131077\n  WDATA 65537\ntbl2:\n  CDATA 65537\n", None,
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("a"), 5);
         // Each literal fills a single word, so b gets the low byte of -131077. If 131077 took two
         // words, b would be 0.
         EXPECT_EQ(r.b().byte("b"), 0xFB);
         EXPECT_EQ(Word(r, "wv"), 1);
         EXPECT_EQ(Word(r, "vv"), 1);
       }},
      {"constant offsets only the assembler knows", "kc0 CON 65535\nKO CON kc0*2+3\nKM CON 0-1\n",
       "  READ tbl + KO, a\n  READ tbl + KM, b\n", "before:\n  DATA 9\ntbl:\n  DATA 1, 2\n", None,
       [](PlacedRun& r) {
         // KO is 131073, or 1 in its low 16 bits, so the read is from tbl + 1. KM is -1 and
         // reaches the byte before tbl.
         EXPECT_EQ(r.b().byte("a"), 2);
         EXPECT_EQ(r.b().byte("b"), 9);
       }},
      {"fractional constants, most significant byte first", "F CON #1.5\n", "  READ tbl, wv, vv, ptr, a, b, e\n",
       "tbl:\n  DATA F, -F\n  WDATA ~F\n", None,
       [](PlacedRun& r) {
         // 1.5 is $3FC00000 as a 32-bit float. Stored from the top it is $3F, $C0, $00, $00, and a
         // word read takes $3F as its low byte. Negation changes only the sign bit, which turns
         // $3F into $BF.
         EXPECT_EQ(Word(r, "wv"), 0xC03F);
         EXPECT_EQ(Word(r, "vv"), 0x0000);
         EXPECT_EQ(Word(r, "ptr"), 0xC0BF);
         EXPECT_EQ(r.b().byte("a"), 0x00);
         EXPECT_EQ(r.b().byte("b"), 0x00);
         EXPECT_EQ(r.b().byte("e"), 0xC0);  // ~F's first byte
       }},
      {"word pointer: READ keeps it, READINC moves it", "", "  READ ptr, vv\n  READINC ptr, wv\n  READINC ptr, a\n",
       "  DATA 0\ntbl:\n  DATA 1, 2, 3\n", [](PlacedRun& r) { r.b().set_word("ptr", static_cast<std::uint16_t>(r.Label("tbl"))); },
       [](PlacedRun& r) {
         EXPECT_EQ(Word(r, "vv"), 0x0201);
         // Equal to vv only if the READ before it left ptr alone. The pointer then moves by 2 for
         // the word and 1 for the byte.
         EXPECT_EQ(Word(r, "wv"), 0x0201);
         EXPECT_EQ(r.b().byte("a"), 3);
         EXPECT_EQ(Word(r, "ptr"), r.Label("tbl") + 3);
       }},
      {"word pointer across a low byte of 255", "", "  READ ptr, wv\n  READINC ptr, vv\n", "tbl:\n  DATA 1\n",
       [](PlacedRun& r) { r.b().set_word("ptr", static_cast<std::uint16_t>(r.Label("tbl") | 0xFF)); },
       [](PlacedRun& r) {
         // The bytes past the table are code; what matters is that both forms read the same two
         // words and only READINC moves the pointer.
         EXPECT_EQ(Word(r, "wv"), Word(r, "vv"));
         // Setting the low byte to 255 puts the second byte in the next page of 256, so the
         // increment has to carry into the high byte of ptr.
         EXPECT_EQ(Word(r, "ptr"), (r.Label("tbl") | 0xFF) + 2);
       }},
      {"pointer list and a WCON block", "WC WCON $31\n", "  READINC ptr, a, b\n  READ ptr, WC, e\n",
       "tbl:\n  DATA 1, 2, 3, 4, 5\n", [](PlacedRun& r) { r.b().set_word("ptr", static_cast<std::uint16_t>(r.Label("tbl"))); },
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("a"), 1);
         EXPECT_EQ(r.b().byte("b"), 2);
         // The WCON target is filled as a word at $31 and $32. It takes 3 and 4 because READINC
         // had already moved ptr past 1 and 2.
         EXPECT_EQ(r.b().core().reg(0x31), 3);
         EXPECT_EQ(r.b().core().reg(0x32), 4);
         EXPECT_EQ(r.b().byte("e"), 5);
         EXPECT_EQ(Word(r, "ptr"), r.Label("tbl") + 2);
       }},
      {"pair: READ keeps it, READINC moves it", "", "  READ a + b, wv\n  READINC a + b, vv\n  READINC a + b, e, d\n",
       "tbl:\n  DATA 1, 2, 3, 4\n",
       [](PlacedRun& r) {
         // In a pair the first name holds the high byte and the second the low byte, the reverse
         // of a pointer held in an array.
         r.b().set_byte("a", static_cast<std::uint8_t>(r.Label("tbl") >> 8));
         r.b().set_byte("b", static_cast<std::uint8_t>(r.Label("tbl")));
       },
       [](PlacedRun& r) {
         EXPECT_EQ(Word(r, "wv"), 0x0201);
         EXPECT_EQ(Word(r, "vv"), 0x0201);
         EXPECT_EQ(r.b().byte("e"), 3);
         EXPECT_EQ(r.b().byte("d"), 4);
         EXPECT_EQ((r.b().byte("a") << 8) | r.b().byte("b"), r.Label("tbl") + 4);
       }},
      {"array targets", "", "  READ tbl, buf(2)\n  READ tbl, a, buf(i), pa\n  READ tbl2, buf\n",
       "tbl:\n  DATA 5, 6, 7, 8\ntbl2:\n  DATA 9, 10\n", [](PlacedRun& r) { r.b().set_byte("i", 3); },
       [](PlacedRun& r) {
         EXPECT_EQ(r.b().byte("a"), 5);
         // An indexed element takes one byte, while a bare array name takes two, into elements 0
         // and 1. With i at 3 the second READ therefore spends 5 on a, 6 on buf(3), and 7 and 8 on
         // pa.
         EXPECT_EQ(r.At("buf", 2), 5);
         EXPECT_EQ(r.At("buf", 3), 6);
         EXPECT_EQ(r.At("pa", 0), 7);
         EXPECT_EQ(r.At("pa", 1), 8);
         EXPECT_EQ(r.At("buf", 0), 9);
         EXPECT_EQ(r.At("buf", 1), 10);
       }},
      {"a pointer held in an array", "", "  READ pa, wv\n  READINC pa, vv\n  READINC pa, a\n  READINC pa, buf\n",
       "tbl:\n  DATA 1, 2, 3, 4, 5\n",
       [](PlacedRun& r) {
         // The start lies 254 words past tbl, beyond its five bytes. When tbl has a low byte of 0,
         // the pointer runs from $FE to $03 and must carry into pa(1).
         r.SetAt("pa", 0, static_cast<std::uint8_t>(r.Label("tbl") + 0xFE));
         r.SetAt("pa", 1, static_cast<std::uint8_t>((r.Label("tbl") + 0xFE) >> 8));
       },
       [](PlacedRun& r) {
         const int at = r.Label("tbl") + 0xFE + 5;  // pointer after 2 + 1 + 2 bytes
         // What lies there is not set by this case, so the two reads are compared with each other
         // and not with fixed values.
         EXPECT_EQ(Word(r, "wv"), Word(r, "vv"));
         EXPECT_EQ(r.At("pa", 0) | (r.At("pa", 1) << 8), at);
       }},
      {"CDATA read whole: labels, offsets, pointers", "", "  CREAD tbl, wv\n  CREADINC tbl + i, a, b, e\n  CREAD tbl2, pa\n  CREADINC ptr, vv\n  CREADINC tbl2 + d, buf\n",
       "tbl:\n  CDATA 4095, $123, $456\ntbl2:\n  CDATA $ABC, $DEF\n",
       [](PlacedRun& r) { r.b().set_word("ptr", static_cast<std::uint16_t>(r.Label("tbl2") + 1)); },
       [](PlacedRun& r) {
         EXPECT_EQ(Word(r, "wv"), 0x0FFF);
         // A byte target keeps the low 8 bits of a 12-bit word, $FFF giving 0xFF, and still uses
         // up the whole word. Three targets therefore move i by 3.
         EXPECT_EQ(r.b().byte("a"), 0xFF);
         EXPECT_EQ(r.b().byte("b"), 0x23);
         EXPECT_EQ(r.b().byte("e"), 0x56);
         EXPECT_EQ(r.b().byte("i"), 3);
         EXPECT_EQ(r.At("pa", 0), 0xBC);
         EXPECT_EQ(r.At("pa", 1), 0x0A);
         EXPECT_EQ(Word(r, "vv"), 0x0DEF);
         EXPECT_EQ(Word(r, "ptr"), r.Label("tbl2") + 2);
         EXPECT_EQ(r.At("buf", 0), 0xBC);
         EXPECT_EQ(r.At("buf", 1), 0x0A);
         // CREADINC counts program words: buf received two bytes, but both came from the one word
         // $ABC, so d moves by 1.
         EXPECT_EQ(r.b().byte("d"), 1);
       }},
      {"CREADINC through a pointer in an array", "", "  CREADINC pa, wv\n  CREADINC pa, buf\n  CREADINC pa, buf(i)\n",
       "tbl:\n  CDATA $111, $222, $333\n",
       [](PlacedRun& r) {
         r.SetAt("pa", 0, static_cast<std::uint8_t>(r.Label("tbl")));
         r.SetAt("pa", 1, static_cast<std::uint8_t>(r.Label("tbl") >> 8));
         r.b().set_byte("i", 2);
       },
       [](PlacedRun& r) {
         EXPECT_EQ(Word(r, "wv"), 0x111);
         EXPECT_EQ(r.At("buf", 0), 0x22);
         EXPECT_EQ(r.At("buf", 1), 0x02);
         // buf(i) is a single element, so $333 loses its top digit, whereas the bare buf above
         // kept both parts of $222.
         EXPECT_EQ(r.At("buf", 2), 0x33);
         EXPECT_EQ(r.At("pa", 0) | (r.At("pa", 1) << 8), r.Label("tbl") + 3);
       }},
  };
  return cases;
}

TEST(SxTables, EveryFormOnEveryLayout) {
  for (const Layout& layout : kLayouts) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(layout.name) + ": " + c.what);
      try {
        // A new run for each layout and case keeps variables and pointers from carrying over into
        // the next one.
        PlacedRun r(layout, c.consts, c.body, c.data);
        r.b().run_until("Start");
        // This has to come between the two runs: the body's reads use the values loaded here.
        c.set(r);
        r.b().run_until("Done");
        c.check(r);
      } catch (const BenchError& e) {
        // Catching the bench's error inside the loops turns a fault into a failure of this case
        // alone, and the remaining cases and layouts still run.
        ADD_FAILURE() << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
