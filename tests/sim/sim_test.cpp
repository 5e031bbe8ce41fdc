// The simulated chip on hand-written snippets: flags, loops and their cycles, skips, pages,
// calls, RAM banks, tables, the RTCC interrupt, and the faults the bench reports.
#include <gtest/gtest.h>

#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

// Tests that need the chip without STACKX or OPTIONX, or the big chip, pass their own DEVICE line
// to chip(); it has to end in a newline, because the RESET line is appended straight after it.
constexpr const char* kSx28 = "  DEVICE SX28, TURBO, STACKX, OPTIONX\n";

// A program entered at "start" through the reset vector.
Bench chip(const std::string& body, const char* device = kSx28, Settings settings = {}) {
  return Bench::from_source(std::string(device) + "  RESET start\nx EQU $0C\ny EQU $0D\n" + body, settings);
}

// Turns a fault into its message. A run that ends without one gives an empty string, in which the
// callers' find() has no match, so a missing fault fails the test too. Exceptions other than
// BenchError pass through to the test framework.
template <typename F>
std::string failure_of(F&& run) {
  try {
    run();
  } catch (const BenchError& e) {
    return e.what();
  }
  return "";
}

// STATUS holds C in bit 0, DC in bit 1 and Z in bit 2.
bool c_flag(const Bench& b) { return b.status() & 1; }
bool dc_flag(const Bench& b) { return b.status() & 2; }
bool z_flag(const Bench& b) { return b.status() & 4; }
// The page bits are STATUS 7:5 and a page is $200 words, so code at $200 runs with 1 here and code
// at $400 with 2.
int pa(const Bench& b) { return b.status() >> 5; }

// One operation on two bytes, the byte it leaves in x and the three flags after it. For SUB a set
// c or dc means that no borrow took place.
struct FlagCase {
  int x, y, result;
  bool c, dc, z;
};

TEST(SxChip, AddSetsCarryDigitCarryAndZero) {
  // DC is the carry out of the low four bits and C the one out of the byte: $0F + 1 sets only DC,
  // while $80 + $80 = $100 leaves 0 with C and Z set and DC clear.
  const FlagCase cases[] = {
      {1, 1, 2, false, false, false},        {0x0F, 1, 0x10, false, true, false},
      {0xFF, 1, 0, true, true, true},        {0x80, 0x80, 0, true, false, true},
      {0xF0, 0x20, 0x10, true, false, false}, {0, 0, 0, false, false, true},
  };
  for (const FlagCase& c : cases) {
    Bench b = chip("start:\n  MOV W,y\n  ADD x,W\n  JMP $\n");
    b.run_until("start");
    // The operands are put in once the program stands at start, before its first instruction reads
    // y. The closing JMP $ is the end loop that run_to_end stops at.
    b.set_byte("x", c.x);
    b.set_byte("y", c.y);
    b.run_to_end();
    SCOPED_TRACE(std::to_string(c.x) + " + " + std::to_string(c.y));
    EXPECT_EQ(b.byte("x"), c.result);
    EXPECT_EQ(c_flag(b), c.c);
    EXPECT_EQ(dc_flag(b), c.dc);
    EXPECT_EQ(z_flag(b), c.z);
  }
}

TEST(SxChip, SubSetsCarryWhenNothingIsBorrowed) {
  // $10 - 1 borrows into the low four bits but not from outside the byte, so DC is clear and C
  // set; 3 - 5 borrows in both places and wraps to $FE.
  const FlagCase cases[] = {
      {5, 3, 2, true, true, false},          {3, 5, 0xFE, false, false, false},
      {5, 5, 0, true, true, true},           {0x10, 1, 0x0F, true, false, false},
      {0, 1, 0xFF, false, false, false},     {0xFF, 0, 0xFF, true, true, false},
  };
  for (const FlagCase& c : cases) {
    // The second form leaves the difference in W and then copies it to x. MOV x,W changes no flag,
    // so one table of results serves both forms.
    for (const char* form : {"  SUB x,W\n", "  MOV W,x-W\n  MOV x,W\n"}) {
      Bench b = chip("start:\n  MOV W,y\n" + std::string(form) + "  JMP $\n");
      b.run_until("start");
      b.set_byte("x", c.x);
      b.set_byte("y", c.y);
      b.run_to_end();
      SCOPED_TRACE(std::to_string(c.x) + " - " + std::to_string(c.y) + " by " + form);
      EXPECT_EQ(b.byte("x"), c.result);
      EXPECT_EQ(c_flag(b), c.c);
      EXPECT_EQ(dc_flag(b), c.dc);
      EXPECT_EQ(z_flag(b), c.z);
    }
  }
}

