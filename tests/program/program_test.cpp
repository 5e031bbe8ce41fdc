// PROGRAM: the start-up code for each device and option, the port set-up taken from the PIN
// declarations, the task kernel, the interrupt option and the stack pointer, and its errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::Listing;
using testing::StatementRig;
using testing::LineResult;
using Lines = std::vector<std::string>;

// Concatenates the parts in the order given, which is the order the lines must appear in the
// output. An empty part adds nothing, so a case can leave out a block without special handling.
Lines Join(std::initializer_list<Lines> parts) {
  Lines out;
  for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Every expected listing in these tests begins with this pair, even with NOSETUP: the options drop
// later blocks but not the reset entry.
const Lines kEntry{"RESET __PROGSTART", "__PROGSTART:"};
// The loop walks FSR from $08 upward and ends when the increment wraps it to 0. SB skips the SETB
// while bit 3 is set; once it is clear, bit 4 is forced on, which steps over the lower half of
// each 32-byte block. After $1F, for example, FSR becomes $20 and is turned into $30 before CLR
// IND.
const Lines kSmallClear{"  CLR RA", "  CLR RB", "  CLR RC", "  MOV FSR,#$08", "  SB FSR.3", "  SETB FSR.4",
                        "  CLR IND", "  IJNZ FSR,@$-3"};
// Here the loop starts at RA itself, so the ports are cleared by the same walk and need no CLR
// lines of their own. It too stops when FSR wraps to 0.
const Lines kBigClear{"  MOV FSR,#RA", "  CLR IND", "  IJNZ FSR,@$-1"};
// The port shadows when no pin is declared as an output: 255 means eight inputs. The first MOV
// leaves 255 in W, which the next two ports reuse. No MOV !Rx line follows, because no direction
// differs from input.
const Lines kSX28Inputs{"  MOV FSR,#__TRISA", "  MOV IND,#255", "  INC FSR", "  MOV IND,W", "  INC FSR",
                        "  MOV IND,W"};

// Closes a start-up listing: FSR gets the device's resting value, then control jumps to the
// program's label. The label keeps the spelling of the PROGRAM line, which is why the lower-case
// case passes "main".
Lines Tail(const char* bankLine, const char* label = "Start") {
  return {bankLine, std::string("  JMP @") + label, "  ORG $+2  ; FOR DEBUGGER"};
}

struct ProgramCase {
  const char* device;
  // Source lines compiled between FREQ and the PROGRAM line, such as pin declarations.
  std::vector<std::string> before;
  const char* line;
  Lines src;
  std::vector<int> errors;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failing case is shown by its
// device and source line instead of a dump of its bytes.
void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.device << ": " << c.line; }

class ProgramStartup : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramStartup, WritesTheStartUpCode) {
  const ProgramCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  // A frequency has to be known before PROGRAM, otherwise error 41 would be added to every case;
  // ProgramErrors covers that situation.
  d.Line("FREQ 4_000_000");
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.code, c.src);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_TRUE(r.taken);
  EXPECT_TRUE(d.st.ProgramSeen);
}

// NOSTARTUP drops the RAM clearing but keeps the port shadows, and NOSETUP drops both. The options
// are matched without regard to case. The SX48 and SX52 leave FSR at $10 where the smaller devices
// clear it.
INSTANTIATE_TEST_SUITE_P(
    Devices, ProgramStartup,
    ::testing::Values(
        ProgramCase{"DEVICE SX28", {}, "PROGRAM Start", Join({kEntry, kSmallClear, kSX28Inputs, Tail("  CLR FSR")}), {}},
        // The SX18 and SX20 have no port RC: their spare register is cleared instead.
        ProgramCase{"DEVICE SX18",
                    {},
                    "program main",
                    Join({kEntry,
                          {"  CLR RA", "  CLR RB", "  CLR $07", "  MOV FSR,#$08", "  SB FSR.3", "  SETB FSR.4",
                           "  CLR IND", "  IJNZ FSR,@$-3"},
                          {"  MOV FSR,#__TRISA", "  MOV IND,#255", "  INC FSR", "  MOV IND,W"},
                          Tail("  CLR FSR", "main")}),
                    {}},
        ProgramCase{"DEVICE SX52", {}, "PROGRAM Start", Join({kEntry, kBigClear, Tail("  MOV FSR,#$10")}), {}},
        ProgramCase{"DEVICE SX28", {}, "PROGRAM Start NOSTARTUP", Join({kEntry, kSX28Inputs, Tail("  CLR FSR")}), {}},
        ProgramCase{"DEVICE SX28", {}, "PROGRAM Start nosetup", Join({kEntry, Tail("  CLR FSR")}), {}},
        ProgramCase{"DEVICE SX48", {}, "PROGRAM Start NOSETUP", Join({kEntry, Tail("  MOV FSR,#$10")}), {}},
        // An unknown option acts like NOSTARTUP, then is reported.
        ProgramCase{"DEVICE SX28", {}, "PROGRAM Start FAST", Join({kEntry, kSX28Inputs, Tail("  CLR FSR")}), {8}}));

