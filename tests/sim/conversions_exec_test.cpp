// STR, HEXSTR, VAL and HEXVAL on the chip: every mode at the boundary values, byte and word
// values, the digits read back by VAL and HEXVAL, arrays in every placement (on the SX28 spread
// across bank windows) and arrays named by a pointer or an element.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "placed_run.hpp"

namespace sxbench {
namespace {

const int kByteValues[] = {0, 1, 7, 42, 127, 128, 255};
const int kWordValues[] = {0, 1, 7, 127, 128, 255, 256, 2561, 32767, 32768, 65535};

// The digits STR writes: mode 0 with leading zeros, 1 with leading blanks, 2 as digit values.
std::vector<int> StrDigits(int v, int width, int mode) {
  std::vector<int> out;
  char text[8];
  std::snprintf(text, sizeof text, "%0*d", width, v);
  bool leading = true;
  for (int k = 0; k < width; ++k) {
    const int d = text[k] - '0';
    if (d != 0 || k == width - 1) leading = false;
    if (mode == 2) out.push_back(d);
    else if (mode == 1 && leading) out.push_back(' ');
    else out.push_back(text[k]);
  }
  return out;
}

std::vector<int> HexDigits(int v, int width) {
  char text[8];
  std::snprintf(text, sizeof text, "%0*X", width, v);
  return std::vector<int>(text, text + width);
}

void ExpectBytes(PlacedRun& r, const char* name, int from, const std::vector<int>& bytes) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    EXPECT_EQ(r.At(name, from + static_cast<int>(k)), bytes[k]) << name << "(" << from + k << ")";
  }
}

// One program run once per value: `set` places the value, `check` reads the results.
void RunValues(const std::string& what, const std::string& body, const int* values, std::size_t count,
               const std::function<void(PlacedRun&, int)>& set, const std::function<void(PlacedRun&, int)>& check) {
  for (const Layout& layout : kLayouts) {
    try {
      PlacedRun r(layout, "", body, "");
      for (std::size_t n = 0; n < count; ++n) {
        SCOPED_TRACE(std::string(layout.name) + ": " + what + ", value " + std::to_string(values[n]));
        r.b().reset();
        r.b().run_until("Start");
        set(r, values[n]);
        r.b().run_until("Done");
        check(r, values[n]);
      }
    } catch (const BenchError& e) {
      ADD_FAILURE() << layout.name << ": " << what << ": " << e.what();
    }
  }
}

void SetA(PlacedRun& r, int v) { r.b().set_byte("a", static_cast<std::uint8_t>(v)); }
void SetWv(PlacedRun& r, int v) { r.b().set_word("wv", static_cast<std::uint16_t>(v)); }

TEST(SxConversions, StrOfAByteInEveryModeReadBackByVal) {
  for (int mode : {0, 1, 2}) {
    const std::string tail = mode == 1 ? "" : ", " + std::to_string(mode);
    RunValues("STR mode " + std::to_string(mode), "  STR buf, a" + tail + "\n  VAL buf, e\n", kByteValues,
              std::size(kByteValues), SetA, [mode](PlacedRun& r, int v) {
                ExpectBytes(r, "buf", 0, StrDigits(v, 3, mode));
                EXPECT_EQ(r.b().byte("e"), v);
              });
  }
}

TEST(SxConversions, StrOfAWordInEveryModeReadBackByVal) {
  for (int mode : {0, 1, 2}) {
    const std::string tail = mode == 1 ? "" : ", " + std::to_string(mode);
    RunValues("STR mode " + std::to_string(mode), "  STR buf, wv" + tail + "\n  VAL buf, vv\n", kWordValues,
              std::size(kWordValues), SetWv, [mode](PlacedRun& r, int v) {
                ExpectBytes(r, "buf", 0, StrDigits(v, 5, mode));
                EXPECT_EQ(r.b().word("vv"), v);
              });
  }
}

TEST(SxConversions, HexStrReadBackByHexVal) {
  RunValues("HEXSTR byte", "  HEXSTR buf, a\n  HEXVAL buf, e\n  HEXVAL buf, pa\n", kByteValues,
            std::size(kByteValues), SetA, [](PlacedRun& r, int v) {
              ExpectBytes(r, "buf", 0, HexDigits(v, 2));
              EXPECT_EQ(r.b().byte("e"), v);
              EXPECT_EQ(r.At("pa", 0), v);
            });
  RunValues("HEXSTR word", "  HEXSTR buf, wv\n  HEXVAL buf, vv\n", kWordValues, std::size(kWordValues), SetWv,
            [](PlacedRun& r, int v) {
              ExpectBytes(r, "buf", 0, HexDigits(v, 4));
              EXPECT_EQ(r.b().word("vv"), v);
            });
}

// The value from an element or a two-byte array, the digits into an element or through a
// pointer, and VAL into elements.
TEST(SxConversions, ElementsAndPointers) {
  RunValues("elements", "  STR buf(1), pa\n  VAL p, buf(i)\n  HEXSTR buf(6), buf(i)\n  VAL buf(1), pa\n",
            kWordValues, std::size(kWordValues),
            [](PlacedRun& r, int v) {
              r.SetAt("pa", 0, static_cast<std::uint8_t>(v));
              r.SetAt("pa", 1, static_cast<std::uint8_t>(v >> 8));
              r.b().set_byte("p", static_cast<std::uint8_t>(r.Addr("buf", 3)));  // the last three digits
              r.b().set_byte("i", 7);
            },
            [](PlacedRun& r, int v) {
              ExpectBytes(r, "buf", 1, StrDigits(v, 5, 1));
              const int low3 = v % 1000;
              ExpectBytes(r, "buf", 6, HexDigits(low3 & 0xFF, 2));
              EXPECT_EQ(r.At("pa", 0) | (r.At("pa", 1) << 8), v);
            });
}

struct ValCase {
  const char* what;
  const char* body;
  int at;            // the text starts at buf(at)
  const char* text;
  int expect;
  bool word;
};

TEST(SxConversions, ValFromAPointerAnIndexedElementAndACount) {
  const ValCase cases[] = {
      // A pointer does not know that the bytes it points at are spread: the text stays in one window.
      {"VAL through a byte pointer", "  VAL p, a\n", 3, "042", 42, false},
      {"VAL from an element with an index", "  VAL buf(i), a, 2\n", 1, "x17", 17, false},
      {"VAL of four digits", "  VAL buf(1), wv, 4\n", 1, "2561", 2561, true},
  };
  for (const ValCase& c : cases) {
    const int values[] = {0};
    RunValues(c.what, c.body, values, 1,
              [&c](PlacedRun& r, int) {
                for (int k = 0; c.text[k] != 0; ++k) r.SetAt("buf", c.at + k, static_cast<std::uint8_t>(c.text[k]));
                r.b().set_byte("p", static_cast<std::uint8_t>(r.Addr("buf", c.at)));
                r.b().set_byte("i", 2);
              },
              [&c](PlacedRun& r, int) {
                if (c.word) {
                  EXPECT_EQ(r.b().word("wv"), c.expect);
                } else {
                  EXPECT_EQ(r.b().byte("a"), c.expect);
                }
              });
  }
}

}  // namespace
}  // namespace sxbench
