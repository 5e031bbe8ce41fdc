#include "core/end_of_run.hpp"

#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

bool Listed(const CompilerState& st, int a) {
  if (st.IsBigDevice()) return true;
  if (a < 0x20) return true;
  return (a & 0x10) != 0;  // the upper half of each further 32-byte bank
}

// Where an address stands in the run of RAM that a bank-spread array steps through: $00 to $1F
// in a row, then only the upper half of each further 32-byte bank ($30 follows $1F, $50
// follows $3F).
int SpreadPosition(int a) { return a < 0x20 ? a : (a & 0x0F) + (a & 0xF0) / 2 + 8; }

// Position of address a inside an array starting at s.
int IndexInArray(const Operand& op, int a, int s) {
  if (IsBankSpread(op)) return SpreadPosition(a) - SpreadPosition(s);
  return a - s;
}

std::string EntryAt(const Operand& op, int a) {
  switch (op.kind) {
    case kWordVar:
      if (op.OperandAddress16() == a) return op.OperandText() + "[W]";
      break;
    case kByteVar:
      if (op.OperandAddress16() == a) return op.OperandText() + "[B]";
      break;
    case kBitVar:
      if (op.OperandAddress16() == a) return op.OperandText() + "[b" + std::to_string(op.BitNumber()) + "]";
      break;
    case kArrayBit:
      if (op.OperandAddress16() == a) return op.OperandText() + "[Ab" + std::to_string(op.BitNumber()) + "]";
      break;
    case kArray: {
      int s = op.OperandAddress16();
      int i = IndexInArray(op, a, s);
      if (a >= s && i < op.OperandElementCount()) return op.OperandText() + "(" + std::to_string(i) + ")";
      break;
    }
    default:
      break;
  }
  return {};
}

constexpr EndOfRunWriter kEndOfRunWriters[] = {WriteRunTasksRoutine};

}  // namespace

std::span<const EndOfRunWriter> EndOfRunWriters() { return kEndOfRunWriters; }

void WriteMemoryMap(CompilerState& st) {
  WriteRawLine(st, ";" + std::string(70, '*'));
  WriteRawLine(st, "; VORTEL VARIABLE MEMORY MAP:  [B]=Byte; [b0-7]=Bit, [W]=Word, (#)=Array");
  // Each address line is finished when the next one begins, so an empty line follows the title.
  std::string line;
  for (int a = 0; a < 256; ++a) {
    if (!Listed(st, a)) continue;
    WriteRawLine(st, line);
    if (a > 0 && a % 16 == 0) WriteRawLine(st, "");
    line = "; " + HexText(a) + " = ";
    bool first = true;
    for (const Operand* op : st.Symbols.List) {
      std::string entry = EntryAt(*op, a);
      if (entry.empty()) continue;
      if (!first) line += ",  ";
      line += entry;
      first = false;
    }
  }
  WriteRawLine(st, line);
}

}  // namespace vortel
