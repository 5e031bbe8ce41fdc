// The loads of a count that two nested DJNZ loops run: the inner loop's register first, the
// outer one's after it. A DJNZ loop whose register is loaded with 0 runs 256 times, and the
// outer DJNZ sends the inner loop round again with its register at 0, so every later round of
// the inner loop runs 256 times.
//
// A count n of 1 to 65536 therefore loads the inner register with n mod 256 (0 standing for
// 256) and the outer one with the rounds: (n - 1) div 256 + 1. Loading the outer register with
// n div 256 + 1 instead runs 256 too many whenever n mod 256 is 0.
#pragma once

#include <cstdint>
#include <string>

namespace vortel {

struct TwoLevelCount {
  std::int32_t outer = 1;  // rounds of the outer loop, 1 to 256
  std::int32_t inner = 1;  // passes of the first round, 1 to 256
};

// The loads for n passes, n from 1 to 65536 (smaller counts give one pass, larger ones 65536).
TwoLevelCount SplitTwoLevelCount(std::int64_t n);

// The literal that makes a DJNZ register run v passes (1 to 256): 256 is written as 0.
std::string CountLiteral(std::int32_t v);

}  // namespace vortel
