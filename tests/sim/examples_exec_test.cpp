// The shipped example programs compile without errors and do what their comments say.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "bench.hpp"

namespace {

using sxbench::Bench;

std::string Example(const std::string& name) {
  std::ifstream in(std::string(VORTEL_EXAMPLES) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SxExamples, HelloSetsItsLedPinAsAnOutputAndStops) {
  Bench b = Bench::from_basic(Example("hello.bas"));
  b.run_to_end();
  EXPECT_EQ(b.direction('B') & 0x01, 0) << "RB.0 is an output";
  EXPECT_EQ(b.direction('B') & 0xFE, 0xFE) << "the other pins of RB stay inputs";
}

TEST(SxExamples, CounterCallsItsSubroutineUntilTheCountReachesTen) {
  Bench b = Bench::from_basic(Example("counter.bas"));
  b.run_until("Start");
  b.set_byte("count", 0x5A);  // the program must set its own start value
  b.run_until("Done");
  EXPECT_EQ(b.byte("count"), 10);
  EXPECT_EQ(b.byte("stepBy"), 2);
  EXPECT_EQ(b.stack_depth(), 0) << "every call returned";
  b.run_to_end();
}

}  // namespace