// In the direction values a cleared bit is an output: RA.0 gives 255 - 1 = 254, and a whole port
// gives 0. The masks after the MODE lines work alike, a declared pin clearing its bit: RC.1 gives
// 253 and RB.7 gives 127. A mode is written once and then serves the ports that need it, as MODE
// $1E does for RA and RE.
INSTANTIATE_TEST_SUITE_P(
    Ports, ProgramStartup,
    ::testing::Values(
        // A port's shadow reuses W when its value equals the previous port's.
        ProgramCase{"DEVICE SX28",
                    {"a PIN RA.0 OUTPUT", "bus PIN RB OUTPUT", "lamps PIN RC OUTPUT"},
                    "PROGRAM Start NOSTARTUP",
                    Join({kEntry,
                          {"  MOV FSR,#__TRISA", "  MOV IND,#254", "  MOV !RA,W", "  INC FSR", "  MOV IND,#0",
                           "  MOV !RB,W", "  INC FSR", "  MOV IND,W", "  MOV !RC,W"},
                          Tail("  CLR FSR")}),
                    {}},
        ProgramCase{"DEVICE SX28",
                    {"led PIN RB.0 PULLUP CMOS", "sw PIN RC.1 SCHMITT", "key PIN RB.7 INTR_RISE"},
                    "PROGRAM Start NOSTARTUP",
                    Join({kEntry, kSX28Inputs,
                          {"  MODE $0E", "  MOV W,#254", "  MOV !RB,W",
                           "  MODE $0D", "  MOV W,#254", "  MOV !RB,W",
                           "  MODE $0C", "  MOV W,#253", "  MOV !RC,W",
                           "  MODE $0A", "  MOV W,#127", "  MOV !RB,W",
                           "  MODE $09", "  MOV W,#0", "  MOV !RB,W", "  MODE $0B", "  MOV W,#127", "  MOV !RB,W"},
                          Tail("  CLR FSR")}),
                    {}},
        // Two ports with pull-ups on the SX52: the register is selected once.
        ProgramCase{"DEVICE SX52",
                    {"a PIN RA PULLUP", "e PIN RE.3 PULLUP OUTPUT", "key PIN RB.0 INTR_FALL"},
                    "PROGRAM Start NOSTARTUP",
                    Join({kEntry,
                          {"  MOV !RE,#247",
                           "  MOV W,#$1E", "  MOV M,W", "  MOV W,#0", "  MOV !RA,W", "  MOV W,#247", "  MOV !RE,W",
                           "  MOV W,#$19", "  MOV M,W", "  MOV W,#0", "  MOV !RB,W", "  MOV W,#$1B", "  MOV M,W",
                           "  MOV W,#254", "  MOV !RB,W"},
                          Tail("  MOV FSR,#$10")}),
                    {}},
        ProgramCase{"DEVICE SX28", {"STACK 2"}, "PROGRAM Start NOSETUP",
                    Join({kEntry, {"  CLR __STACKPTR"}, Tail("  CLR FSR")}), {}}));

// The task kernel and the interrupt option come from state that TASKS and INTERRUPT set.
struct KernelCase {
  const char* device;
  std::int32_t interval;
  std::int32_t slots;
  // The counter loads expected for the interval: the low count alone up to 256, both counts above
  // that.
  Lines counts;
};

class ProgramTaskKernel : public ::testing::TestWithParam<KernelCase> {};

