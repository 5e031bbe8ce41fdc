// The assembler: expressions, word counts and encodings, symbols, and the lines it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sx_asm.hpp"

namespace sxbench {
namespace {

std::string on_sx28(const std::string& body) { return "  DEVICE SX28, TURBO, STACKX, OPTIONX\n" + body; }

// The message of the BenchError that assembling the text throws, or "" when it assembles.
std::string error_of(const std::string& text) {
  try {
    // The program is discarded, since only the exception matters here. Any other exception type
    // escapes the handler and fails the calling test instead of passing for a refusal.
    assemble(text);
  } catch (const BenchError& e) {
    return e.what();
  }
  return "";
}

TEST(SxAsm, ExpressionsGoStrictlyLeftToRight) {
  struct Case {
    const char* expr;
    int32_t value;
  };
  // With no precedence, 2+3*4 is (2+3)*4 = 20 and $0C & 3 + 1 is (12 & 3) + 1 = 1, where C rules
  // would give 14 and 4. 100/7*7 truncates first, 14*7 = 98. Parentheses still group. The right
  // shift keeps the sign: -300 >> 8 rounds down to -2.
  const Case cases[] = {
      {"2+3*4", 20},        {"Count+1*2", 8},     {"2*(3+4)", 14},      {"10-2-3", 5},
      {"1<<4+1", 17},       {"$10|%0101", 0x15},  {"7//4", 3},          {"100/7*7", 98},
      {"-5+10", 5},         {"~0&$FF", 255},      {"'A'+1", 66},        {"\"A\"+1", 66},        {"1_000", 1000},
      {"%1110_1111", 0xEF}, {"$FF00>>8", 0xFF},   {"6^3", 5},           {"||-7", 7},
      {"(-300) >> 8", -2},  {"$0C & 3 + 1", 1},
  };
  for (const Case& c : cases) {
    Program p = assemble(on_sx28("Count EQU 3\nx EQU " + std::string(c.expr) + "\n"));
    EXPECT_EQ(p.find("x")->value, c.value) << c.expr;
  }
}

TEST(SxAsm, DollarIsTheFirstWordOfTheLine) {
  // From $40 the jump takes $40 and $41, NOP takes $42 and DJNZ takes $43 to $45. The checks read
  // the last word of each jump, because that word carries the target.
  Program p = assemble(on_sx28("  ORG $123\nhere EQU $\n  ORG $40\n  JMP @$+2\n  NOP\n  DJNZ $0C,@$\n"));
  EXPECT_EQ(p.find("here")->value, 0x123);
  EXPECT_EQ(p.words[0x41].target, 0x42);  // forward: counts the jump line's own two words
  EXPECT_EQ(p.words[0x45].target, 0x43);  // "@$" is the DJNZ's own DECSZ
}

// Every distance the compiler computes rests on these counts.
TEST(SxAsm, WordCounts) {
  struct Case {
    const char* line;
    int words;
  };
  // An @ target costs one word more than the plain one, for the PAGE in front of the jump: JMP far
  // is 1 and JMP @far is 2. A move between two registers or from a literal to a register passes
  // through W, hence 2. RETW and DW take one word per character or value, so 'abc',4 makes 4.
  const Case cases[] = {
      {"MOV $0C,#5", 2},     {"MOV $0C,$0D", 2},       {"MOV W,$0C", 1},        {"MOV $0C,W", 1},
      {"MOV FSR,W", 1},      {"MOV W,#1", 1},          {"MOV W,/$0C", 1},       {"MOV W,$0C-W", 1},
      {"MOV !RB,#1", 2},     {"MOV !OPTION,W", 1},     {"MOV M,$0C", 2},        {"MOV $0C,M", 2},
      {"ADD FSR,#1", 2},     {"ADD FSR,W", 1},         {"ADD W,$0C", 1},        {"ADDB $0C,C", 2},
      {"SUBB $0C,/Z", 2},    {"MOVB $0C.1,$0D.2", 4},  {"JMP @far", 2},         {"JMP far", 1},
      {"JMP PC+W", 1},       {"CALL @far", 2},         {"JB $0C.1,@far", 3},    {"JNB $0C.1,far", 2},
      {"JZ @far", 3},        {"JNC far", 2},           {"DJNZ $0C,@far", 3},    {"IJNZ $0C,far", 2},
      {"CJA $0C,#1,@far", 5}, {"CJNE $0C,$0D,@far", 5}, {"CJE $0C,#1,far", 4},  {"SKIP", 1},
      {"NOT W", 1},          {"MODE $0F", 1},          {"BANK $30", 1},         {"RETW 'abc',4", 4},
      {"DW \"hi\",0", 3},    {"MOVSZ W,++$0C", 1},     {"CLR !WDT", 1},         {"IREAD", 1},
  };
  for (const Case& c : cases) {
    // The labels far and before both stand at $200, so the jump target is known and in the same
    // page as the line. The label difference measures how far the assembler advanced its address.
    Program p = assemble(on_sx28("  ORG $200\nfar:\nbefore:\n  " + std::string(c.line) + "\nafter:\n"));
    EXPECT_EQ(p.label("after") - p.label("before"), c.words) << c.line;
  }
}

TEST(SxAsm, Encodings) {
  struct Case {
    const char* line;
    std::vector<int> words;
  };
  // CJA $0C,#10 loads 255-10 = $F5 and adds the register, so the carry is set from 11 up (11+245 =
  // 256). The register forms subtract instead and jump on a borrow: CJB computes $0C-$0D, while
  // CJA swaps the operands to $0D-$0C. A far target splits in two: $300 gives page 1 ($011) and
  // offset $100 in the jump ($B00).
  const Case cases[] = {
      {"MOV W,#$12", {0xC12}},
      {"MOV $0C,#5", {0xC05, 0x02C}},
      {"MOV $0C,$0D", {0x20D, 0x02C}},
      {"ADD $0C,#1", {0xC01, 0x1EC}},
      {"SUB $0C,W", {0x0AC}},
      {"MOV W,$0C-W", {0x08C}},
      {"SB $0C.3", {0x76C}},
      {"CLRB IND.7", {0x4E0}},
      {"ADDB $0C,Z", {0x643, 0x2AC}},
      {"ADDB $0C,/C", {0x703, 0x2AC}},
      {"MOVB $0C.1,/$0D.2", {0x74D, 0x52C, 0x64D, 0x42C}},
      {"JMP @$", {0x011, 0xA00}},
      {"CALL @$280", {0x011, 0x980}},
      {"CJA $0C,#10,@$300", {0xCF5, 0x1CC, 0x603, 0x011, 0xB00}},
      {"CJB $0C,$0D,$210", {0x20D, 0x08C, 0x703, 0xA10}},
      {"CJA $0C,$0D,$210", {0x20C, 0x08D, 0x703, 0xA10}},
      {"DJNZ $0C,$210", {0x2EC, 0xA10}},
      {"JMP PC+W", {0x1E2}},
      {"SKIP", {0x702}},  // at an even address: SB PC.0
      {"MOV !RB,#$F0", {0xCF0, 0x006}},
      {"MOV M,#$0E", {0x05E}},
      {"NOT W", {0xFFF}},
      {"BANK $F0", {0x01F}},
      {"PAGE $600", {0x013}},
      {"MOV $45,W", {0x025}},     // small chips: the low five bits
  };
  for (const Case& c : cases) {
    Program p = assemble(on_sx28("  ORG $200\n  " + std::string(c.line) + "\n"));
    for (size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(p.words[0x200 + i].code, c.words[i]) << c.line << " word " << i;
      // Only the first word of a line is marked first, while each of its words records the same
      // start address. An expansion of several words can thus be traced back to where it began.
      EXPECT_EQ(p.words[0x200 + i].first, i == 0) << c.line << " word " << i;
      EXPECT_EQ(p.words[0x200 + i].start, 0x200) << c.line;
    }
    // The word after the expected ones must be untouched; otherwise a longer expansion with the
    // right beginning would pass.
    EXPECT_FALSE(p.words[0x200 + c.words.size()].programmed) << c.line;
  }
}

TEST(SxAsm, BigChipsEncodeBankedRegistersAsSemiDirect) {
  // The text brings its own DEVICE line, as on_sx28 would select the small chip. $45 sets the $10
  // bit and keeps nibble 5, giving $15 in the instruction, whereas $0C lies below $10 and is
  // encoded directly.
  Program p = assemble("  DEVICE SX52\n  MOV $45,W\n  MOV $0C,W\n  BANK $70\n");
  EXPECT_EQ(p.words[0].code, 0x035);   // $10 + low nibble
  EXPECT_EQ(p.words[0].reg, 0x45);     // the address named, for the bank check
  EXPECT_EQ(p.words[1].code, 0x02C);
  EXPECT_EQ(p.words[2].code, 0x01F);   // FSR bits 6:4
  EXPECT_EQ(p.size(), 4096);
}

TEST(SxAsm, LocalLabelsBelongToTheLastGlobalLabel) {
  // The words run NOP 0, JMP 1, NOP 2, JMP 3, JMP 4. The plain :loop under each global label
  // resolves to that label's own loop, and one:loop reaches the other scope. A local label is
  // accepted with or without a closing colon.
  Program p = assemble(on_sx28(R"(one:
:loop NOP
  JMP :loop
two:
  NOP
:loop:
  JMP :loop
  JMP one:loop
)"));
  EXPECT_EQ(p.label("one:loop"), 0);
  EXPECT_EQ(p.label("two:loop"), 3);
  EXPECT_EQ(p.words[1].code, 0xA00);
  EXPECT_EQ(p.words[3].code, 0xA03);
  EXPECT_EQ(p.words[4].code, 0xA00);
}

TEST(SxAsm, ReassignedSymbolsTakeTheValueAssignedLastAbove) {
  // Each use of n reads the value in force at its own line, so the first MOV loads 1 and the
  // second 2. Keeping only the final value would make both load 2.
  Program p = assemble(on_sx28("n = 1\n  MOV W,#n\nn = n+1\n  MOV W,#n\n  MOV W,#later\nlater EQU 7\n"));
  EXPECT_EQ(p.words[0].code, 0xC01);
  EXPECT_EQ(p.words[1].code, 0xC02);
  EXPECT_EQ(p.words[2].code, 0xC07);  // an EQU may be used above its line
}

TEST(SxAsm, BitSymbols) {
  // A bit symbol holds the register in value and the position in bit, and flags.3 takes its
  // register from another symbol. SETB then encodes as $500 + (3 << 5) + $0C = $56C.
  Program p = assemble(on_sx28("flags EQU $0C\nready EQU flags.3\nbusy EQU $0D.0\n  SETB ready\n  SNB busy\n"));
  EXPECT_EQ(p.find("ready")->value, 0x0C);
  EXPECT_EQ(p.find("ready")->bit, 3);
  EXPECT_EQ(p.words[0].code, 0x56C);
  EXPECT_EQ(p.words[1].code, 0x60D);
}

TEST(SxAsm, WordsRememberTheirSourceLine) {
  Program p = assemble(on_sx28("\n  NOP\n  MOV $0C,#1 ; x = 1\n"));
  EXPECT_EQ(p.words[1].line, 4);
  EXPECT_EQ(p.words[2].line, 4);
  EXPECT_NE(p.where(2).find("line 4 `  MOV $0C,#1 ; x = 1`"), std::string::npos) << p.where(2);
}

// The forms the compiler's own frame writes: device section, definitions, comments, task words.
TEST(SxAsm, AcceptsTheCompilersLineForms) {
  const char* src = R"(; header comment written by the compiler
DEVICE SX28, OSC4MHZ            ;DEVICE SX28, OSC4MHZ
DEVICE TURBO, OPTIONX, STACKX
LIST Q=53
LIST Q=65
FREQ 4_000_000
__FREQMHZ        EQU  4

  ; DEFINE SYSTEM VARIABLES
__PARAM1         EQU  $08
__INTPARAMFSR    EQU  $F7
__DEFAULT        EQU  $00        ; Default Bank Value
_TO              EQU  TO         ; _TO is an alias for the TimeOut status bit
x              EQU  $0C
flag           EQU  $0D.2
myreg          EQU  'TRIS_B'
__kFlags       EQU  __PARAM1 + 9;kernelswitch save area
__kMisrFinished EQU  __kFlags.7
; WARNING  1  NOT RECOMMENDED WITH INTERNAL CLOCK  ; x
  ID 'VORTEL'
  IRC_CAL IRC_SLOW
RESET __PROGSTART
__PROGSTART:
  MOV __PARAM1,#5               ; x = 5
  ADD x,__PARAM1
  JMP @$;4 wait
  ORG $+2  ; FOR DEBUGGER
  DW $4C ;POPW
  DW $4A ;PUSHFSR			;1
  WATCH x,8,UDEC
  BREAK
  AND W,#%1110_1111 ;clear
  JMP @$+5
  DW "ab",0
  MOV __PARAM1,#($-3) & $FF
  SNB _TO
  SB __kMisrFinished
;**********************************************************************
; VORTEL VARIABLE MEMORY MAP:  [B]=Byte; [b0-7]=Bit, [W]=Word, (#)=Array

; $00 = __RAM(0)
)";
  Program p = assemble(src);
  EXPECT_EQ(p.chip, Chip::SX28);
  EXPECT_TRUE(p.turbo && p.stackx && p.optionx);
  EXPECT_EQ(p.freq, 4000000);
  // RESET places a jump to __PROGSTART in the last word of the 2048-word memory. The label is at
  // address 0, so the jump is $A00.
  EXPECT_EQ(p.words[0x7FF].code, 0xA00);
  EXPECT_EQ(p.find("myreg")->kind, Symbol::Kind::Text);
  EXPECT_EQ(p.find("_TO")->bit, 4);
  // The two instructions before it fill words 0 to 3 and the waiting jump fills 4 and 5, so ORG
  // $+2 moves to 8. The DW word there is marked as data.
  EXPECT_TRUE(p.words[8].data);
  EXPECT_EQ(p.words[8].code, 0x04C);
  EXPECT_EQ(p.words[0x0D].code, 'a');
  // WATCH and BREAK take no words, so the text "ab",0 occupies $0D to $0F and the MOV starts at
  // $10. Its $ is that first word, and $10-3 = $0D.
  EXPECT_EQ(p.words[0x10].code, 0xC0D);  // the address of the DW text
}

TEST(SxAsm, RefusesWithAMessageNamingTheLine) {
  struct Case {
    const char* line;
    const char* message;
  };
  // Some refusals depend on where a value lies: CALL $180 is word 384 of its page, past the 256
  // that a call can reach. The last case spans two lines, and the error belongs to the use of n,
  // not to the assignment below it.
  const Case cases[] = {
      {"  FOO $0C", "unknown mnemonic 'FOO'"},
      {"  JMP nowhere", "unknown symbol 'NOWHERE'"},
      {"  ADD W,#1", "'ADD W,#lit' is not an instruction of the chip"},
      {"  SUB W,$0C", "'SUB W,fr' is not an instruction"},
      {"  SUB W,#1", "'SUB W,#lit' is not an instruction"},
      {"  INC W", "'INC W' is not an instruction"},
      {"  RL W", "'RL W' is not an instruction"},
      {"  TEST W", "'TEST W' is not an instruction"},
      {"  MOV W,W", "'MOV W,W' is not an instruction"},
      {"  ADDB W,C", "'ADDB W,fr' is not an instruction"},
      {"  CJE W,#1,$10", "'CJE W,#lit,fr' is not an instruction"},
      {"  MOVSZ W,$0C", "'MOVSZ W,fr' is not an instruction"},
      {"  SETB $0C", "a bit (register.bit) is expected"},
      {"  MOV W,#300", "does not fit in 8 bits"},
      {"  MODE $1F", "MODE takes a 4-bit value"},
      {"  CALL $180", "not in the first 256 words of its page"},
      {"  RESET $300", "not in $000-$1FF"},
      {"  MOV !RD,W", "no such port"},
      {"  MOV W,#1/0", "division by zero"},
      {" ERROR 16  UNKNOWN COMMAND  ; foo", "the compiler reported an error"},
      {"x EQU 2", "defined twice"},
      {"C EQU 2", "'C' is predefined"},
      {"  MOV W,#n\nn = 1", "used above its first '=' assignment"},
  };
  for (const Case& c : cases) {
    std::string e = error_of(on_sx28("x EQU 1\n" + std::string(c.line) + "\n"));
    EXPECT_NE(e.find(c.message), std::string::npos) << c.line << "\n" << e;
    EXPECT_NE(e.find("line 3"), std::string::npos) << c.line << "\n" << e;
  }
  // This case goes without on_sx28, which would supply the DEVICE line whose absence is tested.
  EXPECT_NE(error_of("  NOP\n").find("before the DEVICE line"), std::string::npos);
}

}  // namespace
}  // namespace sxbench