// DJNZ takes 2 cycles when it falls through and 4 when it jumps, one more each with "@".
TEST(SxChip, DjnzLoopCycles) {
  // The cycles run from the first DJNZ to the one that falls through; loading the counter is not
  // counted.
  struct Case {
    int n;
    bool paged;
    uint64_t cycles;
  };
  // n passes make n - 1 jumps and one fall-through: for 3 that is 2 * 4 + 2 = 10, or 2 * 5 + 3 =
  // 13 with "@". A counter of 0 wraps to 255 at the first decrement and so makes 256 passes: 255 *
  // 4 + 2 = 1022.
  const Case cases[] = {{1, false, 2}, {3, false, 10}, {0, false, 1022},
                        {1, true, 3},  {3, true, 13},  {0, true, 1278}};
  for (const Case& c : cases) {
    Bench b = chip("start:\n  MOV x,#" + std::to_string(c.n) + "\nloop:\n  DJNZ x," +
                   (c.paged ? "@loop" : "loop") + "\ndone:\n  JMP $\n");
    SCOPED_TRACE(std::to_string(c.n) + (c.paged ? " with @" : ""));
    EXPECT_EQ(b.cycles_between("loop", "done"), c.cycles);
    EXPECT_EQ(b.byte("x"), 0);
  }
}

// The delay unit: loading the counter and "DJNZ r,@$" take 5 cycles per pass.
TEST(SxChip, DelayLoopTakesFiveCyclesAPass) {
  for (int u : {1, 10, 255, 0}) {
    Bench b = chip("start:\ndelay:\n  MOV x,#" + std::to_string(u) + "\n  DJNZ x,@$\ndone:\n  JMP $\n");
    // The load takes 2 cycles and the paged DJNZ 5 for a jump and 3 at the end. For 10 that is 2 +
    // 9 * 5 + 3 = 50, so the total is a plain multiple of the count, with 0 standing for 256.
    EXPECT_EQ(b.cycles_between("delay", "done"), 5u * (u == 0 ? 256 : u)) << u;
  }
}

TEST(SxChip, SkipPassesPageAndJmpTogether) {
  const std::string src = R"(flag EQU y.0
start:
  SB flag
  JMP @far
next:
  INC x
  JMP $
  ORG $200
far:
  JMP $
)";
  Bench taken = chip(src);
  taken.run_until("start");
  taken.set_bit("flag", true);
  uint64_t before = taken.cycles();
  taken.run_until("next");
  // A skip costs one cycle for the test and one for each word passed: SB, then PAGE and JMP, makes
  // 3. PA still 0 shows that the PAGE word was passed as well.
  EXPECT_EQ(taken.cycles() - before, 3u);
  EXPECT_EQ(pa(taken), 0);

  Bench not_taken = chip(src);
  not_taken.run_until("start");
  not_taken.set_bit("flag", false);
  not_taken.run_to_end();
  EXPECT_EQ(not_taken.pc(), not_taken.program().label("far"));
  // Here the PAGE word ran, and far at $200 lies in page 1.
  EXPECT_EQ(pa(not_taken), 1);
}

// A run of BANK and PAGE words goes with the word after it; after an ordinary word it stays.
TEST(SxChip, SkipPassesARunOfBankAndPageWords) {
  // Carry is set, so both SC instructions skip. The first passes BANK, PAGE and JMP; the second
  // passes only the NOP, so the BANK $40 behind it runs and shows up in FSR.
  Bench b = chip(R"(start:
  CLR FSR
  STC
  SC
  BANK $20
  PAGE $200
  JMP far
next:
  SC
  NOP
  BANK $40
  JMP $
  ORG $200
far:
  JMP $
)");
  b.run_until("start");
  uint64_t before = b.cycles();
  b.run_until("next");
  // STC and CLR FSR take a cycle each; SC takes 1 and 3 more for the words it passes.
  EXPECT_EQ(b.cycles() - before, 1u + 1 + 4);
  EXPECT_EQ(b.fsr(), 0);
  b.run_to_end();
  EXPECT_EQ(b.fsr(), 0x40);
}

