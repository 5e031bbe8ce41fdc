// The generator in the suite: a fixed list of seeds, each program compiled, assembled, run and
// compared with its meaning; the kept failing programs; and the generator's own promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "bench.hpp"
#include "gen.hpp"

namespace vgen {
namespace {

// Seeds 1 .. kChunks * kPerChunk, split so that `ctest -j` runs the chunks side by side.
constexpr int kChunks = 16;
constexpr int kPerChunk = 60;

class GenFixedSeeds : public ::testing::TestWithParam<int> {};

TEST_P(GenFixedSeeds, ProgramsComputeWhatTheyMean) {
  for (int i = 0; i < kPerChunk; ++i) {
    const uint64_t seed = static_cast<uint64_t>(GetParam() * kPerChunk + i + 1);
    Program p = generate(seed);
    CheckResult r = check(p);
    if (!r.ok) {
      Program small = shrink(p, r);
      CheckResult rs = check(small);
      ADD_FAILURE() << report(small, rs.ok ? r : rs);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chunks, GenFixedSeeds, ::testing::Range(0, kChunks));

TEST(GenPrograms, OneSeedGivesOneProgram) {
  for (uint64_t seed : {1ULL, 2ULL, 77ULL, 0xFFFFFFFFFFFFFFFFULL}) {
    EXPECT_EQ(generate(seed).text(), generate(seed).text()) << seed;
  }
  EXPECT_NE(generate(1).text(), generate(2).text());
}

// Every device is drawn, the small and the big ones most, and each program means something.
TEST(GenPrograms, DrawEveryDeviceAndStayDefined) {
  std::map<std::string, int> devices;
  for (uint64_t seed = 1; seed <= 400; ++seed) {
    Program p = generate(seed);
    ++devices[p.device_line.substr(7, p.device_line.find(',') - 7)];
    Meaning m = evaluate(p);
    EXPECT_TRUE(m.defined) << "seed " << seed << ": " << m.why << "\n" << p.text();
  }
  for (const char* d : {"SX18", "SX20", "SX28", "SX28L", "SX48", "SX52"}) EXPECT_GT(devices[d], 0) << d;
  EXPECT_GT(devices["SX28"], devices["SX18"]);
  EXPECT_GT(devices["SX52"], devices["SX48"]);
}

// The evaluator's meaning of a hand-written program: prefixes on each kind of source, names that
// share storage, and the call convention (arguments and their count in, values back).
TEST(GenEvaluator, GivesTheMeaningOfAHandWrittenProgram) {
  Program p;
  p.device = "SX28";
  p.device_line = "DEVICE SX28, OSC4MHZ";
  p.freq = "4_000_000";
  auto decl = [&](Decl::Kind k, const std::string& name, const std::string& target = "", int size = 0) {
    Decl d;
    d.kind = k;
    d.name = name;
    d.target = target;
    d.size = size;
    p.decls.push_back(d);
  };
  decl(Decl::Kind::Byte, "vb0");
  decl(Decl::Kind::Alias, "vl1", "vb0");
  decl(Decl::Kind::Word, "vw2");
  decl(Decl::Kind::Bit, "vf3");
  decl(Decl::Kind::Array, "va4", "", 3);
  decl(Decl::Kind::Con, "kc5", "-5");
  decl(Decl::Kind::Byte, "vb6");
  decl(Decl::Kind::BitAt, "vl7", "vb6.7");
  decl(Decl::Kind::Byte, "vb8");
  Routine r;
  r.kind = Routine::Kind::Sub;
  r.name = "Rt0";
  r.min_args = 1;
  r.max_args = 3;
  r.body = {Stmt{0, {"vb8", "__PARAMCNT"}}};
  r.returns = {"vw2", "~vb0"};
  p.routines.push_back(r);
  auto copy = [](const std::string& d, const std::string& s) { return Stmt{0, {d, s}}; };
  p.body = {copy("vl1", "-kc5"),          // 5
            copy("vw2_LSB", "~vb0"),      // 250
            copy("vw2_MSB", "-256"),      // 0
            copy("vb6", "-vw2"),          // -(250) = 6
            copy("vb6", "~vb6.1"),        // bit 1 of 6 is 1: 0
            copy("vb6", "$80"),           // vl7 is bit 7 of vb6
            Stmt{1, {"", "Rt0", "1000", "vb0"}},  // three bytes: 1000 as two, then vb0
            copy("vb0", "__PARAM3")};    // the second value: ~5 = 250
  Meaning m = evaluate(p);
  ASSERT_TRUE(m.defined) << m.why;
  std::map<std::string, int> v(m.values.begin(), m.values.end());
  EXPECT_EQ(v["VB0"], 250);
  EXPECT_EQ(v["VL1"], 250);
  EXPECT_EQ(v["VW2"], 250);
  EXPECT_EQ(v["VB6"], 0x80);
  EXPECT_EQ(v["VL7"], 1);
  EXPECT_EQ(v["VB8"], 3);
  // And the chip agrees.
  CheckResult c = check(p);
  EXPECT_TRUE(c.ok) << report(p, c);
}

// A read of W or of an element that nothing set has no meaning: the shrinker must not keep it.
TEST(GenEvaluator, ReadsOfUnsetValuesAreUndefined) {
  Program p = generate(9);
  p.body = {Stmt{0, {"W", "W"}}};
  EXPECT_FALSE(evaluate(p).defined);
}

// The checker catches a wrong value: a program whose kept expectation is altered fails.
TEST(GenRegressions, AWrongExpectationFails) {
  Program p = generate(5);
  std::string text = regression_text(p);
  EXPECT_EQ(run_regression(text), "") << text;
  std::size_t at = text.find("' @expect ");
  ASSERT_NE(at, std::string::npos);
  std::size_t eq = text.find(" = ", at);
  std::size_t end = text.find('\n', eq);
  int v = std::stoi(text.substr(eq + 3, end - eq - 3));
  text.replace(eq + 3, end - eq - 3, std::to_string(v ^ 1));
  EXPECT_NE(run_regression(text), "");
}

// The RAM model the generator keeps its declarations within refuses exactly the lists the
// compiler refuses with error 3: random STACK sizes, scalars and arrays with every placement
// option, on every chip, many of them more than the chip holds.
TEST(GenRam, TheModelRefusesWhatTheCompilerRefuses) {
  static const int kSizes[] = {1, 2, 3, 4, 7, 8, 15, 16, 17, 20, 31, 40, 64, 100};
  static const char* const kOptions[] = {"", " BANK", " SPAN", " ALIGN", " ALIGN SPAN"};
  Rng rng(20261227);
  int refused = 0, kept = 0;
  for (const char* chip : {"SX18", "SX20", "SX28", "SX48", "SX52"}) {
    for (int i = 0; i < 60; ++i) {
      Program p;
      p.device = chip;
      p.device_line = std::string("DEVICE ") + chip + ", OSC4MHZ";
      p.freq = "4_000_000";
      p.stack = rng.chance(40) ? rng.range(2, 16) : 0;
      const int decls = rng.range(1, 16);
      for (int j = 0; j < decls; ++j) {
        Decl d;
        d.name = "v" + std::to_string(j);
        const int k = rng.below(10);
        d.kind = k < 2 ? Decl::Kind::Byte : k < 3 ? Decl::Kind::Word : k < 4 ? Decl::Kind::Bit : Decl::Kind::Array;
        d.size = kSizes[rng.below(static_cast<int>(std::size(kSizes)))];
        d.options = kOptions[rng.below(5)];
        // BANK and ALIGN alone keep an array within one bank window.
        if (d.size > 16 && (d.options == " BANK" || d.options == " ALIGN")) d.options = "";
        p.decls.push_back(d);
      }
      const sxbench::CompileResult c = sxbench::compile_basic(p.text());
      const bool compilerRefuses = c.err.find(", Error 3,") != std::string::npos;
      EXPECT_EQ(fits_ram(p), !compilerRefuses) << p.text() << c.err;
      ++(compilerRefuses ? refused : kept);
    }
  }
  // Both verdicts are common, so the comparison says something.
  EXPECT_GT(refused, 50);
  EXPECT_GT(kept, 50);
}

// The generator's programs fit their chips, and the arrays fill much of the small chips' banks.
TEST(GenRam, ProgramsFitTheirChip) {
  int most = 0;
  for (uint64_t seed = 1; seed <= 1500; ++seed) {
    const Program p = generate(seed);
    EXPECT_TRUE(fits_ram(p)) << "seed " << seed << "\n" << p.text();
    if (p.big()) continue;
    int bytes = 0;
    for (const Decl& d : p.decls) bytes += d.kind == Decl::Kind::Array ? d.size : 0;
    most = std::max(most, bytes + p.stack);
  }
  EXPECT_GT(most, 80);
}

// The shrinker keeps a declaration that a remaining line names: a failure tied to the line that
// returns a local must not shrink into that line without the local's declaration.
TEST(GenShrink, KeepsTheDeclarationsALineNames) {
  Program p = generate(9);
  p.stack = 4;
  Routine r;
  r.kind = Routine::Kind::Func;
  r.name = "Rt9";
  Decl local;
  local.kind = Decl::Kind::LocalByte;
  local.name = "lt9";
  r.locals.push_back(local);
  r.returns = {"lt9"};
  p.routines.push_back(r);
  auto namesTheLocal = [](const Program& q) { return q.text().find("RETURN lt9") != std::string::npos; };
  ASSERT_TRUE(namesTheLocal(p));
  const Program small = shrink(p, namesTheLocal);
  EXPECT_NE(small.text().find("lt9 VAR BYTE"), std::string::npos) << small.text();
  EXPECT_GT(small.stack, 0) << small.text();
  // What no line names went.
  EXPECT_TRUE(small.body.empty()) << small.text();
  EXPECT_EQ(small.routines.size(), 1U) << small.text();
}

// The programs the generator once found failing, shrunk, with the values they must give.
TEST(GenRegressions, KeptProgramsComputeTheirValues) {
  const std::filesystem::path dir = std::filesystem::path(VORTEL_GEN_DIR) / "regress";
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".bas") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(run_regression(text.str()), "") << entry.path().filename();
    ++n;
  }
  EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace vgen
