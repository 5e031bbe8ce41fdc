// RANDOM on the chip: the byte and word sequences from their boundary seeds, seeds and results
// in variables and elements, each in its own bank, and word seeds spread across bank windows.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

// The model of the byte step, which the cast keeps modulo 256: from 123, 5 * 123 + 123 = 738 gives
// 226.
std::uint8_t NextByte(std::uint8_t s) { return static_cast<std::uint8_t>(5 * s + 123); }

// The model of the word step: a left shift by one whose incoming bit 0 is the XOR of bits 15, 14,
// 12 and 3. For 0x1234 only bit 12 is set among them, so 0x2468 becomes 0x2469.
std::uint16_t NextWord(std::uint16_t s) {
  // Zero would shift to zero forever, so it is replaced first; a seed of 0 therefore gives 0xFE01.
  if (s == 0) s = 0xFF00;
  int hi = s >> 8;
  const int lo = s & 0xFF;
  // The XOR gathers in bit 7 of hi. The flips leave the tested bits 6 and 4 alone, and the changed
  // bit 7 drops out of nhi below, so it reaches the result only as the carry.
  if (hi & 0x40) hi ^= 0x80;
  if (hi & 0x10) hi ^= 0x80;
  if (lo & 0x08) hi ^= 0x80;
  const int carry = hi >> 7;
  const int nlo = ((lo << 1) | carry) & 0xFF;
  const int nhi = ((hi << 1) | (lo >> 7)) & 0xFF;
  return static_cast<std::uint16_t>((nhi << 8) | nlo);
}

const int kByteSeeds[] = {0, 1, 127, 128, 255};
const int kWordSeeds[] = {0, 1, 127, 128, 255, 256, 0x1234, 32767, 32768, 65535};

// Where a seed or result lives: a variable, or an element reached through FSR.
struct Slot {
  const char* text;  // as the statement names it
  bool word;
  // Both go to the registers directly, so "buf(i)" is fixed at element 2 and holds only while i is
  // 2, which RunPairs sets.
  std::function<int(PlacedRun&)> get;
  std::function<void(PlacedRun&, int)> set;
};

// Words in byte arrays lie low byte first, at k and k + 1.
int Pair(PlacedRun& r, const char* name, int k) { return r.At(name, k) | (r.At(name, k + 1) << 8); }
void SetPair(PlacedRun& r, const char* name, int k, int v) {
  r.SetAt(name, k, static_cast<std::uint8_t>(v));
  r.SetAt(name, k + 1, static_cast<std::uint8_t>(v >> 8));
}

const std::vector<Slot>& ByteSlots() {
  static const std::vector<Slot> slots = {
      {"a", false, [](PlacedRun& r) { return int{r.b().byte("a")}; },
       [](PlacedRun& r, int v) { r.b().set_byte("a", static_cast<std::uint8_t>(v)); }},
      {"r", false, [](PlacedRun& r) { return int{r.b().byte("r")}; },
       [](PlacedRun& r, int v) { r.b().set_byte("r", static_cast<std::uint8_t>(v)); }},
      {"buf(1)", false, [](PlacedRun& r) { return int{r.At("buf", 1)}; },
       [](PlacedRun& r, int v) { r.SetAt("buf", 1, static_cast<std::uint8_t>(v)); }},
      {"buf(i)", false, [](PlacedRun& r) { return int{r.At("buf", 2)}; },
       [](PlacedRun& r, int v) { r.SetAt("buf", 2, static_cast<std::uint8_t>(v)); }},
  };
  return slots;
}

const std::vector<Slot>& WordSlots() {
  static const std::vector<Slot> slots = {
      {"wv", true, [](PlacedRun& r) { return int{r.b().word("wv")}; },
       [](PlacedRun& r, int v) { r.b().set_word("wv", static_cast<std::uint16_t>(v)); }},
      {"vv", true, [](PlacedRun& r) { return int{r.b().word("vv")}; },
       [](PlacedRun& r, int v) { r.b().set_word("vv", static_cast<std::uint16_t>(v)); }},
      {"pa", true, [](PlacedRun& r) { return Pair(r, "pa", 0); }, [](PlacedRun& r, int v) { SetPair(r, "pa", 0, v); }},
      {"buf", true, [](PlacedRun& r) { return Pair(r, "buf", 0); }, [](PlacedRun& r, int v) { SetPair(r, "buf", 0, v); }},
  };
  return slots;
}

// RANDOM seed and RANDOM seed, result for every pair of distinct slots, from every seed.
void RunPairs(const std::vector<Slot>& slots, const int* seeds, std::size_t count, int mask,
              int (*next)(int)) {
  for (const Layout& layout : kLayouts) {
    for (const Slot& seed : slots) {
      for (const Slot* result : [&] {
             // The null entry stands for the form without a result; four slots thus give 16
             // statements a layout.
             std::vector<const Slot*> out{nullptr};
             for (const Slot& s : slots) {
               if (&s != &seed) out.push_back(&s);
             }
             return out;
           }()) {
        const std::string line = std::string("  RANDOM ") + seed.text + (result ? std::string(", ") + result->text : "");
        SCOPED_TRACE(std::string(layout.name) + ":" + line);
        try {
          PlacedRun r(layout, "", line + "\n", "");
          for (std::size_t n = 0; n < count; ++n) {
            const int s = seeds[n] & mask;
            r.b().reset();
            r.b().run_until("Start");
            r.b().set_byte("i", 2);
            seed.set(r, s);
            // No seed in the tables leads to 0x5A, so a result left unwritten fails the check.
            if (result) result->set(r, 0x5A & mask);
            r.b().run_until("Done");
            // The seed must advance even when a separate result is named.
            EXPECT_EQ(seed.get(r), next(s)) << "seed " << s;
            if (result) {
              EXPECT_EQ(result->get(r), next(s)) << "seed " << s;
            }
          }
        } catch (const BenchError& e) {
          // A bench error ends the remaining seeds of this statement only; the next statement
          // still runs.
          ADD_FAILURE() << e.what();
        }
      }
    }
  }
}

TEST(SxRandom, ByteSequenceFromZero) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.name);
    // Each value is copied out before the next step overwrites a, and the fourth stays in a.
    PlacedRun r(layout, "", "  RANDOM a\n  e = a\n  RANDOM a\n  d = a\n  RANDOM a\n  r = a\n  RANDOM a\n", "");
    r.b().run_until("Start");
    r.b().set_byte("a", 0);
    r.b().run_until("Done");
    EXPECT_EQ(r.b().byte("e"), 123);
    EXPECT_EQ(r.b().byte("d"), 226);
    EXPECT_EQ(r.b().byte("r"), 229);
    EXPECT_EQ(r.b().byte("a"), 244);
  }
}

TEST(SxRandom, ByteSeedsAndResults) {
  RunPairs(ByteSlots(), kByteSeeds, std::size(kByteSeeds), 0xFF, [](int s) { return int{NextByte(static_cast<std::uint8_t>(s))}; });
}

TEST(SxRandom, WordSeedsAndResults) {
  // These fixed values check the model itself before RunPairs relies on it: the zero seed, a carry
  // of 0 and a carry of 1.
  EXPECT_EQ(NextWord(0), 0xFE01);
  EXPECT_EQ(NextWord(1), 2);
  EXPECT_EQ(NextWord(0x1234), 0x2469);
  RunPairs(WordSlots(), kWordSeeds, std::size(kWordSeeds), 0xFFFF, [](int s) { return int{NextWord(static_cast<std::uint16_t>(s))}; });
}

}  // namespace
}  // namespace sxbench