TEST(SxChip, SkipOverMovLiteralLandsInItsMiddle) {
  // MOV y,#5 is two words, because the literal goes through W. SC passes only the first of them,
  // which would store whatever W held, so the bench reports it as a fault.
  Bench b = chip("start:\n  STC\n  SC\n  MOV y,#5\n  JMP $\n");
  std::string e = failure_of([&] { b.run_to_end(); });
  EXPECT_NE(e.find("skip lands at $003, in the middle of the instruction at $003 (line 8 `  MOV y,#5`)"),
            std::string::npos) << e;
}

TEST(SxChip, JumpAcrossAPage) {
  Bench b = chip("start:\n  JMP @far\n  ORG $400\nfar:\n  MOV x,#1\n  JMP $\n");
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 1);
  // The two-word MOV fills $400 and $401, which puts the end loop at $402.
  EXPECT_EQ(b.pc(), 0x402);
  EXPECT_EQ(pa(b), 2);

  // Without "@" no PAGE word is assembled. The jump carries only the low nine bits of $400, which
  // are 0, and PA supplies page 0.
  Bench missing = chip("start:\n  JMP far\n  ORG $400\nfar:\n  JMP $\n");
  std::string e = failure_of([&] { missing.run_to_end(); });
  EXPECT_NE(e.find("jump meant for $400 goes to $000: PA selects page 0"), std::string::npos) << e;
}

// RETP returns to the caller's page, RET leaves PA on the callee's.
TEST(SxChip, CallReturnsWithRetpAndRet) {
  // The JMP after the CALL has no "@", so it reaches done at $003 only if the return has put PA
  // back to page 0. With PA left at 1 the same jump goes to $203.
  const std::string src = R"(start:
  CALL @sub
  JMP done
done:
  JMP $
  ORG $200
sub:
  MOV x,#7
  RETURN_KIND
)";
  auto with = [&](const char* kind) {
    std::string s = src;
    // The 11 is the length of the word RETURN_KIND.
    s.replace(s.find("RETURN_KIND"), 11, kind);
    return chip(s);
  };
  Bench retp = with("RETP");
  retp.run_until("sub");
  EXPECT_EQ(retp.stack_depth(), 1);
  retp.run_to_end();
  EXPECT_EQ(retp.byte("x"), 7);
  EXPECT_EQ(retp.stack_depth(), 0);
  EXPECT_EQ(pa(retp), 0);

  Bench ret = with("RET");
  std::string e = failure_of([&] { ret.run_to_end(); });
  EXPECT_NE(e.find("jump meant for $003 goes to $203: PA selects page 1"), std::string::npos) << e;
}

TEST(SxChip, RetwTableThroughJmpPcPlusW) {
  // W is added to the PC after the jump, so index 0 lands on the first RETW word and index 2 on
  // the third, which returns 30.
  const int expected[] = {10, 20, 30, 'A'};
  for (int i = 0; i < 4; ++i) {
    Bench b = chip(R"(start:
  MOV W,y
  CALL table
  MOV x,W
done:
  JMP $
table:
  JMP PC+W
  RETW 10,20,30,'A'
)");
    b.run_until("start");
    b.set_byte("y", i);
    uint64_t before = b.cycles();
    b.run_until("done");
    EXPECT_EQ(b.byte("x"), expected[i]) << i;
    // MOV, CALL, the jump into the table, RETW and the final MOV. The sum is the same for each
    // index.
    EXPECT_EQ(b.cycles() - before, 1u + 3 + 3 + 3 + 1) << i;
  }
}

