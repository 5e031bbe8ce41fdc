// The direction templates that the pin statements and the device statements share: their exact
// lines on a small and a big chip, and the words they report, which a counting sink must match.
// What they do to the chip is proved on the bench (tests/sim/pin_statements_exec_test.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "core/pin_direction.hpp"

namespace vortel::testing {
namespace {

using Lines = std::vector<std::string>;
using Template = std::function<int(CompilerState&, CodeSink&, const Operand&)>;

// Each case is one template with the exact code lines it must write on each chip, in order. emit
// returns the template's word count, so one case can be run through both a writing and a counting
// sink.
struct TemplateCase {
  const char* name;
  Template emit;
  Lines small;  // SX28, bank $00
  Lines big;    // SX52, bank $10
};

// The mask is a binary literal with only the pin's bit set, so pin 2 gives %00000100. Port letters
// count from address 5, so 5 is A and 9 is E.
TEST(PinDirection, MaskAndLetter) {
  EXPECT_EQ(PinMask(0), "%00000001");
  EXPECT_EQ(PinMask(2), "%00000100");
  EXPECT_EQ(PinMask(7), "%10000000");
  EXPECT_EQ(PortLetter(5), 'A');
  EXPECT_EQ(PortLetter(9), 'E');
}

TEST(PinDirection, TemplatesOnSmallAndBigChips) {
  const TemplateCase cases[] = {
      {"SelectDirectionShadow",
       [](CompilerState& st, CodeSink& s, const Operand& p) { return SelectDirectionShadow(st, s, p.OperandAddress()); },
       {"  MOV FSR,#__TRISC", "  MODE $0F"},
       {"  MOV FSR,#__TRIS", "  MOV W,#$0F", "  MOV M,W", "  MOV !RC,W", "  MOV IND,W", "  MOV W,#$1F", "  MOV M,W"}},
      {"SelectDirectionShadowModeFirst",
       [](CompilerState& st, CodeSink& s, const Operand& p) {
         // On the SX52 this order loads FSR after M but still before MOV IND,W, which stores
         // through FSR.
         return SelectDirectionShadowModeFirst(st, s, p.OperandAddress());
       },
       {"  MODE $0F", "  MOV FSR,#__TRISC"},
       {"  MOV W,#$0F", "  MOV M,W", "  MOV FSR,#__TRIS", "  MOV !RC,W", "  MOV IND,W", "  MOV W,#$1F", "  MOV M,W"}},
      {"WriteDirectionBit input", [](CompilerState&, CodeSink& s, const Operand& p) { return WriteDirectionBit(s, p, true); },
       {"  SETB IND.5", "  MOV !RC,IND"},
       {"  SETB IND.5", "  MOV !RC,IND"}},
      {"PinDirectionPrologue output",
       [](CompilerState& st, CodeSink& s, const Operand& p) { return PinDirectionPrologue(st, s, p, false); },
       {"  MOV FSR,#__TRISC", "  MODE $0F", "  CLRB IND.5", "  MOV !RC,IND", "  BANK $00"},
       {"  MOV FSR,#__TRIS", "  MOV W,#$0F", "  MOV M,W", "  MOV !RC,W", "  MOV IND,W", "  MOV W,#$1F", "  MOV M,W",
        "  CLRB IND.5", "  MOV !RC,IND", "  MOV FSR,#$10"}},
      {"SetPinDirection invert",
       [](CompilerState& st, CodeSink& s, const Operand& p) { return SetPinDirection(st, s, p, DirectionChange::kInvert); },
       {"  MOV FSR,#__TRISC", "  XOR IND,#%00100000", "  MODE $0F", "  MOV !RC,IND", "  BANK $00"},
       {"  MOV W,#$0F", "  MOV M,W", "  MOV !RC,W", "  XOR W,#%00100000", "  MOV __PARAM1,W", "  MOV W,#$1F", "  MOV M,W",
        "  MOV !RC,__PARAM1"}},
      {"SetPortDirection input",
       [](CompilerState& st, CodeSink& s, const Operand& p) { return SetPortDirection(st, s, p, DirectionChange::kInput); },
       {"  MOV FSR,#__TRISC", "  MOV IND,#$FF", "  MODE $0F", "  MOV !RC,IND", "  BANK $00"},
       {"  MOV W,#$1F", "  MOV M,W", "  MOV !RC,#$FF"}},
  };
  for (const TemplateCase& c : cases) {
    // A fresh rig for each chip keeps one template's output and state out of the next run.
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (big ? " SX52" : " SX28"));
      StatementRig rig(big ? kSX52 : kSX28);
      Operand pin;
      // Address 7 makes the port RC, and bit 5 gives both IND.5 and the mask %00100000 in the
      // expected lines.
      InitBitVar(pin, "RC.5", "RC", 7, 5);
      CodeSink writing = CodeSink::Writing(rig.st);
      int words = c.emit(rig.st, writing, pin);
      // Take also empties the captured output, so the check after the counting run sees only what
      // that run wrote.
      EXPECT_EQ(rig.Take().code, big ? c.big : c.small);
      CodeSink counting = CodeSink::Counting();
      // A template that chooses its lines by chip must add up the same words on either sink, or a
      // size worked out by counting would differ from the code then written.
      EXPECT_EQ(c.emit(rig.st, counting, pin), words);
      EXPECT_EQ(rig.TakeCode(), "") << "counting wrote lines";
    }
  }
}

}  // namespace
}  // namespace vortel::testing
