// DO and LOOP run on the chip: the passes each form makes, counted by the body, with tests at
// either end, EXIT, IF ... THEN EXIT and nested loops, on an SX28 and an SX52.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "condition_rig.hpp"

namespace sxbench {
namespace {

// The index i comes after six bytes of filler, so it lies in a bank, not in the globals.
const char* const kDecls = R"(x VAR BYTE
b VAR BYTE
passes VAR BYTE
outer VAR BYTE
after VAR BYTE
flag VAR BIT
wv VAR WORD
arr VAR BYTE(4)
fill0 VAR BYTE
fill1 VAR BYTE
fill2 VAR BYTE
fill3 VAR BYTE
fill4 VAR BYTE
fill5 VAR BYTE
i VAR BYTE
)";

struct LoopCase {
  const char* name;
  const char* body;  // between Start and Done
  std::function<void(Bench&)> set;
  int passes;
  const char* variable;  // checked after the loop when not empty
  int after;
};

const LoopCase kLoops[] = {
    {"top test, while", R"(  DO WHILE x < 5
    \ INC passes
    \ INC x
  LOOP
)", [](Bench& b) { b.set_byte("x", 0); }, 5, "x", 5},
    {"bottom test, until", R"(  DO
    \ INC passes
    \ INC x
  LOOP UNTIL x = 10
)", [](Bench& b) { b.set_byte("x", 0); }, 10, "x", 10},
    {"LOOP NEVER runs the body once", R"(  DO
    \ INC passes
  LOOP NEVER
)", [](Bench&) {}, 1, "", 0},
    {"top test on a set bit", R"(  DO UNTIL flag
    \ INC passes
  LOOP
)", [](Bench& b) { b.set_bit("flag", true); }, 0, "", 0},
    // -1 is 255 for a byte: the loop stops at 255, not at 1 after the byte wraps.
    {"top test against -1", R"(  DO WHILE b <> -1
    \ INC passes
    \ INC b
  LOOP
)", [](Bench& b) { b.set_byte("b", 250); }, 5, "b", 255},
    {"bottom test against -1", R"(  DO
    \ INC passes
    \ INC b
  LOOP UNTIL b = -1
)", [](Bench& b) { b.set_byte("b", 250); }, 5, "b", 255},
    // No word is above 65535, so the body never runs (against 1 it would, until the EXIT).
    {"word above -1", R"(  DO WHILE wv > -1
    \ INC passes
    IF passes = 3 THEN EXIT
  LOOP
)", [](Bench& b) { b.set_word("wv", 3); }, 0, "", 0},
    // A test at the top and a conditional LOOP, with no EXIT: the exit label must be placed.
    {"tests at both ends", R"(  DO WHILE flag
    \ INC passes
    \ INC x
  LOOP UNTIL x = 3
)", [](Bench& b) { b.set_bit("flag", true); b.set_byte("x", 0); }, 3, "x", 3},
    {"tests at both ends, the top one leaves", R"(  DO WHILE flag
    \ INC passes
    \ INC x
    \ CLRB flag
  LOOP UNTIL x = 3
)", [](Bench& b) { b.set_bit("flag", true); b.set_byte("x", 0); }, 1, "x", 1},
    {"EXIT from an inner loop", R"(  DO
    \ INC outer
    \ CLR x
    DO
      \ INC passes
      \ INC x
      IF x = 3 THEN EXIT
    LOOP
    \ INC after
  LOOP UNTIL outer = 2
)", [](Bench&) {}, 6, "after", 2},
    {"EXIT with a bottom test", R"(  DO
    \ INC passes
    IF passes = 4 THEN GOTO Leave
    EXIT
Leave:
    \ INC x
  LOOP WHILE x < 5
)", [](Bench& b) { b.set_byte("x", 0); }, 1, "x", 0},
    {"bottom test against an element with a banked index", R"(  DO
    \ INC passes
    \ INC x
  LOOP WHILE x < arr(i)
)", [](Bench& b) { b.set_byte("x", 7); b.set_byte("i", 2); SetElement(b, "arr", 2, 10); }, 3, "x", 10},
    // W is compared as it stands when the test begins.
    {"top test on W", R"(  \ MOV W,x
  DO WHILE W <> 0
    \ INC passes
    \ DEC x
    \ MOV W,x
  LOOP
)", [](Bench& b) { b.set_byte("x", 3); }, 3, "x", 0},
    {"bottom test of an element against W", R"(  DO
    \ INC passes
    \ INC x
    \ MOV W,x
  LOOP UNTIL arr(i) = W
)", [](Bench& b) { b.set_byte("x", 0); b.set_byte("i", 1); SetElement(b, "arr", 1, 4); }, 4, "x", 4},
};

TEST(SxDoLoop, EachFormMakesItsPasses) {
  for (const TestChip& chip : kChips) {
    for (const LoopCase& c : kLoops) {
      SCOPED_TRACE(std::string(chip.name) + ": " + c.name);
      Bench b = Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + c.body +
                                  "Done:\n  END\n");
      b.run_until("Start");
      c.set(b);
      b.run_until("Done");
      EXPECT_EQ(b.byte("passes"), c.passes);
      if (*c.variable != '\0') {
        EXPECT_EQ(b.byte(c.variable), c.after) << c.variable;
      }
    }
  }
}

