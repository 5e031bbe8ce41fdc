// Reading source lines in blocks and writing output files in large pieces: the bytes come out
// as they went in, at any line length and at the seams between blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/platform.hpp"
#include "support/run_vortel.hpp"

namespace vortel {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

std::vector<std::string> ReadAll(const std::string& path) {
  platform::LineReader reader;
  EXPECT_TRUE(reader.Open(path));
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

TEST(LineReader, LinesOfAnyLengthAcrossBlocks) {
  TempDir tmp;
  const std::string path = (tmp.path() / "in.bas").string();
  constexpr std::size_t kBlock = 64 * 1024;
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string a(kBlock - 1, 'a');  // its LF is the block's last byte
  const std::string b(kBlock, 'b');      // its LF opens the next block
  const std::string c(3 * kBlock + 5, 'c');
  std::string nul("x\0y", 3);
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"one", {"one"}},
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"\r\r\n\n", {"\r", ""}},
      {a + "\n" + "z", {a, "z"}},
      {b + "\nz\n", {b, "z"}},
      {a + "\r\n" + b + "\r\n", {a, b}},  // a CR at a block's end, its LF in the next
      {c, {c}},
      {nul + "\n" + nul, {nul, nul}},
  };
  for (const Case& k : cases) {
    WriteFile(path, k.text);
    EXPECT_EQ(ReadAll(path), k.lines) << k.text.size();
  }
}

TEST(LineReader, ReopeningStartsAtTheNewFile) {
  TempDir tmp;
  WriteFile(tmp.path() / "a", "a1\na2\na3\n");
  WriteFile(tmp.path() / "b", "b1\n");
  platform::LineReader reader;
  std::string line;
  ASSERT_TRUE(reader.Open((tmp.path() / "a").string()));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "a1");
  ASSERT_TRUE(reader.Open((tmp.path() / "b").string()));
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "b1");
  EXPECT_FALSE(reader.ReadLine(line));
}

TEST(TextWriter, LargeOutputArrivesWholeAndInOrder) {
  TempDir tmp;
  const std::string path = (tmp.path() / "out.SRC").string();
  platform::TextWriter w;
  ASSERT_TRUE(w.Create(path));
  std::string expected;
  for (int i = 0; i < 40000; ++i) {
    std::string line = "  MOV __PARAM1,#" + std::to_string(i);
    if (i % 1000 == 0) line.append(300000, 'x');  // longer than the write buffer
    w.WriteLine(line);
    expected += line + "\n";
  }
  EXPECT_TRUE(w.Close());
  EXPECT_EQ(ReadFile(path), expected);
}

TEST(TextWriter, AFailedWriteFailsTheFileWhereverItFalls) {
  TempDir tmp;
  const std::string path = (tmp.path() / "out.SRC").string();
  WriteFile(path, "earlier\n");
  for (std::size_t after : {std::size_t{0}, std::size_t{10}, std::size_t{256 * 1024}, std::size_t{1000000}}) {
    platform::TextWriter w;
    w.FailWritesAfter(after);
    ASSERT_TRUE(w.Create(path));
    for (int i = 0; i < 100000; ++i) w.WriteLine("  MOV __PARAM1,#1");  // 1.8 MB
    EXPECT_FALSE(w.Close()) << after;
    EXPECT_TRUE(w.Failed()) << after;
    EXPECT_EQ(ReadFile(path), "earlier\n") << after;
  }
}

}  // namespace
}  // namespace vortel
