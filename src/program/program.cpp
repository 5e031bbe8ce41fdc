// PROGRAM: the reset entry and the start-up code that runs once after reset, then the jump to
// the program's main label.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "program/tasks.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// PortConfig's bytes of one port, in their stored order.

inline constexpr std::uint8_t kNotConfigured = 0xFF;
inline constexpr std::string_view kPortLetters = "ABCDE";

// One configuration register group of the port set-up: the byte it takes from every port and
// the lines that select the register (through MODE) before the first configured port.
struct PortModeGroup {
  PortByte byte;
  std::array<std::string_view, 4> smallModeLines;
  std::array<std::string_view, 6> bigModeLines;
};

// The wake-up enable group first clears the pending wake-up flags of port RB (the MOV !RB,W
// under the pending-flag mode exchanges them with W = 0), then selects the enable register.
constexpr std::array<PortModeGroup, 5> kPortModeGroups{{
    {kPullUp, {"  MODE $0E"}, {"  MOV W,#$1E", "  MOV M,W"}},
    {kLevel, {"  MODE $0D"}, {"  MOV W,#$1D", "  MOV M,W"}},
    {kSchmitt, {"  MODE $0C"}, {"  MOV W,#$1C", "  MOV M,W"}},
    {kWakeEdge, {"  MODE $0A"}, {"  MOV W,#$1A", "  MOV M,W"}},
    {kWakeEnable,
     {"  MODE $09", "  MOV W,#0", "  MOV !RB,W", "  MODE $0B"},
     {"  MOV W,#$19", "  MOV M,W", "  MOV W,#0", "  MOV !RB,W", "  MOV W,#$1B", "  MOV M,W"}},
}};

bool IsSX28(const CompilerState& st) { return st.Symbols.Device == DeviceKind::kSX28; }

std::uint8_t PortSetting(const CompilerState& st, std::size_t port, PortByte byte) {
  return st.PortConfig[port][byte];
}

template <std::size_t N>
int EmitAll(CodeSink& sink, const std::array<std::string_view, N>& lines) {
  int words = 0;
  for (std::string_view l : lines) {
    if (!l.empty()) words += sink.Line(l);
  }
  return words;
}

// Clears the ports' data registers and every RAM byte the compiler can allocate. Small chips:
// the globals from $08, then the upper half of every 32-byte bank window ($10-$1F, $30-$3F, ...
// $F0-$FF); setting FSR bit 4 whenever bit 3 is clear steps over each window's lower half, which
// mirrors the globals ($20 becomes $30). Big chips: everything IND reaches from RA to $FF. Both
// loops end when FSR wraps to 0.
int EmitRamClearing(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  if (st.IsSmallDevice()) {
    sink.Line("  CLR RA");
    sink.Line("  CLR RB");
    sink.Line(IsSX28(st) ? "  CLR RC" : "  CLR $07");
    sink.Line("  MOV FSR,#$08");
    sink.Line("  SB FSR.3");
    sink.Line("  SETB FSR.4");
    sink.Line("  CLR IND");
    sink.Line("  IJNZ FSR,@$-3");
  } else {
    sink.Line("  MOV FSR,#RA");
    sink.Line("  CLR IND");
    sink.Line("  IJNZ FSR,@$-1");
  }
  return sink.Words() - before;
}

// Port directions. The small chips cannot read a direction register back, so each port's value
// goes into its shadow even when the port stays all inputs.
int EmitPortDirections(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  if (st.IsSmallDevice()) {
    const std::size_t ports = IsSX28(st) ? 3 : 2;
    for (std::size_t p = 0; p < ports; ++p) {
      const std::uint8_t tris = PortSetting(st, p, kTris);
      if (p == 0) {
        sink.Line("  MOV FSR,#__TRISA");
        sink.Line("  MOV IND,#" + IntText(tris));
      } else {
        sink.Line("  INC FSR");
        if (tris == PortSetting(st, p - 1, kTris)) {
          sink.Line("  MOV IND,W");  // W still holds the previous port's value
        } else {
          sink.Line("  MOV IND,#" + IntText(tris));
        }
      }
      if (tris != kNotConfigured) sink.Line(std::string("  MOV !R") + kPortLetters[p] + ",W");
    }
  } else {
    for (std::size_t p = 0; p < kPortLetters.size(); ++p) {
      const std::uint8_t tris = PortSetting(st, p, kTris);
      if (tris != kNotConfigured) sink.Line(std::string("  MOV !R") + kPortLetters[p] + ",#" + IntText(tris));
    }
  }
  return sink.Words() - before;
}

