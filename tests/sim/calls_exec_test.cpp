// GOSUB, RETURN, SUB and FUNC bodies with their locals on the stack in RAM, and END, run on the
// chip: what a routine receives in __PARAM1 onward, what it gives back, and that the locals of
// nested calls stay apart.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

const char* const kDevices[] = {"SX28, OSC4MHZ, TURBO", "SX52, OSC4MHZ"};

std::string Prog(const std::string& device, const std::string& body) {
  return "DEVICE " + device + "\nFREQ 4_000_000\n" + body;
}

int Word16(const Bench& b, const char* low, const char* high) { return b.byte(low) | (b.byte(high) << 8); }

class SxCalls : public ::testing::TestWithParam<const char*> {};

// The routine copies what it received; each call is followed by a label to stop at.
TEST_P(SxCalls, GosubPassesOneToFourArgumentsAndTheirCount) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(STACK 2
a1 VAR BYTE
a2 VAR BYTE
a3 VAR BYTE
a4 VAR BYTE
cnt VAR BYTE
bv VAR BYTE
wv1 VAR WORD
Take SUB 1, 4
PROGRAM Start
SUB Take
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV a3,__PARAM3
  \ MOV a4,__PARAM4
  \ MOV cnt,__PARAMCNT
ENDSUB
Start:
  Take 7
One:
  Take 7, 8
Two:
  GOSUB Take, 7, 8, 9
Three:
  Take bv, 255, wv1
Four:
  Take 300, 0
Five:
  END
)"));
  b.run_until("Start");
  b.set_byte("bv", 0x81);
  b.set_word("wv1", 0x1234);
  b.run_until("One");
  EXPECT_EQ(b.byte("cnt"), 1);
  EXPECT_EQ(b.byte("a1"), 7);
  b.run_until("Two");
  EXPECT_EQ(b.byte("cnt"), 2);
  EXPECT_EQ(b.byte("a2"), 8);
  b.run_until("Three");
  EXPECT_EQ(b.byte("cnt"), 3);
  EXPECT_EQ(b.byte("a1"), 7);
  EXPECT_EQ(b.byte("a3"), 9);
  b.run_until("Four");
  EXPECT_EQ(b.byte("cnt"), 4);
  EXPECT_EQ(b.byte("a1"), 0x81);
  EXPECT_EQ(b.byte("a2"), 255);
  EXPECT_EQ(b.byte("a3"), 0x34);
  EXPECT_EQ(b.byte("a4"), 0x12);
  b.run_until("Five");
  EXPECT_EQ(b.byte("cnt"), 3);
  EXPECT_EQ(b.byte("a1"), 300 & 0xFF);
  EXPECT_EQ(b.byte("a2"), 300 >> 8);
  EXPECT_EQ(b.byte("a3"), 0);
  EXPECT_EQ(b.stack_depth(), 0);
  b.run_to_end();
  EXPECT_EQ(b.pc(), b.program().label("Five"));
}

// Arguments declared BYTE take one byte of any constant, negative ones included; untyped ones
// pass a negative constant as 16 bits.
TEST_P(SxCalls, NegativeConstantsForByteArgumentsPassOneByte) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(a1 VAR BYTE
a2 VAR BYTE
cnt VAR BYTE
Take SUB 1, 2, BYTE, BYTE
Wide SUB 1, 2
PROGRAM Start
SUB Take
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV cnt,__PARAMCNT
ENDSUB
SUB Wide
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV cnt,__PARAMCNT
ENDSUB
Start:
  Take -1
One:
  Take -128, -5
Two:
  Take 300, -0
Three:
  Take ~1
Four:
  Wide -1
Five:
  END
)"));
  b.run_until("One");
  EXPECT_EQ(b.byte("cnt"), 1);
  EXPECT_EQ(b.byte("a1"), 255);
  b.run_until("Two");
  EXPECT_EQ(b.byte("cnt"), 2);
  EXPECT_EQ(b.byte("a1"), 128);
  EXPECT_EQ(b.byte("a2"), 251);
  b.run_until("Three");
  EXPECT_EQ(b.byte("cnt"), 2);
  EXPECT_EQ(b.byte("a1"), 300 & 0xFF);
  EXPECT_EQ(b.byte("a2"), 0);
  b.run_until("Four");
  EXPECT_EQ(b.byte("cnt"), 1);
  EXPECT_EQ(b.byte("a1"), 254);
  b.run_until("Five");
  EXPECT_EQ(b.byte("cnt"), 2);
  EXPECT_EQ(b.byte("a1"), 255);
  EXPECT_EQ(b.byte("a2"), 255);
  EXPECT_EQ(b.stack_depth(), 0);
}

