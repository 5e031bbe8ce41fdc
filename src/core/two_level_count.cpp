/*
 * Clamps a pass count and splits it into the two loop loads.
 */
#include "core/two_level_count.hpp"

#include "core/text.hpp"

namespace vortel {

TwoLevelCount SplitTwoLevelCount(std::int64_t n) {
  if (n < 1) n = 1;
  if (n > 65536) n = 65536;
  TwoLevelCount c;
  // 512 gives 2 rounds, not 3, because 1 is subtracted first.
  c.outer = static_cast<std::int32_t>((n - 1) / 256 + 1);
  c.inner = static_cast<std::int32_t>(n % 256 == 0 ? 256 : n % 256);
  return c;
}

std::string CountLiteral(std::int32_t v) { return IntText(v >= 256 ? 0 : v); }

}  // namespace vortel