// Pull-up, level, Schmitt trigger, wake-up edge and wake-up enable of every configured port;
// each register group is selected once, before its first configured port.
int EmitPortModes(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  for (const PortModeGroup& group : kPortModeGroups) {
    bool selected = false;
    for (std::size_t p = 0; p < kPortLetters.size(); ++p) {
      const std::uint8_t value = PortSetting(st, p, group.byte);
      if (value == kNotConfigured) continue;
      if (!selected) {
        if (st.IsSmallDevice()) {
          EmitAll(sink, group.smallModeLines);
        } else {
          EmitAll(sink, group.bigModeLines);
        }
        selected = true;
      }
      sink.Line("  MOV W,#" + IntText(value));
      sink.Line(std::string("  MOV !R") + kPortLetters[p] + ",W");
    }
  }
  return sink.Words() - before;
}

// The task kernel's counters and every task slot's status ($40: stopped). Above 256 interrupts
// per tick the scheduler counts the low byte down to 0 and then the high byte, each pass of the
// high byte after the first being 256 interrupts: the high count is the interval divided by 256
// rounded up, so that an exact multiple of 256 does not wait one pass of 256 too long. A count
// of 256 is written 0, which DJNZ counts as 256.
int EmitTaskKernelStart(const CompilerState& st, CodeSink& sink) {
  const int before = sink.Words();
  sink.Line(st.IsSmallDevice() ? "  BANK __TASKKERNEL" : "  MOV FSR,#__TASKKERNEL");
  sink.Line("  CLR __kMisr_Timer");
  for (const std::string& line : TaskTickPreload(st)) sink.Line(line);
  sink.Line("  CLR __kFlags");
  sink.Line("  CLR __kTaskPending");
  sink.Line("  MOV FSR,#__TASKSSTATUS");
  sink.Line("  MOV W,#$40");
  sink.Line("  MOV IND,W");
  for (std::int32_t slot = 1; slot < st.Tasks.TaskSlots; ++slot) {
    sink.Line("  INC FSR");
    sink.Line("  MOV IND,W");
  }
  return sink.Words() - before;
}

}  // namespace

bool CompileProgramStatement(CompilerState& st) {
  if (!st.FreqSet) ReportError(st, Err::kNoFreqSpecified, 0);
  if (st.Body.InSub) ReportError(st, Err::kNotValidInsideSub, 1);
  st.ProgramSeen = true;
  if (st.ParamCount < 2 || st.ParamCount > 3) return false;
  if (RefuseCommaForName(st, 2)) return true;

  const bool twoWords = st.ParamCount == 2;
  const std::string option = twoWords ? std::string() : UpperCaseText(st.ParamText[3]);
  CodeSink sink = CodeSink::Writing(st);
  sink.Line("RESET __PROGSTART");
  sink.Line("__PROGSTART:");
  if (twoWords) EmitRamClearing(st, sink);
  if (option != "NOSETUP") {
    EmitPortDirections(st, sink);
    EmitPortModes(st, sink);
  }
  // An unknown option has acted like NOSTARTUP by now.
  if (!twoWords && option != "NOSTARTUP" && option != "NOSETUP") ReportError(st, Err::kInvalidParameter, 3);
  if (st.Tasks.TasksDeclared) EmitTaskKernelStart(st, sink);
  if (st.IntOption != 0) sink.Line("  MOV !OPTION,#__INTOPTION");
  if (st.Body.StackSize > 0) sink.Line("  CLR __STACKPTR");
  sink.Line(st.IsSmallDevice() ? "  CLR FSR" : "  MOV FSR,#$10");
  sink.Line("  JMP @" + st.ParamText[2]);
  sink.Line("  ORG $+2  ; FOR DEBUGGER");
  return true;
}

}  // namespace vortel
