// The bit groups' dispatch: which word each refusal names, which lines are handled, and the
// exchanges that put a bit variable first and x itself first.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/statement_rig.hpp"

namespace vortel {
namespace {

using testing::LineResult;
using testing::Listing;
using testing::StatementRig;

const std::vector<std::string> kDeclarations = {
    "flag VAR BIT", "f2 VAR BIT", "cnt VAR BYTE", "arr VAR BYTE(4)", "flags VAR BYTE",
};

struct BitCase {
  std::string line;
  std::vector<std::string> code;
  std::vector<std::string> errors = {};
  bool handled = true;
};

void PrintTo(const BitCase& c, std::ostream* os) { *os << c.line; }

class BitLines : public ::testing::TestWithParam<BitCase> {};

TEST_P(BitLines, WriteTheirCodeAndReports) {
  const BitCase& c = GetParam();
  StatementRig rig(Listing::kWithSourceComments, "DEVICE SX28, OSC4MHZ", kDeclarations);
  LineResult r = rig.Line(c.line);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.reports, c.errors);
  EXPECT_EQ(r.taken, c.handled);
}

const std::vector<std::string> kLoadArr1 = {"  MOV FSR,#arr+1", "  MOV __PARAM1,IND", "  BANK $00"};

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    BitDestination, BitLines,
    ::testing::Values(
        // x first, whichever word names it: two lines.
        BitCase{"flag = flag AND f2", {"  SB f2", "  CLRB flag"}},
        BitCase{"flag = f2 AND flag", {"  SB f2", "  CLRB flag"}},
        BitCase{"flag = f2 OR flag", {"  SNB f2", "  SETB flag"}},
        // The kind-5 bit goes second.
        BitCase{"flag = arr(1).2 AND f2",
                Join(kLoadArr1, {"  SETB flag", "  SB f2", "  CLRB flag", "  SB __PARAM1.2", "  CLRB flag"})},
        // A "~" that the exchange brings to word 4 inverts that operand's test.
        BitCase{"flag = arr(1).2 OR ~f2",
                Join(kLoadArr1, {"  CLRB flag", "  SB f2", "  SETB flag", "  SNB __PARAM1.2", "  SETB flag"})},
        BitCase{"flag = f2 XOR flag", {"  MOV W,#0", "  SNB f2", "  MOV W,#%00000001", "  XOR $0D,W"}},
        BitCase{"flags.6 = ~flags.6", {"  XOR flags,#%01000000"}},
        // Refusals: the constant is exchanged into word 6; a byte stays in word 4.
        BitCase{"flag = 1 AND f2", {}, {"8 1"}},
        BitCase{"flag = cnt OR f2", {}, {"8 cnt"}},
        BitCase{"flag = f2 + f2", {}, {"8 +"}, false},
        BitCase{"flag = ~f2 AND flag", {}, {"6"}, false},
        BitCase{"flag = f2 AND -flag", {}, {"6 flag"}},
        BitCase{"flag = -f2", {}, {"6 -"}},
        BitCase{"flag = f2 AND", {}, {"10"}, false},
        BitCase{"flag == f2", {}, {"10"}, false},
        BitCase{"flag = WKPND_B", {}, {"5 WKPND_B"}, false},
        // Through FSR: an operand error leaves the line not taken, so the operator is reported too.
        BitCase{"arr(1).2 = f2 AND 1", {}, {"8 1", "8 AND"}, false},
        BitCase{"arr(1).2 = f2 XOR -arr(2).1", {}, {"6 arr+2"}},
        BitCase{"arr(1).2 = ~arr(1).2", {"  MOV FSR,#arr+1", "  XOR IND,#%00000100", "  BANK $00"}},
        BitCase{"arr(1).2 = 0", {"  MOV FSR,#arr+1", "  CLRB IND.2", "  BANK $00"}}),
    [](const ::testing::TestParamInfo<BitCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace vortel