// A word constant beyond 16 bits, one the compiler knows and one only the assembler computes,
// passes and returns its low 16 bits, with a prefix applied to them.
TEST_P(SxCalls, WordConstantsBeyondSixteenBitsPassTheirLowBits) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(a1 VAR BYTE
a2 VAR BYTE
r VAR WORD
kc0 CON 65535
kc5 CON kc0*2+7
kbig CON 131077
Wide SUB 2, 2, WORD
Give FUNC 2
PROGRAM Start
SUB Wide
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
ENDSUB
FUNC Give
  RETURN kc5
ENDFUNC
Start:
  Wide kc5
One:
  Wide -kc5
Two:
  Wide ~kc5
Three:
  Wide kbig
Four:
  r = Give
Five:
  END
)"));
  const int expect[] = {0x0005, 0xFFFB, 0xFFFA, 0x0005};
  const char* stops[] = {"One", "Two", "Three", "Four"};
  for (int k = 0; k < 4; ++k) {
    b.run_until(stops[k]);
    EXPECT_EQ(Word16(b, "a1", "a2"), expect[k]) << stops[k];
  }
  b.run_until("Five");
  EXPECT_EQ(b.word("r"), 5);
}

// W among other arguments or values keeps its own value, though the other loads go through W.
TEST_P(SxCalls, WAfterOtherArgumentsAndValuesKeepsItsValue) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(a1 VAR BYTE
a2 VAR BYTE
a3 VAR BYTE
bv VAR BYTE
wv VAR WORD
r1 VAR BYTE
r2 VAR BYTE
r3 VAR BYTE
Take SUB 3, 4
Both FUNC 3, 2, 2
PROGRAM Start
SUB Take
  \ MOV a1,__PARAM1
  \ MOV a2,__PARAM2
  \ MOV a3,__PARAM3
ENDSUB
FUNC Both
  W = 42
  RETURN bv, W, 9
ENDFUNC
Start:
  W = 42
  Take bv, W, 9
One:
  W = 42
  Take wv, -W
Two:
  W = 42
  r1 = Both 5, bv
  \ MOV r2,__PARAM2
  \ MOV r3,__PARAM3
Three:
  END
)"));
  b.run_until("Start");
  b.set_byte("bv", 7);
  b.set_word("wv", 0x1234);
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 7);
  EXPECT_EQ(b.byte("a2"), 42);
  EXPECT_EQ(b.byte("a3"), 9);
  b.run_until("Two");
  EXPECT_EQ(b.byte("a1"), 0x34);
  EXPECT_EQ(b.byte("a2"), 0x12);
  EXPECT_EQ(b.byte("a3"), 256 - 42);
  b.run_until("Three");
  EXPECT_EQ(b.byte("r1"), 7);
  EXPECT_EQ(b.byte("r2"), 42);
  EXPECT_EQ(b.byte("r3"), 9);
  EXPECT_EQ(b.stack_depth(), 0);
}

// A routine with a fixed count gets no count; a plain label gets one in __PARAMCNT.
TEST_P(SxCalls, FixedCountRoutinesAndLabels) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(a1 VAR BYTE
a5 VAR BYTE
cnt VAR BYTE
Five SUB 5
PROGRAM Start
SUB Five
  \ MOV a1,__PARAM1
  \ MOV a5,__PARAM5
ENDSUB
Plain:
  \ MOV cnt,__PARAMCNT
  \ MOV a1,__PARAM1
  RETURN
Start:
  Five 1, 2, 3, 4, 5
One:
  GOSUB Plain, 9, 10
Two:
  GOSUB Plain
Three:
  END
)"));
  b.run_until("One");
  EXPECT_EQ(b.byte("a1"), 1);
  EXPECT_EQ(b.byte("a5"), 5);
  b.run_until("Two");
  EXPECT_EQ(b.byte("cnt"), 2);
  EXPECT_EQ(b.byte("a1"), 9);
  b.run_until("Three");
  EXPECT_EQ(b.byte("cnt"), 0);
  EXPECT_EQ(b.stack_depth(), 0);
}