TEST_P(ProgramTaskKernel, StartsTheKernelAndEveryTaskSlotStopped) {
  const KernelCase& c = GetParam();
  StatementRig d(Listing::kCodeOnly, c.device);
  d.Line("FREQ 4_000_000");
  // The state is set directly because the TASKS statements are refused on the SX28, which several
  // cases use.
  d.st.Tasks.TasksDeclared = true;
  d.st.Tasks.TaskInterval = c.interval;
  d.st.Tasks.TaskSlots = c.slots;
  // Only the presence of an option value matters here. The expected line names __INTOPTION, so the
  // number itself does not appear in it.
  d.st.IntOption = 0x83;
  // Only the SX52 string is matched. A row for the SX48, whose tail also loads $10, would need
  // this condition extended.
  const bool big = std::string(c.device) == "DEVICE SX52";
  Lines kernel{big ? "  MOV FSR,#__TASKKERNEL" : "  BANK __TASKKERNEL", "  CLR __kMisr_Timer"};
  kernel.insert(kernel.end(), c.counts.begin(), c.counts.end());
  // $40 is the stopped bit of a slot's status. It stays in W, so the remaining slots need just an
  // increment and a store.
  Lines slots{"  CLR __kFlags", "  CLR __kTaskPending", "  MOV FSR,#__TASKSSTATUS", "  MOV W,#$40", "  MOV IND,W"};
  // Starts at 1 because the lines above already cover the first slot: five slots add four pairs,
  // one slot adds none.
  for (int i = 1; i < c.slots; ++i) slots.insert(slots.end(), {"  INC FSR", "  MOV IND,W"});
  LineResult r = d.Line("PROGRAM Start NOSETUP");
  EXPECT_EQ(r.code, Join({kEntry, kernel, slots, {"  MOV !OPTION,#__INTOPTION"},
                         Tail(big ? "  MOV FSR,#$10" : "  CLR FSR")}));
}

// The first pass of the low count takes the remainder, and later passes take 256. For 300 that is
// 44 + 256, two passes, hence 44 and 2. For 65535 it is 255 + 255 * 256, and the 256 passes are
// held as 0 in the high count.
INSTANTIATE_TEST_SUITE_P(
    Intervals, ProgramTaskKernel,
    ::testing::Values(
        KernelCase{"DEVICE SX28", 100, 5, {"  MOV __kMisr_CountLSB,#100"}},
        KernelCase{"DEVICE SX28", 256, 1, {"  CLR __kMisr_CountLSB"}},
        KernelCase{"DEVICE SX52", 300, 8, {"  MOV __kMisr_CountLSB,#44", "  MOV __kMisr_CountMSB,#2"}},
        KernelCase{"DEVICE SX28", 257, 3, {"  MOV __kMisr_CountLSB,#1", "  MOV __kMisr_CountMSB,#2"}},
        // A multiple of 256: the low count runs 256 times, then the high one once more.
        KernelCase{"DEVICE SX28", 512, 2, {"  MOV __kMisr_CountLSB,#0", "  MOV __kMisr_CountMSB,#2"}},
        KernelCase{"DEVICE SX28", 65535, 2, {"  MOV __kMisr_CountLSB,#255", "  MOV __kMisr_CountMSB,#0"}}));

struct ProgramErrorCase {
  std::vector<std::string> before;
  const char* line;
  std::vector<int> errors;
  // Whether start-up code is written. The same flag is expected of LineResult::taken, so a case
  // cannot describe the two separately.
  bool emits;
};

void PrintTo(const ProgramErrorCase& c, std::ostream* os) { *os << c.line; }

class ProgramErrors : public ::testing::TestWithParam<ProgramErrorCase> {};

TEST_P(ProgramErrors, AreReportedAndProgramCountsAsSeen) {
  const ProgramErrorCase& c = GetParam();
  StatementRig d{Listing::kCodeOnly};
  d.Lines(c.before);
  LineResult r = d.Line(c.line);
  EXPECT_EQ(r.errors, c.errors);
  EXPECT_EQ(!r.code.empty(), c.emits);
  EXPECT_EQ(r.taken, c.emits);
  // Holds for refused lines as well: a PROGRAM line with the wrong word count still counts as
  // seen.
  EXPECT_TRUE(d.st.ProgramSeen);
}

// A missing FREQ (41) or a body still open (37) is reported without stopping the output. A wrong
// word count does stop it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramErrors,
    ::testing::Values(
        ProgramErrorCase{{}, "PROGRAM Start", {41}, true},
        ProgramErrorCase{{"FREQ 4_000_000", "Beep SUB", "SUB Beep"}, "PROGRAM Start", {37}, true},
        ProgramErrorCase{{}, "PROGRAM Start NOSETUP", {41}, true},
        // The word count is checked after the errors above; the dispatcher adds no error 16 then.
        ProgramErrorCase{{}, "PROGRAM", {41}, false},
        ProgramErrorCase{{"FREQ 4_000_000"}, "PROGRAM", {16}, false},
        ProgramErrorCase{{"FREQ 4_000_000"}, "PROGRAM Start NOSETUP extra", {16}, false}));

}  // namespace
}  // namespace vortel
