// SEROUT and SERIN: one byte of asynchronous serial data on one pin, bit-banged, with bit times
// computed from the clock and the baud rate written in the mode word (T9600, N2400, OT19200).
//
// Every bit lasts Freq / baud cycles: each loop's delay is the bit time less the cycles its own
// instructions spend (a DJNZ that jumps back takes 5).
//
// SEROUT in the true and inverted modes drives the pin with one XOR per bit at the same cycle
// of every pass, so that no edge depends on the value of the bit before it (a MOVB into the
// pin writes a 1 two cycles before a 0). The byte is first turned into its transitions: bit j
// is set when data bit j differs from the level before it (the start bit before bit 0), and the
// carry holds the transition into the stop level. Nine passes send the eight data bits and the
// stop edge; a last delay holds the stop level for one bit.
//
// The open modes drive the direction bit instead (1 releases the line, 0 pulls it): the latch
// is set to the start level while the pin is still an input, and the direction register is
// written at the same cycle of every pass.
//
// SERIN waits for the line to be idle and then for the start edge, optionally within a time-out
// in milliseconds, waits half a bit from the edge (less what the poll and the code after it
// spend) and samples eight bits in the middle of each.
#include <cstdint>
#include <string>

#include "core/bank.hpp"
#include "core/delay.hpp"
#include "core/handlers.hpp"
#include "core/loaders.hpp"
#include "core/output.hpp"
#include "core/pin_direction.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/two_level_count.hpp"
#include "core/words.hpp"
#include "statements/line_code.hpp"

namespace vortel {

namespace {

constexpr std::size_t kModeWordChars = 10;

// The mode word (word 4): its letters and the baud rate after them.
struct ModeWord {
  char mode = 0;         // 'T', 'N' or 'O' (upper case), 0 when the word is empty
  char openMode = 0;     // after "O": the next letter
  double baud = 0.0;     // 0 when the rest is no number or is 0
  bool baudValid = false;
};

ModeWord ReadModeWord(const std::string& word, bool serin) {
  ModeWord m;
  std::string text = UpperCaseText(word.substr(0, kModeWordChars));
  std::size_t i = 0;
  if (i < text.size()) m.mode = text[i++];
  if (m.mode == 'O' && i < text.size()) m.openMode = text[i++];
  if (serin && m.mode == 'O') {
    m.mode = m.openMode;
    m.openMode = 0;
  }
  std::string digits = text.substr(i);
  bool number = !digits.empty();
  for (char c : digits) number = number && c >= '0' && c <= '9';
  if (number) {
    m.baud = 0.0;
    for (char c : digits) m.baud = m.baud * 10.0 + (c - '0');
  }
  m.baudValid = number && m.baud > 0.0;
  return m;
}

// Errors 14 and 15: too few cycles per bit for the loop, or more than its delay can make.
void BaudChecks(CompilerState& st, CodeSink& sink, double baud, double lowestRatio) {
  double ratio = static_cast<double>(st.Freq) / baud;
  if (ratio > 65535.0) sink.Report(Err::kBaudRateTooLow, 4);
  if (ratio < lowestRatio) sink.Report(Err::kBaudRateTooHigh, 4);
}

// The byte that holds the pin: the name before its "." or, for a name of its own, its byte.
std::string PinByte(const Operand& pin) {
  const std::string& name = pin.OperandText();
  std::size_t dot = name.find('.');
  return dot != std::string::npos ? name.substr(0, dot) : pin.PartText1();
}

// A pause of exactly `cycles` cycles (4-cycle jumps, then NOPs).
void PadCycles(CodeSink& sink, int cycles) {
  for (; cycles >= 4; cycles -= 4) sink.Line("  JMP @$+2");
  for (; cycles > 0; --cycles) sink.Line("  NOP");
}

// --- SEROUT ------------------------------------------------------------------------------------

// Cycles of a true or inverted pass besides its delay: CLR W, SNB and MOV W (2), the XOR, RR,
// and the DJNZ back (5).
constexpr int kSendPassCycles = 10;
// From the start bit's write to the first pass: the transitions (4) and this pause; the first
// write of a pass comes 3 cycles after its delay, so the start bit lasts a whole pass.
constexpr int kSendStartPad = 2;
// After the last pass (its XOR, RR and the DJNZ falling through) the stop level is held.
constexpr int kSendStopCycles = 5;
// An open pass: MOVB (4), the direction write (2), STC, RR, the DJNZ back (5).
constexpr int kOpenPassCycles = 13;
// From the start bit's direction write to the first one of a pass: its delay, MOVB and the
// first word of the next direction write take 6 cycles of the 13.
constexpr int kOpenStartPad = 7;

void SendTrue(CompilerState& st, CodeSink& sink, const Operand& pin, bool inverted, double bitUs) {
  const std::string& p = pin.OperandText();
  sink.Line((inverted ? "  SETB " : "  CLRB ") + p);
  // The transitions: the complement of the data, shifted left over a 1, XORed with itself
  // gives data XOR (data << 1) and leaves the inverse of bit 7 in the carry.
  sink.Line("  NOT __PARAM1");
  sink.Line("  STC");
  sink.Line("  MOV W,<<__PARAM1");
  sink.Line("  XOR __PARAM1,W");
  PadCycles(sink, kSendStartPad);
  CodeSink counting = CodeSink::Counting();
  const int n = EmitDelay(st, counting, kSendPassCycles, bitUs);
  EmitDelay(st, sink, kSendPassCycles, bitUs);
  sink.Line("  CLR W");
  sink.Line("  SNB __PARAM1.0");
  sink.Line("  MOV W,#" + PinMask(pin.BitNumber()));
  sink.Line("  XOR " + PinByte(pin) + ",W");
  sink.Line("  RR __PARAM1");
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n + 5));
  EmitDelay(st, sink, kSendStopCycles, bitUs);
}

