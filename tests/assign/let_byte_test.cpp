// The byte group's copy and function call, the mode-register destination and the assignment
// entry: the exact lines each form writes on a small and a big chip, and the errors it reports.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"
#include "core/name_tables.hpp"

namespace vortel {
namespace {

using testing::LineResult;
using testing::Listing;
using testing::StatementRig;

// lo, g1, g2 are global registers (below $10); x, y are banked; arr (20 bytes) spreads over banks
// on the SX28; buf is a plain array; fl holds the bit fl.3.
const std::vector<std::string> kDeclarations = {
    "lo VAR BYTE", "g1 VAR BYTE",  "g2 VAR BYTE",     "x VAR BYTE",     "y VAR BYTE",
    "idx VAR BYTE", "fl VAR BYTE", "ws VAR WORD",     "f VAR BIT",      "buf VAR BYTE(8)",
    "arr VAR BYTE(20)", "kneg CON -5", "kbig CON $1234",
};

const char* const kSX28 = "DEVICE SX28, OSC4MHZ";
const char* const kSX52 = "DEVICE SX52, OSC4MHZ";

struct LetCase {
  const char* device;
  std::string line;
  std::vector<std::string> code;
  std::vector<std::string> errors = {};
  bool handled = true;
};

void PrintTo(const LetCase& c, std::ostream* os) { *os << c.device << ": " << c.line; }

class LetLines : public ::testing::TestWithParam<LetCase> {};

TEST_P(LetLines, WriteTheirCodeAndReports) {
  const LetCase& c = GetParam();
  StatementRig rig(Listing::kWithSourceComments, c.device, kDeclarations);
  LineResult r = rig.Line(c.line);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.reports, c.errors);
  EXPECT_EQ(r.taken, c.handled);
}

std::string CaseName(const ::testing::TestParamInfo<LetCase>& info) { return "case" + std::to_string(info.index); }

// The bank-spread address code of arr(idx) on the SX28.
const std::vector<std::string> kArrIdx28 = {"  MOV W,idx",   "  MOV FSR,W",     "  AND W,#$F0",
                                            "  ADD FSR,W",   "  ADD FSR,#arr",  "  SETB FSR.4"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Constants, LetLines,
    ::testing::Values(
        LetCase{kSX28, "x = 0", {"  CLR x"}}, LetCase{kSX28, "W = 0", {"  CLR W"}},
        LetCase{kSX28, "x = -0", {"  CLR x"}}, LetCase{kSX28, "x = ~0", {"  MOV x,#0^255"}},
        LetCase{kSX28, "x = 5", {"  MOV x,#5"}}, LetCase{kSX28, "x = -5", {"  MOV x,#-5"}},
        LetCase{kSX28, "x = ~5", {"  MOV x,#5^255"}}, LetCase{kSX28, "w = 200", {"  MOV W,#200"}},
        LetCase{kSX28, "LET x = $FF", {"  MOV x,#$FF"}}, LetCase{kSX28, "x = kneg", {"  MOV x,#kneg"}},
        LetCase{kSX28, "x = -kneg", {"  MOV x,#-kneg"}}, LetCase{kSX28, "x = -256", {"  MOV x,#-256"}},
        // Values that no byte literal holds keep their low byte.
        LetCase{kSX28, "x = 256", {"  MOV x,#256 & 255"}}, LetCase{kSX28, "x = kbig", {"  MOV x,#kbig & 255"}},
        LetCase{kSX28, "x = -300", {"  MOV x,#-300 & 255"}}, LetCase{kSX28, "x = ~256", {"  MOV x,#256^255 & 255"}},
        LetCase{kSX28, "x = ~kneg", {"  MOV x,#kneg^255"}}, LetCase{kSX28, "W = 1000", {"  MOV W,#1000 & 255"}},
        // An address taken with "@" is a constant too.
        LetCase{kSX28, "x = @buf", {"  MOV x,#buf"}}, LetCase{kSX28, "x = ~@idx", {"  MOV x,#idx^255"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Bits, LetLines,
    ::testing::Values(
        LetCase{kSX28, "x = f", {"  CLR x", "  ADDB x,f"}}, LetCase{kSX28, "x = -f", {"  CLR x", "  SUBB x,f"}},
        LetCase{kSX28, "x = ~f", {"  CLR x", "  ADDB x,/f"}},
        LetCase{kSX28, "W = f", {"  CLR W", "  SNB f", "  MOV W,#1"}},
        LetCase{kSX28, "W = -f", {"  CLR W", "  SNB f", "  MOV W,#$FF"}},
        LetCase{kSX28, "W = ~f", {"  CLR W", "  SB f", "  MOV W,#1"}},
        LetCase{kSX28, "x = y.7", {"  CLR x", "  ADDB x,y.7"}},
        // The destination holds the bit: clearing it first would lose the bit.
        LetCase{kSX28, "fl = fl.3", {"  CLR W", "  SNB fl.3", "  MOV W,#1", "  MOV fl,W"}},
        LetCase{kSX28, "fl = -fl.3", {"  CLR W", "  SNB fl.3", "  MOV W,#$FF", "  MOV fl,W"}},
        LetCase{kSX28, "fl = ~fl.3", {"  CLR W", "  SB fl.3", "  MOV W,#1", "  MOV fl,W"}},
        LetCase{kSX28, "x = buf(idx).3",
                {"  MOV W,#buf", "  ADD W,idx", "  MOV FSR,W", "  MOV __PARAM1,IND", "  BANK $00", "  CLR x",
                 "  ADDB x,__PARAM1.3"}},
        // The loaded byte is the bit's, whatever the prefix.
        LetCase{kSX28, "x = ~buf(2).0",
                {"  MOV FSR,#buf+2", "  MOV __PARAM1,IND", "  BANK $00", "  CLR x", "  ADDB x,/__PARAM1.0"}},
        LetCase{kSX52, "W = -buf(2).0",
                {"  MOV FSR,#buf+2", "  MOV __PARAM1,IND", "  MOV FSR,#$10", "  CLR W", "  SNB __PARAM1.0",
                 "  MOV W,#$FF"}},
        LetCase{kSX28, "__PARAM1 = buf(2).0",
                {"  MOV FSR,#buf+2", "  MOV __PARAM1,IND", "  BANK $00", "  CLR W", "  SNB __PARAM1.0",
                 "  MOV W,#1", "  MOV __PARAM1,W"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    BytesAndWords, LetLines,
    ::testing::Values(
        LetCase{kSX28, "x = y", {"  MOV x,y"}}, LetCase{kSX28, "x = W", {"  MOV x,W"}},
        LetCase{kSX28, "W = y", {"  MOV W,y"}},
        LetCase{kSX28, "x = -y", {"  MOV W,/y", "  MOV x,W", "  INC x"}},
        LetCase{kSX28, "x = -x", {"  NOT x", "  INC x"}}, LetCase{kSX28, "x = ~x", {"  NOT x"}},
        LetCase{kSX28, "x = ~y", {"  MOV W,/y", "  MOV x,W"}},
        LetCase{kSX28, "W = -y", {"  MOV W,--y", "  NOT W"}}, LetCase{kSX28, "W = ~y", {"  MOV W,/y"}},
        LetCase{kSX28, "W = -W", {"  CLR __PARAM1", "  MOV W,__PARAM1-W"}},
        LetCase{kSX28, "w = ~W", {"  CLR __PARAM1", "  DEC __PARAM1", "  MOV W,__PARAM1-W"}},
        // W is no register to read with "MOV W,/fr": it is complemented in place.
        LetCase{kSX28, "x = -W", {"  NOT W", "  MOV x,W", "  INC x"}},
        LetCase{kSX28, "x = ~W", {"  NOT W", "  MOV x,W"}},
        // Nothing to do: the source comment stands on a line of its own.
        LetCase{kSX28, "W = W", {""}},
        LetCase{kSX28, "x = ws", {"  MOV x,ws_LSB"}}, LetCase{kSX28, "W = ws", {"  MOV W,ws_LSB"}},
        LetCase{kSX28, "x = -ws", {"  MOV W,/ws_LSB", "  MOV x,W", "  INC x"}},
        LetCase{kSX28, "x = ~ws", {"  MOV W,/ws_LSB", "  MOV x,W"}},
        LetCase{kSX28, "W = -ws", {"  MOV W,--ws_LSB", "  NOT W"}},
        LetCase{kSX28, "W = ~ws", {"  MOV W,/ws_LSB"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Elements, LetLines,
    ::testing::Values(
        LetCase{kSX28, "W = buf(idx)",
                {"  MOV W,#buf", "  ADD W,idx", "  MOV FSR,W", "  MOV __PARAM1,IND", "  BANK $00",
                 "  MOV W,__PARAM1"}},
        // A global destination is written while FSR still points at the element.
        LetCase{kSX28, "lo = buf(idx)", {"  MOV W,#buf", "  ADD W,idx", "  MOV FSR,W", "  MOV lo,IND", "  BANK $00"}},
        LetCase{kSX28, "g2 = -buf(3)", {"  MOV FSR,#buf+3", "  MOV W,/IND", "  MOV g2,W", "  INC g2", "  BANK $00"}},
        LetCase{kSX52, "lo = ~buf(3)", {"  MOV FSR,#buf+3", "  MOV W,/IND", "  MOV lo,W", "  MOV FSR,#$10"}},
        // A banked destination receives the byte after the bank is selected again.
        LetCase{kSX28, "x = arr(idx)", Join(kArrIdx28, {"  MOV __PARAM1,IND", "  BANK $00", "  MOV x,__PARAM1"})},
        LetCase{kSX28, "x = -arr(idx)",
                Join(kArrIdx28, {"  MOV W,/IND", "  MOV __PARAM1,W", "  INC __PARAM1", "  BANK $00", "  MOV x,__PARAM1"})},
        LetCase{kSX28, "x = arr(17)",
                {"  MOV FSR,#(arr+(17 & $F0) + 17) | $10", "  MOV __PARAM1,IND", "  BANK $00", "  MOV x,__PARAM1"}},
        LetCase{kSX52, "x = ~arr(idx)",
                {"  MOV W,#arr", "  ADD W,idx", "  MOV FSR,W", "  MOV W,/IND", "  MOV __PARAM1,W", "  MOV FSR,#$10",
                 "  MOV x,__PARAM1"}},
        LetCase{kSX28, "x = buf", {"  MOV FSR,#buf", "  MOV __PARAM1,IND", "  BANK $00", "  MOV x,__PARAM1"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    ModeRegisterSources, LetLines,
    ::testing::Values(
        LetCase{kSX28, "x = WKPND_B", {"  MODE $09", "  MOV !RB,x", "  MOV x,W"}},
        LetCase{kSX28, "W = CMP_B", {"  MODE $08", "  MOV !RB,W"}},
        LetCase{kSX28, "x = M", {"  MOV W,M", "  MOV x,W"}}, LetCase{kSX28, "W = MODE", {"  MOV W,M"}},
        LetCase{kSX52, "x = PLP_B", {"  MOV W,#$0E", "  MOV M,W", "  MOV !RB,W", "  MOV x,W"}},
        LetCase{kSX52, "x = WKPND_B", {"  MOV W,#$19", "  MOV M,W", "  MOV !RB,x", "  MOV x,W"}},
        // Only written on the SX28: reported, the lines still follow.
        LetCase{kSX28, "x = PLP_A", {"  MOV !RA,W", "  MOV x,W"}, {"8 PLP_A"}},
        // OPTION cannot be read at all: "MOV !OPTION,W" would overwrite it.
        LetCase{kSX28, "x = OPTION", {"  MOV !OPTION,W", "  MOV x,W"}, {"8 OPTION"}},
        LetCase{kSX52, "x = OPTION", {"  MOV !OPTION,W", "  MOV x,W"}, {"8 OPTION"}},
        // The value read lands in W as it is: no prefix could be applied.
        LetCase{kSX52, "x = ~PLP_B", {}, {"6 PLP_B"}, false}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    Refused, LetLines,
    ::testing::Values(
        LetCase{kSX28, "x = Somewhere", {}, {"8 Somewhere"}, false},
        LetCase{kSX28, "x =", {}, {"10"}, false}, LetCase{kSX28, "x", {}, {"10"}, false},
        LetCase{kSX28, "x = 1 2 3 4", {}, {"10"}, false},
        // Five words: only ABS and SGN make a unary form.
        LetCase{kSX28, "x = FOO y", {}, {"9 FOO"}, false},
        // Operators the byte group does not have.
        LetCase{kSX28, "x = y */ 3", {}, {"8 */"}, false}, LetCase{kSX28, "x = y FOO 3", {}, {"8 FOO"}, false},
        LetCase{kSX28, "x = y , 3", {}, {"8 ,"}, false},
        // A destination that is no variable.
        LetCase{kSX28, "LET 5 = x", {}, {"8 5"}, false}, LetCase{kSX28, "LET kneg = 1", {}, {"8 kneg"}, false},
        LetCase{kSX28, "LET", {}, {"8 "}, false}),
    CaseName);

// --- The mode-register destination ------------------------------------------------------------

INSTANTIATE_TEST_SUITE_P(
    ModeRegisterDestination, LetLines,
    ::testing::Values(
        LetCase{kSX28, "PLP_A = 12", {"  MODE $0E", "  MOV !RA,#12"}},
        LetCase{kSX52, "PLP_A = 12", {"  MOV W,#$1E", "  MOV M,W", "  MOV !RA,#12"}},
        LetCase{kSX28, "M = 15", {"  MODE 15"}}, LetCase{kSX52, "M = 15", {"  MOV M,#15"}},
        // M has five bits on the SX52, which no MODE literal reaches.
        LetCase{kSX52, "M = $1F", {"  MOV W,#$1F", "  MOV M,W"}},
        LetCase{kSX28, "OPTION = $88", {"  MOV !OPTION,#$88"}},
        LetCase{kSX28, "CMP_B = 5", {"  MODE $08", "  MOV !RB,#5"}},
        LetCase{kSX28, "WKPND_B = x", {"  MODE $09", "  MOV !RB,x", "  MOV x,W"}},
        LetCase{kSX52, "WKPND_B = x", {"  MOV W,#$19", "  MOV M,W", "  MOV !RB,x", "  MOV x,W"}},
        LetCase{kSX28, "M = x", {"  MOV M,x"}}, LetCase{kSX28, "OPTION = W", {"  MOV !OPTION,W"}},
        // W is the value: the SX28 selects without W, the SX52 keeps W in __PARAM1 meanwhile.
        LetCase{kSX28, "PLP_A = W", {"  MODE $0E", "  MOV !RA,W"}},
        LetCase{kSX52, "PLP_A = W", {"  MOV __PARAM1,W", "  MOV W,#$1E", "  MOV M,W", "  MOV !RA,__PARAM1"}},
        LetCase{kSX28, "WKPND_B = W", {"  MODE $09", "  MOV !RB,W"}},
        LetCase{kSX52, "CMP_B = W", {"  MOV __PARAM1,W", "  MOV W,#$18", "  MOV M,W", "  MOV !RB,__PARAM1"}},
        LetCase{kSX52, "OPTION = W", {"  MOV !OPTION,W"}},
        LetCase{kSX28, "PLP_B = buf(idx)",
                {"  MODE $0E", "  MOV W,#buf", "  ADD W,idx", "  MOV FSR,W", "  MOV !RB,IND", "  BANK $00"}},
        LetCase{kSX52, "CMP_B = buf(3)",
                {"  MOV W,#$18", "  MOV M,W", "  MOV FSR,#buf+3", "  MOV !RB,IND", "  MOV IND,W", "  MOV FSR,#$10"}},
        // A prefixed constant is folded; the literal keeps the low byte.
        LetCase{kSX28, "PLP_A = ~5", {"  MODE $0E", "  MOV !RA,#(~5)"}},
        LetCase{kSX28, "PLP_A = -kneg", {"  MODE $0E", "  MOV !RA,#(-kneg)"}},
        LetCase{kSX28, "PLP_A = 256", {"  MODE $0E", "  MOV !RA,#256 & 255"}},
        // Read only: reported, the store without a select follows.
        LetCase{kSX52, "T1CPL = x", {"  MOV !RB,x"}, {"8 T1CPL"}},
        LetCase{kSX28, "PLP_A = -y", {}, {"6 y"}, false},
        LetCase{kSX28, "PLP_A = ws", {"  MODE $0E"}, {"5 ws"}, false},
        LetCase{kSX28, "PLP_A = f", {"  MODE $0E"}, {"5 f"}, false},
        LetCase{kSX28, "PLP_A = x + 1", {}, {"7 +"}, false}, LetCase{kSX28, "PLP_A =", {}, {"7 "}, false}),
    CaseName);

// --- Function calls ---------------------------------------------------------------------------

SubEntry Routine(const char* name, bool func, int result, int minArgs, int maxArgs, std::uint8_t type1 = 0) {
  SubEntry e;
  e.Name = name;
  e.IsFunc = func ? 1 : 0;
  e.ResultBytes = result;
  e.MinArgs = minArgs;
  e.MaxArgs = maxArgs;
  e.ArgType[1] = type1;
  return e;
}

// Routines as SUB and FUNC declarations enter them.
class LetCall : public ::testing::Test {
 protected:
  LetCall() : rig(Listing::kWithSourceComments, kSX28, kDeclarations) {
    rig.st.SubTable.push_back(Routine("TWICE", true, 1, 1, 1, 1));
    rig.st.SubTable.push_back(Routine("PAIR", true, 2, 0, 2));
    rig.st.SubTable.push_back(Routine("NOTHING", true, 0, 0, 0));
    rig.st.SubTable.push_back(Routine("BEEP", false, 1, 0, 4));
  }
  StatementRig rig;
};

TEST_F(LetCall, LoadsCallsAndStoresTheLowByte) {
  LineResult r = rig.Line("x = Twice y");
  EXPECT_EQ(r.code, (std::vector<std::string>{"  MOV __PARAM1,y", "  CALL @__Twice", "  MOV x,__PARAM1"}));
  EXPECT_TRUE(r.reports.empty());
  EXPECT_TRUE(r.taken);
  EXPECT_EQ(SubAt(rig.st, 1).Used, 1);
  EXPECT_EQ(SubAt(rig.st, 2).Used, 0);
}

TEST_F(LetCall, PassesTheCountWhenItVaries) {
  EXPECT_EQ(rig.Line("W = pair").code,
            (std::vector<std::string>{"  CLR __PARAMCNT", "  CALL @__pair", "  MOV W,__PARAM1"}));
  EXPECT_EQ(rig.Line("x = PAIR 7").code,
            (std::vector<std::string>{"  MOV __PARAM1,#7", "  MOV __PARAMCNT,#1", "  CALL @__PAIR", "  MOV x,__PARAM1"}));
  EXPECT_EQ(rig.Line("x = PAIR ws").code,
            (std::vector<std::string>{"  MOV __PARAM1,ws_LSB", "  MOV __PARAM2,ws_MSB", "  MOV __PARAMCNT,#2",
                                      "  CALL @__PAIR", "  MOV x,__PARAM1"}));
}

TEST_F(LetCall, ASubIsCalledLikeAOneByteFunction) {
  LineResult r = rig.Line("x = Beep");
  EXPECT_EQ(r.code, (std::vector<std::string>{"  CLR __PARAMCNT", "  CALL @__Beep", "  MOV x,__PARAM1"}));
  EXPECT_TRUE(r.taken);
}

TEST_F(LetCall, ResultAlreadyInPlace) {
  EXPECT_EQ(rig.Line("__PARAM1 = Twice y").code, (std::vector<std::string>{"  MOV __PARAM1,y", "  CALL @__Twice"}));
  EXPECT_EQ(rig.Line("__WPARAM12_LSB = Twice 3").code,
            (std::vector<std::string>{"  MOV __PARAM1,#3", "  CALL @__Twice"}));
}

TEST_F(LetCall, Refusals) {
  // A FUNC without a result, for any word count.
  for (const char* line : {"x = Nothing", "x = Nothing 1", "x = Nothing 1, 2"}) {
    LineResult r = rig.Line(line);
    EXPECT_EQ(r.reports, std::vector<std::string>{"8 Nothing"}) << line;
    EXPECT_TRUE(r.code.empty()) << line;
    EXPECT_FALSE(r.taken) << line;
  }
  // Too many argument bytes: the loads stay, no call, unhandled.
  LineResult r = rig.Line("x = Twice 1, 2");
  EXPECT_EQ(r.code, (std::vector<std::string>{"  MOV __PARAM1,#1", "  MOV __PARAM2,#2"}));
  EXPECT_EQ(r.reports, std::vector<std::string>{"10"});
  EXPECT_FALSE(r.taken);
  EXPECT_EQ(SubAt(rig.st, 1).Used, 1);
  // Too few.
  r = rig.Line("x = Twice");
  EXPECT_TRUE(r.code.empty());
  EXPECT_EQ(r.reports, std::vector<std::string>{"10"});
  // Six words: reported, then called with word 5 alone.
  r = rig.Line("x = Twice y y");
  EXPECT_EQ(r.reports, std::vector<std::string>{"10"});
  EXPECT_EQ(r.code, (std::vector<std::string>{"  MOV __PARAM1,y", "  CALL @__Twice", "  MOV x,__PARAM1"}));
  EXPECT_TRUE(r.taken);
}

}  // namespace
}  // namespace vortel