// Every operator at the bottom of a loop and at its top, with a byte and a word: the loop runs
// while the condition holds (WHILE) or until it does (UNTIL), from each start value.
TEST(SxDoLoop, EveryOperatorAtEitherEnd) {
  struct Left {
    const char* name;
    bool word;
    unsigned limit;
    unsigned starts[3];
  };
  const Left lefts[] = {{"b", false, 200, {0, 199, 255}}, {"wv", true, 300, {0, 299, 65535}}};
  for (const TestChip& chip : kChips) {
    for (const Left& l : lefts) {
      for (const char* op : kOperators) {
        for (const char* form : {"DO WHILE", "DO UNTIL", "LOOP WHILE", "LOOP UNTIL"}) {
          const std::string f(form);
          const bool top = f.rfind("DO", 0) == 0;
          const bool whileForm = f.find("WHILE") != std::string::npos;
          const std::string cond = std::string(l.name) + " " + op + " " + std::to_string(l.limit);
          const std::string step = l.word ? "    \\ INC wv_LSB\n    \\ SNZ\n    \\ INC wv_MSB\n" : "    \\ INC b\n";
          // The body steps the value up; at most four passes are made.
          const std::string body = std::string(top ? "  DO " + f.substr(3) + " " + cond + "\n" : "  DO\n") +
                                   "    \\ INC passes\n" + step + "    IF passes = 4 THEN EXIT\n" +
                                   (top ? "  LOOP\n" : "  LOOP " + f.substr(5) + " " + cond + "\n");
          SCOPED_TRACE(std::string(chip.name) + ": " + body);
          Bench b = Bench::from_basic(Header(chip) + kDecls + "PROGRAM Start\nStart:\n" + body +
                                      "Done:\n  END\n");
          for (unsigned start : l.starts) {
            b.reset();
            b.run_until("Start");
            if (l.word) {
              b.set_word("wv", static_cast<uint16_t>(start));
            } else {
              b.set_byte("b", static_cast<uint8_t>(start));
            }
            b.run_until("Done");
            const unsigned mask = l.word ? 0xFFFF : 0xFF;
            int passes = 0;
            unsigned v = start;
            for (;;) {
              if (top && Holds(op, v, l.limit) != whileForm) break;
              ++passes;
              v = (v + 1) & mask;
              if (passes == 4) break;
              if (!top && Holds(op, v, l.limit) != whileForm) break;
            }
            EXPECT_EQ(b.byte("passes"), passes) << "start " << start;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace sxbench