void SendOpen(CompilerState& st, CodeSink& sink, const Operand& pin, bool inverted, double bitUs) {
  const std::string b = IntText(pin.BitNumber());
  const std::string write = std::string("  MOV !R") + PortLetter(pin.OperandAddress()) + ",IND";
  // The start level goes into the latch while the pin is still an input, so that the pin
  // never drives the other level.
  sink.Line((inverted ? "  SETB " : "  CLRB ") + pin.OperandText());
  SelectDirectionShadow(st, sink, pin.OperandAddress());
  sink.Line("  CLRB IND." + b);
  sink.Line(write);
  PadCycles(sink, kOpenStartPad);
  CodeSink counting = CodeSink::Counting();
  const int n = EmitDelay(st, counting, kOpenPassCycles, bitUs);
  EmitDelay(st, sink, kOpenPassCycles, bitUs);
  sink.Line("  MOVB IND." + b + ",__PARAM1.0");
  sink.Line(write);
  sink.Line("  STC");
  sink.Line("  RR __PARAM1");
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n + 8));
  RestoreBank(st, sink);
}

// The value (word 6) into __PARAM1.
void LoadSendValue(CompilerState& st, CodeSink& sink, LineCode& c) {
  switch (c.Kind(6)) {
    case kWordVar: sink.Line("  MOV __PARAM1," + c.Text(6) + "_LSB"); break;
    case kByteVar:
      if (UpperCaseText(c.Text(6)) != "__PARAM1") sink.Line("  MOV __PARAM1," + c.Text(6));
      break;
    case kArray: LoadElementByte(st, sink, 6, 1, false, true); break;
    case kConstant: LoadConstantParam(st, sink, 6, 1); break;
    default: sink.Report(Err::kByteParameterExpected, 6); break;
  }
}

// --- SERIN -------------------------------------------------------------------------------------

// A poll of a time-out wait: the test falling through (3, its skip passes PAGE and JMP) and the
// DJNZ back (5). A millisecond of polls also spends 3 cycles per round of the outer poll
// register and 7 in the loads and the DJNZ of the millisecond count.
constexpr int kPollCycles = 8;
constexpr double kPollRoundCycles = 3.0;
constexpr double kPollMsCycles = 7.0;

// The polls that make one millisecond, and their two-level loads.
TwoLevelCount PollsPerMs(const CompilerState& st) {
  const double cyclesPerMs = static_cast<double>(st.Freq) / 1000.0;
  std::int64_t polls = static_cast<std::int64_t>(cyclesPerMs / kPollCycles);
  for (int pass = 0; pass < 2; ++pass) {
    TwoLevelCount split = SplitTwoLevelCount(polls);
    double exact = (cyclesPerMs - kPollMsCycles - kPollRoundCycles * split.outer) / kPollCycles;
    polls = static_cast<std::int64_t>(RoundHalfEven(exact));
    if (polls < 1) polls = 1;
  }
  return SplitTwoLevelCount(polls);
}

constexpr int kSamples = 8;
// A receive loop pass besides its delay: RR, MOVB (4), the DJNZ back (5).
constexpr int kReceivePassCycles = 10;
// The half bit's delay, counted from the poll's read that saw the start edge, less what comes
// before it: without a time-out the skip over the wait's jump (3), the load of the bit count
// (2) and, before the first sample, the RR; less the 2 cycles by which the edge precedes that
// read on average (a poll every 5 cycles) and the 1 by which MOVB's two reads straddle it.
constexpr int kHalfBitOverheadPlain = -1;
// With a time-out the taken test's jump (5) and a poll every 8 cycles.
constexpr int kHalfBitOverheadTimed = 2;

