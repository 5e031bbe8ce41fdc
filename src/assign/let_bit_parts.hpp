// What the two bit groups share (private to assign/let_bit*.cpp): a bit destination named
// directly (a bit variable) and one reached through FSR (a bit of an element or of a local byte)
// take the same forms and read their operands by the same rules.
#pragma once

#include <cstdint>
#include <string>

#include "assign/assign_common.hpp"
#include "core/output.hpp"
#include "core/state.hpp"

namespace vortel::bit_group {

// The register that keeps STATUS while an element's address code (ADD) or a bank restore
// (CLR FSR) changes C, DC and Z, so that a bit of STATUS is read as the line found it.
inline constexpr const char* kStatusHolder = "__PARAM4";
inline constexpr std::int32_t kStatusAddress = 0x03;

// "%" and eight binary digits with one "1" at the bit.
std::string BitMask(std::int32_t bit);

// The byte that holds a directly named bit: the text before its first ".", else the bit's
// address in "$" notation.
std::string BitByteText(const Operand& bit);

// Whether a directly named bit is a flag of STATUS.
bool IsStatusBit(const Operand& op);

// Whether two directly named bits are the same bit of the same register.
bool SameBit(const Operand& a, const Operand& b);

// A constant source that only the assembler knows (a CON expression): the lines that set Z when
// its 16 bits are 0, through W.
int ConstantTestIntoZ(CodeSink& sink, const std::string& text);

// A bit operand of AND, OR or XOR as the code tests it.
struct BitSource {
  std::string test;      // the bit as an instruction names it
  bool inverted = false; // a "~" before it: the code tests its complement
  bool isX = false;      // the destination bit itself (directly named destinations only)
  std::uint8_t kind = 9;
};

// The skip that passes over the next line when the source (with its prefix) is 0 ("SB " for a
// plain bit, "SNB " for an inverted one) or 1.
std::string SkipIfClear(const BitSource& s);
std::string SkipIfSet(const BitSource& s);

// What ReadBitSources made of the operands.
enum class SourcesRead : std::uint8_t {
  kRead,          // both accepted, their code emitted
  kRefused,       // a kind refused with a report; the line is not taken
  kRefusedTaken,  // a prefix refused with a report, which is the line's one fault: it is taken
};

// Words 4 and 6 of an operator line as bit sources: checks their kinds (error 8 at the word)
// and prefixes ("-" or any prefix but "~" is error 6 at the word), keeps STATUS first where a
// load would change it, and loads the bytes of the bits reached through FSR, unchanged, into
// __PARAM(first) and the next register. Nothing is emitted after a report. A refused prefix
// leaves the line taken, so that no report of the operator follows.
// `before`, when not empty, is the first line once the operands are accepted.
SourcesRead ReadBitSources(CompilerState& st, CodeSink& sink, const Operand* x, int first, BitSource& a,
                           BitSource& b, const std::string& before = std::string());

}  // namespace vortel::bit_group
