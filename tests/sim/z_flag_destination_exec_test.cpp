// The Z flag as a bit destination runs on the chip: every form that would end by writing STATUS
// through an XOR (which sets Z from its own result) or by MOVB Z,/Z (which reads Z after writing
// it) must leave Z holding the value the statement computes. Z is given its old value by a copy
// just before the statement and read back into a bit variable just after it, on SX28 and SX52.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"
#include "support/chips.hpp"

namespace sxbench {
namespace {

using vortel::testing::Chip;
using vortel::testing::kChips;
using vortel::testing::ProgramHeader;

const char* kDecls =
    "arr VAR BYTE(4)\nfa VAR BIT\nfold VAR BIT\ndst VAR BIT\ncnt VAR BYTE\nws VAR WORD\nia VAR BYTE\nsel VAR BYTE\n"
    "K1 CON 2*128\nGetB FUNC 1, 1\n";

struct Case {
  const char* rhs;              // the source of Z = ...
  std::vector<int> values;      // the values v the source is run with
  std::function<void(Bench&, int)> set;
  std::function<bool(bool old, int v)> want;
};

void SetElementBit(Bench& b, int v) {
  // The other bits hold the opposite value, so that a test of the wrong bit shows.
  b.core().set_reg(b.program().find("arr")->value + 2, v != 0 ? 0x08 : 0xF7);
}

TEST(SxZFlagDestination, HoldsTheComputedValue) {
  auto setFa = [](Bench& b, int v) { b.set_bit("fa", v != 0); };
  auto setCnt = [](Bench& b, int v) { b.set_byte("cnt", static_cast<uint8_t>(v)); };
  auto setWs = [](Bench& b, int v) { b.set_word("ws", static_cast<uint16_t>(v)); };
  auto setArr = [](Bench& b, int v) { b.core().set_reg(b.program().find("arr")->value + 2, static_cast<uint8_t>(v)); };
  auto none = [](Bench&, int) {};
  auto truth = [](bool, int v) { return v != 0; };
  const std::vector<int> bits = {0, 1};
  const std::vector<int> bytes = {0, 1, 127, 128, 255};
  const std::vector<int> words = {0, 1, 255, 256, 32767, 32768, 65535};
  const Case cases[] = {
      {"Z XOR fa", bits, setFa, [](bool x, int f) { return x != (f != 0); }},
      {"fa XOR Z", bits, setFa, [](bool x, int f) { return x != (f != 0); }},
      {"Z XOR ~fa", bits, setFa, [](bool x, int f) { return x == (f != 0); }},
      {"fa XOR ~Z", bits, setFa, [](bool x, int f) { return x == (f != 0); }},
      {"fa XOR fold", bits, setFa, [](bool x, int f) { return x != (f != 0); }},
      {"Z XOR arr(ia).3", bits, SetElementBit, [](bool x, int f) { return x != (f != 0); }},
      {"arr(ia).3 XOR fold", bits, SetElementBit, [](bool x, int f) { return x != (f != 0); }},
      {"arr(ia).3 XOR ~Z", bits, SetElementBit, [](bool x, int f) { return x == (f != 0); }},
      {"Z XOR Z", bits, none, [](bool, int) { return false; }},
      {"Z XOR ~Z", bits, none, [](bool, int) { return true; }},
      {"~Z", bits, none, [](bool x, int) { return !x; }},
      {"Z", bits, none, [](bool x, int) { return x; }},
      {"Z AND ~Z", bits, none, [](bool, int) { return false; }},
      {"Z AND fa", bits, setFa, [](bool x, int f) { return x && f != 0; }},
      {"fa OR ~Z", bits, setFa, [](bool x, int f) { return !x || f != 0; }},
      {"cnt", bytes, setCnt, truth},
      {"-cnt", bytes, setCnt, truth},
      {"~cnt", bytes, setCnt, [](bool, int v) { return v != 255; }},
      {"ws", words, setWs, truth},
      {"~ws", words, setWs, [](bool, int v) { return v != 65535; }},
      {"arr(ia)", bytes, setArr, truth},
      {"~arr(ia)", bytes, setArr, [](bool, int v) { return v != 255; }},
      {"K1", bits, none, [](bool, int) { return true; }},
      {"~K1", bits, none, [](bool, int) { return false; }},
      {"GetB cnt", bytes, setCnt, truth},
  };
  for (const Chip& chip : kChips) {
    std::string labels;
    std::string body;
    for (size_t k = 0; k < std::size(cases); ++k) {
      labels += ", C" + std::to_string(k);
      body += "C" + std::to_string(k) + ":\n  Z = fold\n  Z = " + cases[k].rhs + "\n  dst = Z\n  GOTO Done\n";
    }
    SCOPED_TRACE(chip.name);
    Bench b = Bench::from_basic(ProgramHeader(chip) + kDecls + "PROGRAM Start\nStart:\n  BRANCH sel" + labels +
                                "\n  GOTO Done\n" + body + "Done:\n  NOP\n  END\nFUNC GetB\n  RETURN __PARAM1\nENDFUNC\n");
    for (size_t k = 0; k < std::size(cases); ++k) {
      for (int v : cases[k].values) {
        for (int old = 0; old < 2; ++old) {
          b.reset();
          b.run_until("Start");
          b.set_byte("sel", static_cast<uint8_t>(k));
          b.set_byte("ia", 2);
          b.set_bit("fold", old != 0);
          b.set_bit("dst", old == 0);
          cases[k].set(b, v);
          b.run_until("Done");
          EXPECT_EQ(b.bit("dst"), cases[k].want(old != 0, v)) << "Z = " << cases[k].rhs << " with " << v << ", old " << old;
        }
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