// The time-out (word 8, milliseconds) into __PARAM1 (rounds) and __PARAM2 (first round); a
// time-out of 0 jumps to the label at once.
void LoadTimeOut(CompilerState& st, CodeSink& sink, LineCode& c, const std::string& jump) {
  const Operand& t = *c.Op(8);
  switch (c.Kind(8)) {
    case kConstant: {
      if (IsAssemblerExpression(t)) {
        // The assembler computes the count: a low byte of 0 makes one round fewer.
        const std::string& x = t.OperandText();
        sink.Line("  MOV __PARAM1,#((((" + x + ")-1) >> 8) + 1) & $FF");
        sink.Line("  MOV __PARAM2,#(" + x + " & $FF)");
        sink.Line("  OR W,__PARAM1");
        sink.Line("  JZ " + jump);
        break;
      }
      std::int64_t ms = static_cast<std::int64_t>(t.OperandValue()) & 0xFFFF;
      if (ms == 0) {
        sink.Line("  JMP " + jump);
        break;
      }
      TwoLevelCount count = SplitTwoLevelCount(ms);
      sink.Line("  MOV __PARAM1,#" + IntText(count.outer));
      sink.Line("  MOV __PARAM2,#" + IntText(ms % 256));
      break;
    }
    case kWordVar: {
      const std::string& w = c.Text(8);
      sink.Line("  MOV __PARAM1," + w + "_MSB");
      sink.Line("  MOV __PARAM2," + w + "_LSB");
      sink.Line("  OR W,__PARAM1");
      sink.Line("  JZ " + jump);
      // The high byte counts the rounds after the first: one more when the low byte is not 0.
      sink.Line("  TEST __PARAM2");
      sink.Line("  SZ");
      sink.Line("  INC __PARAM1");
      break;
    }
    case kByteVar:
      sink.Line("  MOV __PARAM1,#1");
      sink.Line("  MOV __PARAM2," + c.Text(8));
      sink.Line("  TEST __PARAM2");
      sink.Line("  JZ " + jump);
      break;
    case kArray:
      sink.Line("  MOV __PARAM1,#1");
      LoadElementByte(st, sink, 8, 2, false, true);
      sink.Line("  TEST __PARAM2");
      sink.Line("  JZ " + jump);
      break;
    default: sink.Report(Err::kInvalidParameter, 8); break;
  }
}

void WaitBlock(CodeSink& sink, const TwoLevelCount& polls, const std::string& test, const std::string& jump) {
  sink.Line("  MOV __PARAM3,#" + IntText(polls.outer));
  sink.Line("  MOV __PARAM4,#" + CountLiteral(polls.inner));
  sink.Line(test);
  sink.Line("  DJNZ __PARAM4,@$-3");
  sink.Line("  DJNZ __PARAM3,@$-6");
  sink.Line("  DJNZ __PARAM2,@$-13");
  sink.Line("  DJNZ __PARAM1,@$-16");
  sink.Line("  JMP " + jump);
}

void StoreReceived(CompilerState& st, CodeSink& sink, LineCode& c) {
  switch (c.Kind(6)) {
    case kWordVar:
      sink.Line("  MOV " + c.Text(6) + "_LSB,__PARAM1");
      sink.Line("  CLR " + c.Text(6) + "_MSB");
      break;
    case kByteVar: sink.Line("  MOV " + c.Text(6) + ",__PARAM1"); break;
    default: StoreElement(st, sink, 6, 1, false, true); break;
  }
}

}  // namespace

bool CompileSeroutStatement(CompilerState& st) {
  if (st.InternalOscUsed) ReportWarning(st, Warn::kInternalClock, 1);
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  if (c.Count() != 6) {
    c.Error(Err::kInvalidParameterCount, 0);
    return true;
  }
  if (c.Kind(2) != kBitVar) {
    c.Error(Err::kInvalidParameter, 2);
    return true;
  }
  const Operand& pin = *c.Op(2);
  if (!IsPortAddress(st, pin.OperandAddress())) {
    c.Error(Err::kBitNotHardwarePin, 2);
    return true;
  }
  ModeWord m = ReadModeWord(c.Written(4), false);
  const bool plain = m.mode == 'T' || m.mode == 'N';
  LoadSendValue(st, sink, c);
  // The plain modes send eight data bits and the stop edge, the open ones two stop passes more.
  sink.Line(plain ? "  MOV __PARAM2,#9" : "  MOV __PARAM2,#10");
  const bool open = m.mode == 'O' && (m.openMode == 'T' || m.openMode == 'N');
  if (!plain && !open) {
    c.Error(Err::kSyntaxError, 4);
    return true;
  }
  if (!m.baudValid) {
    c.Error(Err::kSyntaxError, 4);
    return true;
  }
  const double bitUs = 1000000.0 / m.baud;
  if (plain) {
    // The pin turns into an output at the idle level, so that the start bit begins with its
    // own write.
    sink.Line((m.mode == 'N' ? "  CLRB " : "  SETB ") + pin.OperandText());
    PinDirectionPrologue(st, sink, pin, false);
    BaudChecks(st, sink, m.baud, 10.0);
    SendTrue(st, sink, pin, m.mode == 'N', bitUs);
  } else {
    BaudChecks(st, sink, m.baud, 2.0);
    SendOpen(st, sink, pin, m.openMode == 'N', bitUs);
  }
  return true;
}

