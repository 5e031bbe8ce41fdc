// End to end: the real vortel, and a program in the compiler's output form run from reset.
#include <gtest/gtest.h>

#include <string>

#include "bench.hpp"

namespace sxbench {
namespace {

// A program of comments has no PROGRAM statement: vortel reports error 31, and the bench refuses
// the file at that ERROR line while the rest of the frame (header, memory map) assembles.
TEST(SxBench, VortelFrameAssemblesAndItsErrorLinesAreRefused) {
  CompileResult c = compile_basic("' a program of comments only\n' for the bench\n");
  EXPECT_EQ(c.exit_code, 2) << c.err << c.console;
  EXPECT_NE(c.err.find("Error 31"), std::string::npos) << c.err;
  ASSERT_TRUE(c.src_written) << "vortel wrote no prog.SRC\n" << c.console;

  std::string kept;
  int error_line = 0, line = 0;
  for (size_t begin = 0; begin < c.src.size();) {
    size_t end = c.src.find('\n', begin);
    if (end == std::string::npos) end = c.src.size();
    std::string text = c.src.substr(begin, end - begin);
    ++line;
    if (text.rfind(" ERROR", 0) == 0) error_line = line;
    else kept += text + "\n";
    begin = end + 1;
  }
  ASSERT_GT(error_line, 0) << c.src;
  try {
    assemble(c.src);
    ADD_FAILURE() << "a file with an ERROR line assembled";
  } catch (const BenchError& e) {
    EXPECT_NE(std::string(e.what()).find("line " + std::to_string(error_line) + ": the compiler reported an error"),
              std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(assemble(kept)) << kept;
}

// PROGRAM's start-up code clears the RAM that the reset left filled, then the program parks in END.
TEST(SxBench, VortelProgramRunsToItsEnd) {
  CompileResult c = compile_basic(
      "DEVICE SX28, OSC4MHZ\nFREQ 4_000_000\nx VAR BYTE\nPROGRAM Start\nStart:\n  END\n");
  ASSERT_EQ(c.exit_code, 0) << c.err << c.console;
  Bench b = Bench::from_source(c.src);
  b.run_until("Start");
  EXPECT_EQ(b.byte("x"), 0);
  b.run_to_end();
  EXPECT_EQ(b.pc(), b.program().label("Start"));
}

// The device section, definitions and start-up code as the compiler writes them for an SX28,
// then a few statements. The start-up code must clear all RAM, whatever it held at reset.
constexpr const char* kCompilerForm = R"(;  vortel header comment
DEVICE SX28, OSC4MHZ            ;DEVICE SX28, OSC4MHZ
DEVICE TURBO, OPTIONX, STACKX
LIST Q=53
LIST Q=65

  ; DEFINE SYSTEM VARIABLES
__RAM            EQU  $00
__PARAM1         EQU  $08
__PARAM2         EQU  $09
__PARAM3         EQU  $0A
__PARAM4         EQU  $0B
__PARAM5         EQU  $0C
__TRISA          EQU  $FD
__TRISB          EQU  $FE
__TRISC          EQU  $FF

__DEFAULT        EQU  $00        ; Default Bank Value
_TO              EQU  TO         ; _TO is an alias for the TimeOut status bit

FREQ 4000000                    ;FREQ 4_000_000
__FREQMHZ        EQU  4
x              EQU  $0D                 ;x VAR BYTE
y              EQU  $0E                 ;y VAR BYTE
total          EQU  $0F                 ;total VAR WORD
total_LSB      EQU  total
total_MSB      EQU  total+1
done           EQU  $11.0               ;done VAR BIT

RESET __PROGSTART                ;PROGRAM Start
__PROGSTART:
  CLR RA
  CLR RB
  CLR RC
  MOV FSR,#$08
  SB FSR.3
  SETB FSR.4
  CLR IND
  IJNZ FSR,@$-3
  MOV FSR,#__TRISA
  MOV IND,#255
  INC FSR
  MOV IND,W
  INC FSR
  MOV IND,W
  CLR FSR
  JMP @Start
  ORG $+2  ; FOR DEBUGGER

Start:                          ;Start:
  MOV x,#5                      ;x = 5
  ADD x,y                       ;x = x + y
  MOV total_LSB,x               ;total = x
  CLR total_MSB
  ADD total_LSB,#250            ;total = total + 250
  ADDB total_MSB,C
  SETB done                     ;done = 1
  JMP @$                        ;END

;**********************************************************************
; VORTEL VARIABLE MEMORY MAP:  [B]=Byte; [b0-7]=Bit, [W]=Word, (#)=Array

; $00 = __RAM(0)
)";

TEST(SxBench, RunsTheCompilersOutputForm) {
  Bench b = Bench::from_source(kCompilerForm);
  b.run_until("Start");
  for (int a : {0x08, 0x0D, 0x0F, 0x10, 0x1F, 0x30, 0x5A, 0xF0, 0xFC}) {
    EXPECT_EQ(b.core().reg(a), 0) << "RAM at " << hex(a, 2) << " not cleared";
  }
  EXPECT_EQ(b.core().reg(0xFD), 255);
  EXPECT_EQ(b.core().reg(0xFF), 255);
  EXPECT_FALSE(b.bit("done"));

  b.set_byte("y", 7);
  b.run_to_end();
  EXPECT_EQ(b.byte("x"), 12);
  EXPECT_EQ(b.word("total"), 262);
  EXPECT_TRUE(b.bit("done"));
  EXPECT_EQ(b.fsr(), 0);
  EXPECT_EQ(b.stack_depth(), 0);
}

TEST(SxBench, VariablesByName) {
  Bench b = Bench::from_source(kCompilerForm);
  b.run_until("Start");
  b.set_word("total", 0xBEEF);
  EXPECT_EQ(b.byte("total_LSB"), 0xEF);
  EXPECT_EQ(b.byte("total_MSB"), 0xBE);
  EXPECT_EQ(b.word("total"), 0xBEEF);
  b.set_bit("done", true);
  EXPECT_EQ(b.core().reg(0x11), 1);
  EXPECT_THROW(b.byte("done"), BenchError);
  EXPECT_THROW(b.bit("x"), BenchError);
  EXPECT_THROW(b.byte("Start"), BenchError);
  EXPECT_THROW(b.byte("nothing"), BenchError);
}

}  // namespace
}  // namespace sxbench