TEST(SxChip, SkipWorksAtEvenAndOddAddresses) {
  // The code starts at $000, so SKIP stands at $000 without the padding and at $001 after one NOP.
  for (const char* pad : {"", "  NOP\n"}) {
    Bench b = chip(std::string("start:\n") + pad + "  SKIP\n  INC x\n  INC y\n  JMP $\n");
    b.run_until("start");
    // RAM starts out with the bench's fill byte, which need not be 0, so both counters are cleared
    // before the snippet counts in them.
    b.set_byte("x", 0);
    b.set_byte("y", 0);
    b.run_to_end();
    EXPECT_EQ(b.byte("x"), 0) << "padding: " << pad;
    EXPECT_EQ(b.byte("y"), 1) << "padding: " << pad;
  }
}

TEST(SxChip, MovbCopiesAndInvertsABit) {
  for (bool inverted : {false, true}) {
    for (bool source : {false, true}) {
      Bench b = chip(std::string("dst EQU x.1\nsrc EQU y.6\nstart:\n  MOVB dst,") + (inverted ? "/" : "") +
                     "src\n  JMP $\n");
      bool expected = source != inverted;
      b.run_until("start");
      b.set_bit("src", source);
      // The target starts as the opposite of the result, so a MOVB that wrote nothing would be
      // caught.
      b.set_bit("dst", !expected);
      b.run_to_end();
      EXPECT_EQ(b.bit("dst"), expected) << "inverted " << inverted << " source " << source;
    }
  }
}

TEST(SxChip, CompareAndJump) {
  struct Op {
    const char* name;
    bool (*holds)(int, int);
  };
  const Op ops[] = {
      {"CJA", [](int a, int k) { return a > k; }},  {"CJAE", [](int a, int k) { return a >= k; }},
      {"CJB", [](int a, int k) { return a < k; }},  {"CJBE", [](int a, int k) { return a <= k; }},
      {"CJE", [](int a, int k) { return a == k; }}, {"CJNE", [](int a, int k) { return a != k; }},
  };
  // Equal, one below, one above, and both ends of the byte range: 255 against 0 would come out the
  // wrong way round if the bytes were compared as signed.
  const std::pair<int, int> pairs[] = {{5, 5}, {4, 5}, {6, 5}, {0, 255}, {255, 0}, {0, 0}};
  for (const Op& op : ops) {
    for (auto [a, k] : pairs) {
      for (bool literal : {true, false}) {
        for (bool paged : {false, true}) {
          // y gets the second value in either case, but only the register form reads it.
          std::string second = literal ? "#" + std::to_string(k) : "y";
          Bench b = chip(std::string("start:\n  ") + op.name + " x," + second + "," + (paged ? "@" : "") +
                         "yes\nno:\n  JMP $\nyes:\n  JMP $\n");
          b.run_until("start");
          b.set_byte("x", a);
          b.set_byte("y", k);
          uint64_t before = b.cycles();
          b.run_to_end();
          bool jumped = op.holds(a, k);
          SCOPED_TRACE(std::string(op.name) + " " + std::to_string(a) + "," + second + (paged ? " @" : ""));
          EXPECT_EQ(b.pc(), b.program().label(jumped ? "yes" : "no"));
          // 4 cycles falling through, 6 jumping; one more each with "@" (the end loop's JMP adds 3)
          EXPECT_EQ(b.cycles() - before, (jumped ? 6u : 4u) + (paged ? 1 : 0) + 3);
        }
      }
    }
  }
}

TEST(SxChip, SmallChipBanks) {
  // Settings gives the byte that fills RAM at the start and whether a direct access to an
  // unselected bank is a fault. The fill $11 is what shows that bank 0 was left alone. BANK $30
  // sets only FSR bits 7:5, so FSR becomes $20.
  Bench b = chip(R"(start:
  BANK $30
  MOV $35,#7
  MOV FSR,#$52
  MOV IND,#9
  MOV FSR,#$2D
  MOV IND,#3
  MOV FSR,#$25
  MOV IND,#$5A
  MOV FSR,#$E0
  MOV x,#1
  JMP $
)", kSx28, Settings{0x11, true});
  b.run_to_end();
  EXPECT_EQ(b.core().reg(0x35), 7);     // direct $15 with FSR bits 7:5 = 1
  EXPECT_EQ(b.core().reg(0x15), 0x11);  // bank 0 untouched
  EXPECT_EQ(b.core().reg(0x52), 9);     // IND
  EXPECT_EQ(b.byte("y"), 3);            // $2D mirrors the global $0D
  EXPECT_EQ(b.port('A'), 0x5A);         // $25 mirrors RA
  EXPECT_EQ(b.byte("x"), 1);            // a global, whatever FSR holds
}