bool CompileSerinStatement(CompilerState& st) {
  if (st.InternalOscUsed) ReportWarning(st, Warn::kInternalClock, 1);
  CodeSink sink = CodeSink::Writing(st);
  LineCode c(st, sink);
  const int count = c.Count();
  if (count != 6 && count != 8 && count != 10) {
    c.Error(Err::kInvalidParameterCount, 0);
    return true;
  }
  const std::uint8_t target = c.Kind(6);
  const bool targetOk = target == kWordVar || target == kByteVar || target == kArray;
  if (c.Kind(2) != kBitVar || !targetOk) {
    if (c.Kind(2) == kBitVar) {
      c.Error(Err::kByteVariableExpected, 6);
    } else {
      c.Error(Err::kBitVariableExpected, 2);
    }
    return true;
  }
  const Operand& pin = *c.Op(2);
  if (!IsPortAddress(st, pin.OperandAddress())) {
    c.Error(Err::kBitNotHardwarePin, 2);
    return true;
  }
  ModeWord m = ReadModeWord(c.Written(4), true);
  if (m.mode != 'T' && m.mode != 'N') {
    c.Error(Err::kSyntaxError, 4);
    return true;
  }
  const bool inverted = m.mode == 'N';
  const std::string& p = pin.OperandText();
  PinDirectionPrologue(st, sink, pin, true);
  if (!m.baudValid) {
    c.Error(Err::kSyntaxError, 4);
    return true;
  }
  BaudChecks(st, sink, m.baud, 10.0);
  const double bitUs = 1000000.0 / m.baud;
  const double halfUs = 500000.0 / m.baud;
  // Idle first (T: high), then the start edge.
  const std::string idle = inverted ? "  JB " : "  JNB ";
  const std::string active = inverted ? "  JNB " : "  JB ";
  std::string label;
  if (count == 6) {
    sink.Line(idle + p + ",@$");
    sink.Line(active + p + ",@$");
  } else {
    if (!c.IsComma(7)) c.Error(Err::kInvalidParameter, 7);
    if (count == 10 && !c.IsComma(9)) c.Error(Err::kInvalidParameter, 9);
    if (count == 8) {
      ++st.TimeOutLabelCounter;
      label = "TimeOut_" + IntText(st.TimeOutLabelCounter);
    } else {
      label = c.Written(10);
    }
    const std::string jump = "@" + label;
    LoadTimeOut(st, sink, c, jump);
    const TwoLevelCount polls = PollsPerMs(st);
    // A test that succeeds jumps over the rest of its block: the first one waits for the idle
    // level, the second for the start edge.
    WaitBlock(sink, polls, active + p + ",@$+17", jump);
    WaitBlock(sink, polls, idle + p + ",@$+17", jump);
  }
  sink.Line("  MOV __PARAM2,#8");
  // A bit runs a whole number of cycles: the samples drift from the middles by the rounding
  // of the bit time each bit, so the half bit is moved to put the drift's middle (between the
  // fourth and the fifth sample) on the middle of its bit.
  const double cyclesPerUs = static_cast<double>(st.Freq) / 1000000.0;
  const double bitCycles = cyclesPerUs * bitUs;
  const double drift = bitCycles - RoundHalfEven(bitCycles);
  const double centredHalfUs = halfUs + (kSamples + 1) / 2.0 * drift / cyclesPerUs;
  EmitDelay(st, sink, count == 6 ? kHalfBitOverheadPlain : kHalfBitOverheadTimed, centredHalfUs);
  CodeSink counting = CodeSink::Counting();
  const int n = EmitDelay(st, counting, kReceivePassCycles, bitUs);
  EmitDelay(st, sink, kReceivePassCycles, bitUs);
  sink.Line("  RR __PARAM1");
  sink.Line("  MOVB __PARAM1.7," + std::string(inverted ? "/" : "") + p);
  sink.Line("  DJNZ __PARAM2,@$-" + IntText(n + 5));
  StoreReceived(st, sink, c);
  if (count == 8) sink.Line(label + ":");
  return true;
}

}  // namespace vortel
