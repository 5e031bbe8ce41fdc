// GET and PUT lists with the work register W: as a value, as an element's index, as a target and
// as GET's pointer. Every line of the statement's code may go through W (a move of a literal or
// of one register into another, a bank restore on the SX48/SX52), so W must be read as it stood
// before the line, and a GET into W must leave the byte in W after the line (stored by the next
// line into d). Each case runs on every placement of the variables, SX28 and SX52, and for each
// of W's values.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

struct Case {
  const char* what;
  const char* body;        // W = i comes before it, d = W after it
  std::vector<int> values;  // i, W's value before the line
  std::function<void(PlacedRun&, int)> set;
  std::function<void(PlacedRun&, int)> check;
};

const std::vector<int> kBytes = {0, 1, 127, 128, 255};
// The indexes of pa, and of buf at both ends.
const std::vector<int> kPa = {0, 1};
const std::vector<int> kBuf = {0, 1, 7};

void PointAtBuf(PlacedRun& r) { r.b().set_byte("p", static_cast<std::uint8_t>(r.Addr("buf", 0))); }

// buf(k) = $B0 + k, pa(k) = $C0 + k.
void Fill(PlacedRun& r) {
  for (int k = 0; k < 8; ++k) r.SetAt("buf", k, static_cast<std::uint8_t>(0xB0 + k));
  for (int k = 0; k < 2; ++k) r.SetAt("pa", k, static_cast<std::uint8_t>(0xC0 + k));
}

// buf(0) = v, the rest filled.
void FirstIs(PlacedRun& r, int v) {
  Fill(r);
  r.SetAt("buf", 0, static_cast<std::uint8_t>(v));
}

// buf(1) = v, the rest filled.
void SecondIs(PlacedRun& r, int v) {
  Fill(r);
  r.SetAt("buf", 1, static_cast<std::uint8_t>(v));
}

void ExpectBuf(PlacedRun& r, const std::vector<int>& bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    EXPECT_EQ(r.At("buf", static_cast<int>(k)), bytes[k]) << "buf(" << k << ")";
  }
}

void ExpectPa(PlacedRun& r, int k, int value) {
  EXPECT_EQ(r.At("pa", k), value) << "pa(" << k << ")";
  EXPECT_EQ(r.At("pa", 1 - k), 0xC0 + 1 - k) << "pa(" << 1 - k << ")";
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"PUT W", "  PUT buf, W\n", kBytes, [](PlacedRun& r, int) { Fill(r); },
       [](PlacedRun& r, int v) { ExpectBuf(r, {v, 0xB1}); }},
      {"PUT a constant, then W", "  PUT buf, 1, W\n", kBytes, [](PlacedRun& r, int) { Fill(r); },
       [](PlacedRun& r, int v) { ExpectBuf(r, {1, v, 0xB2}); }},
      {"PUT W between constants, twice, and a variable", "  PUT buf, 7, W, 7, W, a\n", kBytes,
       [](PlacedRun& r, int) {
         Fill(r);
         r.b().set_byte("a", 0x5A);
       },
       [](PlacedRun& r, int v) { ExpectBuf(r, {7, v, 7, v, 0x5A, 0xB5}); }},
      {"PUT W after a variable outside the global registers", "  PUT buf, e, W\n", kBytes,
       [](PlacedRun& r, int) {
         Fill(r);
         r.b().set_byte("e", 0x3C);
       },
       [](PlacedRun& r, int v) { ExpectBuf(r, {0x3C, v, 0xB2}); }},
      {"PUT W from the element W indexes", "  PUT buf(W), W\n", kBuf, [](PlacedRun& r, int) { Fill(r); },
       [](PlacedRun& r, int v) {
         for (int k = 0; k < 8; ++k) EXPECT_EQ(r.At("buf", k), k == v ? v : 0xB0 + k) << "buf(" << k << ")";
       }},
      {"PUT an element indexed by W", "  PUT buf, a, buf(W)\n", kBuf,
       [](PlacedRun& r, int) {
         Fill(r);
         r.b().set_byte("a", 0x5A);
       },
       // buf(0) is written before buf(W) is read.
       [](PlacedRun& r, int v) { ExpectBuf(r, {0x5A, v == 0 ? 0x5A : 0xB0 + v, 0xB2}); }},
      {"GET into an element indexed by W", "  GET buf, pa(W)\n", kPa, [](PlacedRun& r, int) { Fill(r); },
       [](PlacedRun& r, int v) { ExpectPa(r, v, 0xB0); }},
      {"GET a variable, then into an element indexed by W", "  GET buf, e, pa(W)\n", kPa,
       [](PlacedRun& r, int) { Fill(r); },
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("e"), 0xB0);
         ExpectPa(r, v, 0xB1);
       }},
      {"GET into W, then a variable", "  GET buf, W, a\n", kBytes, FirstIs,
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("d"), v);
         EXPECT_EQ(r.b().byte("a"), 0xB1);
       }},
      {"GET a variable, then into W", "  GET buf, a, W\n", kBytes, SecondIs,
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("a"), 0xB0);
         EXPECT_EQ(r.b().byte("d"), v);
       }},
      {"GET into W twice", "  GET buf, W, W\n", kBytes, SecondIs,
       [](PlacedRun& r, int v) { EXPECT_EQ(r.b().byte("d"), v); }},
      {"GET into W alone", "  GET buf, W\n", kBytes, FirstIs,
       [](PlacedRun& r, int v) { EXPECT_EQ(r.b().byte("d"), v); }},
      {"GET a variable outside the global registers, then into W", "  GET buf, e, W\n", kBytes, SecondIs,
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("e"), 0xB0);
         EXPECT_EQ(r.b().byte("d"), v);
       }},
      {"GET into W, then a word that ends with the bank restored", "  GET buf, W, wv\n", kBytes, FirstIs,
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("d"), v);
         EXPECT_EQ(r.b().word("wv"), 0xB2B1);
       }},
      {"GET into W, then into an element indexed by the new W", "  GET buf, W, pa(W)\n", kPa, FirstIs,
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("d"), v);
         ExpectPa(r, v, 0xB1);
       }},
      {"GET into an element indexed by W, then into W", "  GET buf, pa(W), W\n", kPa,
       [](PlacedRun& r, int v) { SecondIs(r, 0x80 + v); },
       [](PlacedRun& r, int v) {
         ExpectPa(r, v, 0xB0);
         EXPECT_EQ(r.b().byte("d"), 0x80 + v);
       }},
      {"GET through the pointer W into a variable and into W", "  W = p\n  GET W, a, W\n", kBytes,
       [](PlacedRun& r, int v) {
         SecondIs(r, v);
         PointAtBuf(r);
       },
       [](PlacedRun& r, int v) {
         EXPECT_EQ(r.b().byte("a"), 0xB0);
         EXPECT_EQ(r.b().byte("d"), v);
       }},
  };
  return cases;
}

TEST(SxGetPutW, WorkRegisterInListsOnEveryLayout) {
  for (const Layout& layout : kLayouts) {
    for (const Case& c : Cases()) {
      for (int v : c.values) {
        SCOPED_TRACE(std::string(layout.name) + ": " + c.what + ", W = " + std::to_string(v));
        try {
          PlacedRun r(layout, "", std::string("  W = i\n") + c.body + "  d = W\n", "");
          r.b().run_until("Start");
          r.b().set_byte("i", static_cast<std::uint8_t>(v));
          c.set(r, v);
          r.b().run_until("Done");
          c.check(r, v);
        } catch (const BenchError& e) {
          ADD_FAILURE() << e.what();
        }
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