TEST(SxChip, BigChipBanks) {
  Bench b = chip(R"(start:
  MOV FSR,#$30
  MOV $35,#4
  MOV FSR,#$0C
  MOV IND,#6
  MOV FSR,#$90
  BANK $70
  JMP $
)", "  DEVICE SX52\n", Settings{0x11, true});
  b.run_to_end();
  EXPECT_EQ(b.core().reg(0x35), 4);   // semi-direct: bank FSR[7:4], register fr[3:0]
  EXPECT_EQ(b.byte("x"), 6);          // IND below $10 reaches the globals
  EXPECT_EQ(b.fsr(), 0xF0);           // BANK sets bits 6:4 and keeps bit 7

  // The bank check is off here on purpose: with FSR at 0 the operand $15 reaches register 5 of
  // bank 0 rather than the bank 1 register that its address names.
  Bench bank0 = chip("start:\n  CLR FSR\n  MOV $15,#6\n  JMP $\n", "  DEVICE SX52\n", Settings{0x11, false});
  bank0.run_to_end();
  EXPECT_EQ(bank0.core().bank0(5), 6);        // bank 0 only semi-directly
  EXPECT_EQ(bank0.core().reg(0x15), 0x11);    // IND's $15 is bank 1
}

TEST(SxChip, DirectAccessToAnUnselectedBankFails) {
  // BANK $30 selects $20 to $3F, so the direct operand $15 ends up at $35. With the check on that
  // is a fault; with it off the write goes through to $35.
  const std::string src = "start:\n  BANK $30\n  MOV $15,#1\n  JMP $\n";
  Bench checked = chip(src);
  std::string e = failure_of([&] { checked.run_to_end(); });
  EXPECT_NE(e.find("register $15 is reached as $35 because FSR is $20"), std::string::npos) << e;

  Bench raw = chip(src, kSx28, Settings{0xA5, false});
  raw.run_to_end();
  EXPECT_EQ(raw.core().reg(0x35), 1);
}

TEST(SxChip, IreadReadsAProgramWord) {
  // IREAD takes the address from M (high four bits) and W (low eight), here 3 and $45. It returns
  // the 12-bit word the same way: $BC in W and $A in M.
  Bench b = chip(R"(start:
  MOV M,#table >> 8
  MOV W,#table & 255
  IREAD
  MOV x,W
  MOV W,M
  MOV y,W
done:
  JMP $
  ORG $345
table:
  DW $ABC
)");
  b.run_until("start");
  uint64_t before = b.cycles();
  b.run_until("done");
  EXPECT_EQ(b.byte("x"), 0xBC);
  EXPECT_EQ(b.byte("y"), 0x0A);
  EXPECT_EQ(b.cycles() - before, 1u + 1 + 4 + 1 + 1 + 1);
}

// The handler reloads RTCC with RETIW, so the period does not depend on its length.
TEST(SxChip, RtccInterruptPeriod) {
  struct Case {
    int option;
    const char* ret;
    uint64_t period;
  };
  // With $88 RTCC counts each cycle, so a reload by -50 gives 50. $80 divides the clock by 2 and
  // $82 by 8, hence 25 * 2 = 50 and 10 * 8 = 80. RETI reloads nothing, and RTCC overflows after
  // its full 256 counts.
  const Case cases[] = {
      {0x88, "MOV W,#-50\n  RETIW", 50}, {0x80, "MOV W,#-25\n  RETIW", 50},
      {0x82, "MOV W,#-10\n  RETIW", 80}, {0x88, "RETI", 256},
  };
  for (const Case& c : cases) {
    Bench b = chip("  ORG 0\nisr:\n  INC x\n  " + std::string(c.ret) +
                   "\nstart:\n  CLR x\n  MOV !OPTION,#" + std::to_string(c.option) + "\nmain:\n  JMP main\n");
    // The first interrupt depends on where RTCC stood when OPTION was written, so the periods are
    // measured only after the handler has begun its reloads.
    b.run_until("isr");
    b.run_until("isr");
    SCOPED_TRACE(c.ret);
    EXPECT_EQ(b.cycles_between("isr", "isr"), c.period);
    EXPECT_EQ(b.cycles_between("isr", "isr"), c.period);
  }
}

