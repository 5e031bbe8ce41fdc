// The yardstick of the throughput benchmark: the least a line-by-line translator must do.
//
//   vortel_bare PROG.bas OUT
//
// Reads each line, splits it on blanks, looks its first word up (upper-cased) in a hash table of
// keywords and writes three formatted lines: the keyword (or LET) with the line's first operand and
// the source line as a comment, a comment with the line number, the keyword's code and the number
// of words, and an empty line. It is written the
// way a plain C++ program would be (getline, unordered_map, fprintf), not tuned, so that the
// compiler's time per line can be set beside it.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

const char* const kKeywords[] = {
    "ANALOGIN", "ASM",     "BANK",     "BRANCH",  "CDATA",   "CON",     "COUNT",    "CREAD",
    "DATA",     "DEC",     "DEVICE",   "DJNZ",    "DO",      "ELSE",    "ELSEIF",   "END",
    "ENDASM",   "ENDFUNC", "ENDIF",    "ENDSUB",  "ENDTASK", "EXIT",    "FOR",      "FREQ",
    "FREQOUT",  "FUNC",    "GET",      "GOSUB",   "GOTO",    "HIGH",    "I2CSTART", "I2CSTOP",
    "ID",       "IF",      "INC",      "INPUT",   "INTERRUPT", "IRC_CAL", "LET",    "LOAD",
    "LOOKDOWN", "LOOKUP",  "LOOP",     "LOW",     "NEXT",    "NOP",     "ON",       "OUTPUT",
    "OWRESET",  "PAUSE",   "PAUSEUS",  "PIN",     "PROGRAM", "PULSIN",  "PULSOUT",  "PUT",
    "PWM",      "RANDOM",  "RCTIME",   "READ",    "RETURN",  "REVERSE", "SERIN",    "SEROUT",
    "SHIFTIN",  "SHIFTOUT", "SLEEP",   "SOUND",   "STACK",   "SUB",     "SWAP",     "TASK",
    "TASKS",    "TIMER1",  "TIMER2",   "TOGGLE",  "VAR",     "WCON",    "WDATA",    "WATCH"};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s PROG.bas OUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  std::unordered_map<std::string, int> keywords;
  int code = 0;
  for (const char* k : kKeywords) keywords.emplace(k, ++code);

  std::string line;
  std::string first;
  std::vector<std::string_view> words;
  long lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    words.clear();
    std::string_view rest(line);
    for (std::size_t i = 0; i < rest.size();) {
      while (i < rest.size() && IsBlank(rest[i])) ++i;
      std::size_t start = i;
      while (i < rest.size() && !IsBlank(rest[i])) ++i;
      if (i > start) words.push_back(rest.substr(start, i - start));
    }
    first.clear();
    if (!words.empty()) {
      for (char c : words[0]) first += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    auto found = keywords.find(first);
    int kind = found == keywords.end() ? 0 : found->second;
    std::string_view operand = words.size() > 1 ? words[1] : std::string_view();
    std::fprintf(out, "  %-8s %-22.*s ;%s\n", kind == 0 ? "LET" : found->first.c_str(),
                 static_cast<int>(operand.size()), operand.data(), line.c_str());
    std::fprintf(out, "  ; %ld: %d, %zu words\n", lineNumber, kind, words.size());
    std::fprintf(out, "\n");
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