// RETURN of every kind of value, read from the work registers right after each call.
TEST_P(SxCalls, ReturnPutsEveryKindOfValueIntoTheWorkRegisters) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(STACK 4
bv VAR BYTE
wv1 VAR WORD
fl VAR BIT
arr VAR BYTE(4)
pair VAR BYTE(2)
RetByte FUNC 1
RetWord FUNC 2
RetBit FUNC 1
RetElem FUNC 1
RetMix FUNC 3
RetArr FUNC 4
RetNegW FUNC 2, 0, 0, WORD
RetByteW FUNC 2, 0, 0, WORD
RetConst FUNC 2
RetFrac FUNC 5
RetText FUNC 2
RetNegPair FUNC 2
RetArrBit FUNC 1
RetNotBit FUNC 1
PROGRAM Start
FUNC RetByte
  RETURN bv
ENDFUNC
FUNC RetWord
  RETURN wv1
ENDFUNC
FUNC RetBit
  RETURN fl
ENDFUNC
FUNC RetElem
  RETURN arr(2)
ENDFUNC
FUNC RetMix
  RETURN wv1, bv
ENDFUNC
FUNC RetArr
  RETURN arr
ENDFUNC
FUNC RetNegW
  RETURN -1
ENDFUNC
FUNC RetByteW
  RETURN bv
ENDFUNC
FUNC RetConst
  RETURN 1000
ENDFUNC
FUNC RetFrac
  RETURN #1.5, bv
ENDFUNC
FUNC RetText
  RETURN "Hi"
ENDFUNC
FUNC RetNegPair
  RETURN -pair
ENDFUNC
FUNC RetArrBit
  RETURN arr(1).3
ENDFUNC
FUNC RetNotBit
  RETURN ~arr(1).3
ENDFUNC
Start:
  RetByte
R1:
  RetWord
R2:
  RetBit
R3:
  RetElem
R4:
  RetMix
R5:
  RetArr
R6:
  RetNegW
R7:
  RetByteW
R8:
  RetConst
R9:
  RetFrac
R10:
  RetText
R11:
  RetNegPair
R12:
  RetArrBit
R13:
  RetNotBit
R14:
  END
)"));
  b.run_until("Start");
  b.set_byte("bv", 0xC3);
  b.set_word("wv1", 0xBEEF);
  b.set_bit("fl", true);
  const int arr = b.program().find("arr")->value;
  for (int i = 0; i < 4; ++i) b.core().set_reg(arr + i, static_cast<uint8_t>(0x10 + i));
  b.core().set_reg(arr + 1, 0x08);  // bit 3 set
  const int pair = b.program().find("pair")->value;
  b.core().set_reg(pair, 0x02);  // 2: its negative is $FFFE
  b.core().set_reg(pair + 1, 0x00);

  b.run_until("R1");
  EXPECT_EQ(b.byte("__PARAM1"), 0xC3);
  b.run_until("R2");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 0xBEEF);
  b.run_until("R3");
  EXPECT_EQ(b.byte("__PARAM1"), 1);
  b.run_until("R4");
  EXPECT_EQ(b.byte("__PARAM1"), 0x12);
  b.run_until("R5");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 0xBEEF);
  EXPECT_EQ(b.byte("__PARAM3"), 0xC3);
  b.run_until("R6");
  EXPECT_EQ(b.byte("__PARAM1"), 0x10);
  EXPECT_EQ(b.byte("__PARAM2"), 0x08);
  EXPECT_EQ(b.byte("__PARAM3"), 0x12);
  EXPECT_EQ(b.byte("__PARAM4"), 0x13);
  b.run_until("R7");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 0xFFFF);
  b.run_until("R8");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 0x00C3);
  b.run_until("R9");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 1000);
  b.run_until("R10");
  EXPECT_EQ(b.byte("__PARAM1"), 0x3F);  // 1.5 as a single: $3FC00000
  EXPECT_EQ(b.byte("__PARAM2"), 0xC0);
  EXPECT_EQ(b.byte("__PARAM3"), 0x00);
  EXPECT_EQ(b.byte("__PARAM4"), 0x00);
  EXPECT_EQ(b.byte("__PARAM5"), 0xC3);
  b.run_until("R11");
  const int text = Word16(b, "__PARAM1", "__PARAM2");
  ASSERT_LT(text + 2, b.program().size());
  EXPECT_EQ(b.program().words[static_cast<std::size_t>(text)].code, 'H');
  EXPECT_EQ(b.program().words[static_cast<std::size_t>(text + 1)].code, 'i');
  EXPECT_EQ(b.program().words[static_cast<std::size_t>(text + 2)].code, 0);
  b.run_until("R12");
  EXPECT_EQ(Word16(b, "__PARAM1", "__PARAM2"), 0xFFFE);
  b.run_until("R13");
  EXPECT_EQ(b.byte("__PARAM1"), 1);
  b.run_until("R14");
  EXPECT_EQ(b.byte("__PARAM1"), 0);
  EXPECT_EQ(b.stack_depth(), 0);
  b.run_to_end();
}