TEST(SxChip, InterruptSavesAndRestoresWStatusAndFsr) {
  // The handler spoils W, FSR and Z, and the main code gives each a value that the handler does
  // not leave behind, with PA at page 1. The checks after the return therefore fail if one of them
  // is not restored.
  Bench b = chip(R"(  ORG 0
isr:
  MOV x,STATUS
  CLR W
  MOV FSR,W
  RETI
start:
  MOV !OPTION,#$88
  MOV FSR,#$2F
  MOV W,#$33
  CLZ
  JMP @main
  ORG $200
main:
  JMP main
)");
  b.run_until("isr");
  EXPECT_TRUE(b.core().in_interrupt());
  EXPECT_EQ(pa(b), 0) << "the handler runs with PA cleared";
  b.run_until("main");
  EXPECT_EQ(b.byte("x") >> 5, 0);
  EXPECT_FALSE(b.core().in_interrupt());
  EXPECT_EQ(b.w(), 0x33);
  EXPECT_EQ(b.fsr(), 0x2F);
  EXPECT_FALSE(z_flag(b));
  EXPECT_EQ(pa(b), 1);
}

// On a small chip OPTION bits 7:6 act as 1 without OPTIONX: no RTCC interrupt.
TEST(SxChip, NoRtccInterruptWithoutOptionx) {
  const std::string src = "  ORG 0\nisr:\n  INC x\n  RETI\nstart:\n  CLR x\n  MOV !OPTION,#$88\nmain:\n  JMP main\n";
  Bench without = chip(src, "  DEVICE SX28, TURBO, STACKX\n");
  without.run_cycles(2000);
  EXPECT_EQ(without.byte("x"), 0);
  Bench with = chip(src);
  with.run_cycles(2000);
  // The overflows come 256 cycles apart: 7 * 256 = 1792 fits into 2000 cycles and 8 * 256 = 2048
  // does not.
  EXPECT_EQ(with.byte("x"), 7);
}

TEST(SxChip, PortControlRegistersThroughMode) {
  // MODE chooses which control register !RB means: $0F the directions, $09 the pending bits. The
  // second write to the latter brings the $5A of the first back into W, while $11 stays in the
  // register.
  Bench b = chip(R"(start:
  MODE $0F
  MOV !RB,#$F0
  MODE $09
  MOV W,#$5A
  MOV !RB,W
  MOV W,#$11
  MOV !RB,W
  MOV x,W
  JMP $
)");
  b.run_to_end();
  EXPECT_EQ(b.direction('B'), 0xF0);
  EXPECT_EQ(b.byte("x"), 0x5A);                // WKPND_B is exchanged with W
  EXPECT_EQ(b.core().control(1, 0x09), 0x11);
  EXPECT_EQ(b.m(), 0x09);
}

// On the big chips M $1x writes a control register and the same value with bit 4 clear reads it.
TEST(SxChip, BigChipModeReadsBackWhatItWrote) {
  Bench b = chip(R"(start:
  MOV W,#$1F
  MOV M,W
  MOV !RA,#$F0
  MODE $0F
  MOV !RA,W
  MOV x,W
  JMP $
)", "  DEVICE SX52\n");
  b.run_to_end();
  EXPECT_EQ(b.direction('A'), 0xF0);
  EXPECT_EQ(b.byte("x"), 0xF0);
}

