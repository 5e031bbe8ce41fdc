// Every relative jump or skip target ("@$+n", "@$-n") in the golden assembler files lands on the
// first word of an instruction of its own statement, or exactly at the statement's end. A
// statement is a run of non-empty lines; the compiler writes an empty line after each one.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sx_asm.hpp"

namespace fs = std::filesystem;

namespace sxbench {
namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The relative distance a line names after "@$", or false when it names none.
bool RelativeDistance(const std::string& line, int& distance) {
  const std::size_t code_end = line.find(';');
  const std::string code = line.substr(0, code_end);
  const std::size_t at = code.find("@$");
  if (at == std::string::npos || at + 2 >= code.size()) return false;
  const char sign = code[at + 2];
  if (sign != '+' && sign != '-') return false;
  std::size_t end = at + 3;
  while (end < code.size() && std::isdigit(static_cast<unsigned char>(code[end]))) ++end;
  if (end == at + 3) return false;
  distance = std::stoi(code.substr(at + 3, end - at - 3));
  if (sign == '-') distance = -distance;
  return true;
}

// The failures in one assembler text: "line N: @$+d lands on ..." for each bad target.
std::vector<std::string> BadJumps(const std::string& src) {
  std::vector<std::string> bad;
  const Program p = assemble(src);
  std::vector<std::string> lines;
  {
    std::istringstream in(src);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  // The statement (first and one past the last source line, counted from 1) of each line.
  std::vector<int> first(lines.size() + 2, 0), last(lines.size() + 2, 0);
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].find_first_not_of(' ') == std::string::npos) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < lines.size() && lines[j].find_first_not_of(' ') != std::string::npos) ++j;
    for (std::size_t k = i; k < j; ++k) {
      first[k + 1] = static_cast<int>(i + 1);
      last[k + 1] = static_cast<int>(j);
    }
    i = j;
  }
  // Addresses of each line's first word and of the statement's words.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    int distance = 0;
    if (!RelativeDistance(lines[i], distance)) continue;
    const int line = static_cast<int>(i + 1);
    int here = -1, lo = -1, hi = -1;
    for (int a = 0; a < p.size(); ++a) {
      const Word& w = p.words[static_cast<std::size_t>(a)];
      if (!w.programmed) continue;
      if (w.line == line && w.first && here < 0) here = a;
      if (w.line >= first[static_cast<std::size_t>(line)] && w.line <= last[static_cast<std::size_t>(line)]) {
        if (lo < 0) lo = a;
        hi = a + 1;
      }
    }
    if (here < 0) continue;  // a line that produced no word
    const int target = here + distance;
    const bool at_end = target == hi;
    const bool inside = target >= lo && target < hi && p.words[static_cast<std::size_t>(target)].first;
    if (!at_end && !inside) {
      bad.push_back("line " + std::to_string(line) + " `" + lines[i] + "`: target " + hex(target) +
                    " is not an instruction start of its statement (" + hex(lo) + " to " + hex(hi) + ")");
    }
  }
  return bad;
}

TEST(SxJumpDistances, FindsATargetInsideATwoWordInstruction) {
  const std::string src =
      "  DEVICE SX28, TURBO, STACKX, OPTIONX\n  RESET Go\nGo\n  JNC @$+4\n  MOV x,#1\n  NOP\n\n  JMP @Go\nx EQU $10\n";
  EXPECT_EQ(BadJumps(src).size(), 1u);
  const std::string good =
      "  DEVICE SX28, TURBO, STACKX, OPTIONX\n  RESET Go\nGo\n  JNC @$+5\n  MOV x,#1\n  NOP\n\n  JMP @Go\nx EQU $10\n";
  EXPECT_TRUE(BadJumps(good).empty());
}

TEST(SxJumpDistances, EveryGoldenFileJumpsOnInstructionStarts) {
  int checked = 0;
  std::vector<std::string> skipped;
  for (const auto& entry : fs::directory_iterator(VORTEL_FIXTURES)) {
    if (entry.path().extension() != ".SRC") continue;
    const std::string src = ReadAll(entry.path());
    // Files that carry error lines do not assemble; their jumps are checked where they do.
    if (src.find("\n ERROR") != std::string::npos) continue;
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<std::string> bad;
    try {
      bad = BadJumps(src);
    } catch (const BenchError&) {
      skipped.push_back(entry.path().filename().string());
      continue;
    }
    for (const std::string& b : bad) ADD_FAILURE() << b;
    ++checked;
  }
  EXPECT_GT(checked, 10);
  // Files the bench cannot assemble as a whole: their code is proved by the execution tests of
  // their statements. Any other file must assemble, so that its jumps are checked.
  for (const std::string& name : skipped) EXPECT_EQ(name, "tasks_forms_sx52.SRC") << "does not assemble";
}

}  // namespace
}  // namespace sxbench