// Each body keeps its locals on the stack in RAM above its caller's: the inner call's two bytes
// do not touch the outer call's byte, and every return gives its bytes back.
TEST_P(SxCalls, LocalsOfNestedCallsStayApart) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(STACK 6
innerSP VAR BYTE
outerSP VAR BYTE
Outer SUB 1
Inner SUB 1
PROGRAM Start
SUB Outer
  lo VAR BYTE
  lw VAR WORD
  \ MOV W,#lo
  \ ADD W,__STACKPTR
  \ MOV FSR,W
  \ MOV IND,__PARAM1
  \ BANK __DEFAULT
  \ MOV W,#lw_MSB
  \ ADD W,__STACKPTR
  \ MOV FSR,W
  \ MOV IND,#$66
  \ BANK __DEFAULT
  \ MOV outerSP,__STACKPTR
  Inner 77
  RETURN lo, lw
ENDSUB
SUB Inner
  li VAR BYTE
  li2 VAR BYTE
  \ MOV W,#li
  \ ADD W,__STACKPTR
  \ MOV FSR,W
  \ MOV IND,__PARAM1
  \ MOV W,#li2
  \ ADD W,__STACKPTR
  \ MOV FSR,W
  \ MOV IND,__PARAM1
  \ BANK __DEFAULT
  \ MOV innerSP,__STACKPTR
ENDSUB
Start:
  Outer 42
Done:
  END
)"));
  b.run_until("Done");
  EXPECT_EQ(b.byte("outerSP"), 3);
  EXPECT_EQ(b.byte("innerSP"), 5);
  EXPECT_EQ(b.byte("__PARAM1"), 42);
  EXPECT_EQ(b.byte("__PARAM3"), 0x66);  // lw's high byte; its low byte was cleared at start-up
  EXPECT_EQ(b.byte("__PARAM2"), 0x00);
  EXPECT_EQ(b.byte("__STACKPTR"), 0);
  const int stack = b.program().find("__STACK")->value;
  // Outer's lw (low, high) and lo, then Inner's li2 and li.
  EXPECT_EQ(b.core().reg(stack), 0x00);
  EXPECT_EQ(b.core().reg(stack + 1), 0x66);
  EXPECT_EQ(b.core().reg(stack + 2), 42);
  EXPECT_EQ(b.core().reg(stack + 3), 77);
  EXPECT_EQ(b.core().reg(stack + 4), 77);
  EXPECT_EQ(b.stack_depth(), 0);
}

// A FUNC whose only RETURN is skipped reaches ENDFUNC, which must return to the caller.
TEST_P(SxCalls, EndFuncReturnsWhenTheLastReturnWasSkipped) {
  Bench b = Bench::from_basic(Prog(GetParam(), R"(Maybe FUNC 1, 1
PROGRAM Start
FUNC Maybe
  \ JB __PARAM1.0,@IsOdd
  RETURN 10
IsOdd:
ENDFUNC
Start:
  Maybe 2
Even:
  Maybe 3
Odd:
  END
)"));
  b.run_until("Even");
  EXPECT_EQ(b.byte("__PARAM1"), 10);
  b.run_until("Odd");
  EXPECT_EQ(b.byte("__PARAM1"), 3);
  EXPECT_EQ(b.stack_depth(), 0);
  b.run_to_end();
  EXPECT_EQ(b.pc(), b.program().label("Odd"));
}

INSTANTIATE_TEST_SUITE_P(Chips, SxCalls, ::testing::ValuesIn(kDevices),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param).substr(0, 4);
                         });

}  // namespace
}  // namespace sxbench