// With OPTION.RTW = 0 (OPTIONX on a small chip) address $01 is W instead of RTCC.
TEST(SxChip, AddressOneIsWWhenRtwIsClear) {
  // $7F clears only bit 7 of OPTION, which is RTW. INC $01 then raises W from 5 to 6. The snippet
  // has no end loop: run_to_end also stops at SLEEP.
  Bench b = chip("start:\n  MOV !OPTION,#$7F\n  MOV W,#5\n  INC $01\n  MOV x,W\n  SLEEP\n");
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 6);
  EXPECT_TRUE(b.core().sleeping());
  EXPECT_EQ(b.status() & 0x18, 0x10) << "SLEEP clears PD and sets TO";
}

TEST(SxChip, ResetState) {
  // Nothing has run yet, so the PC is still at the reset vector in the top word of program memory:
  // $7FF on the small chip, $FFF on the big one.
  Bench small = chip("start:\n  JMP $\n", kSx28, Settings{0x3C, true});
  EXPECT_EQ(small.pc(), 0x7FF);
  EXPECT_EQ(small.m(), 0x0F);
  EXPECT_EQ(small.option(), 0xFF);
  EXPECT_EQ(small.fsr(), 0);
  EXPECT_EQ(pa(small), 0);
  EXPECT_EQ(small.byte("x"), 0x3C);
  EXPECT_EQ(small.core().reg(0xF5), 0x3C);
  EXPECT_EQ(small.direction('C'), 0xFF);
  Bench big = chip("start:\n  JMP $\n", "  DEVICE SX52\n");
  EXPECT_EQ(big.pc(), 0xFFF);
  EXPECT_EQ(big.m(), 0x1F);
}

TEST(SxChip, BenchFailures) {
  struct Case {
    const char* name;
    const char* device;
    const char* body;
    const char* message;
  };
  // The order matters: the second entry is used again by its index below the loop.
  const Case cases[] = {
      {"a jump into a two-word MOV", kSx28, "start:\n  JMP @$+3\n  MOV x,#5\n  JMP $\n",
       "jump lands at $003, in the middle of the instruction at $003 (line 7 `  MOV x,#5`)"},
      {"three calls without STACKX", "  DEVICE SX28, TURBO\n",
       "start:\n  CALL one\n  JMP $\none:\n  CALL two\n  RET\ntwo:\n  CALL three\n  RET\nthree:\n  RET\n",
       "call stack overflow: more than 2 levels (the DEVICE lines lack STACKX)"},
      {"a return without a call", kSx28, "start:\n  RET\n", "return with an empty call stack"},
      {"running off the end", kSx28, "start:\n  NOP\n", "runs into unprogrammed memory"},
      {"a jump outside the program", kSx28, "start:\n  JMP $100\n", "jump to $100, outside the assembled program"},
      {"executing data", kSx28, "start:\n  JMP table\ntable:\n  DW 5\n", "executes a DW data word"},
      {"a context-stack word", "  DEVICE SX52\n", "start:\n  DW $4C ;POPW\n",
       "DW $4C is the context-stack instruction POPW"},
      {"the cycle limit", kSx28, "start:\n  NOP\n  JMP start\n", "cycle limit of 2000000 reached before the end loop"},
  };
  for (const Case& c : cases) {
    Bench b = chip(c.body, c.device);
    std::string e = failure_of([&] { b.run_to_end(); });
    EXPECT_NE(e.find(c.message), std::string::npos) << c.name << "\n" << e;
    // The message must also name the source line at which the fault arose.
    EXPECT_NE(e.find("line "), std::string::npos) << c.name << "\n" << e;
  }
  // The same three nested calls on the default device, whose STACKX makes the stack deep enough.
  Bench with_stackx = chip(cases[1].body);
  EXPECT_NO_THROW(with_stackx.run_to_end());
}

TEST(SxChip, RunUntilALabelThatIsNotReached) {
  // The label exists, but the end loop before it stops the program; the second snippet asks for a
  // label that was never assembled, which has a message of its own.
  Bench ended = chip("start:\n  JMP $\nnever:\n  NOP\n");
  EXPECT_NE(failure_of([&] { ended.run_until("never"); }).find("the program ended before label 'never'"),
            std::string::npos);
  Bench b = chip("start:\n  JMP $\n");
  EXPECT_NE(failure_of([&] { b.run_until("nowhere"); }).find("unknown label 'nowhere'"), std::string::npos);
}

}  // namespace
}  // namespace sxbench
