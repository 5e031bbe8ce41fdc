// The assembled image of an SX program: what the assembler produces and the simulator runs.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sxbench {

// Every failure of the bench: an assembler error, a fault found while running, a failed compile.
// Thrown, so that GoogleTest prints the message of a test that hits one.
struct BenchError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

enum class Chip { SX18, SX20, SX28, SX48, SX52 };

struct Word {
  uint16_t code = 0xFFF;    // erased program memory reads as $FFF
  bool programmed = false;
  bool data = false;        // placed by DW: not meant to be executed
  bool first = false;       // first word of its source instruction
  int start = 0;            // address of the first word of its source instruction
  int line = 0;             // source line, counted from 1
  int reg = -1;             // register address the source named (before the 5-bit encoding)
  int target = -1;          // JMP, CALL: the address the source named
};

struct Symbol {
  enum class Kind { Predefined, Label, Equ, Set, Text };
  Kind kind = Kind::Equ;
  int32_t value = 0;
  int bit = -1;             // 0-7 when the symbol is a bit address (reg.bit)
  std::string text;         // Kind::Text: a quoted text such as 'TRIS_B'
};

struct Program {
  Chip chip = Chip::SX28;
  bool has_device = false;
  bool turbo = false, stackx = false, optionx = false, carryx = false;
  int64_t freq = 0;                        // FREQ directive, 0 when absent
  std::vector<Word> words;                 // the whole program memory of the chip
  std::map<std::string, Symbol> symbols;   // upper-case names; local labels as GLOBAL:LOCAL
  std::vector<std::string> lines;          // the source, for messages

  bool big() const { return chip == Chip::SX48 || chip == Chip::SX52; }
  int size() const { return static_cast<int>(words.size()); }
  // Case-insensitive look-up; nullptr when the name is not defined.
  const Symbol* find(std::string_view name) const;
  // The address of a code label; throws BenchError for an unknown name or a non-label.
  int label(std::string_view name) const;
  // "line 12 `  MOV x,#5 ; x = 5`" for the word at an address, for messages.
  std::string where(int address) const;
  std::string line_text(int line) const;
};

std::string upper(std::string_view s);
std::string hex(int value, int digits = 3);   // "$0A3"

}  // namespace sxbench
