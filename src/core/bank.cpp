/*
 * Writes one line to the sink that selects the current bank again, its form chosen first by the
 * operand's kind, then by device size.
 */
#include "core/bank.hpp"

#include "core/text.hpp"

namespace vortel {

// --- RestoreBank -----------------------------------------------------------------------------

int RestoreBank(CompilerState& st, CodeSink& sink) {
  const Operand* bank = st.Symbols.CurrentBank;
  if (bank == nullptr) {
    // Before DEVICE has set it, the bank is the constant $00.
    return sink.Line(st.IsBigDevice() ? "  CLR FSR" : "  BANK $00");
  }
  if (OperandKind(*bank) != kConstant) return sink.Line("  MOV FSR,#" + bank->OperandText());
  if (st.IsBigDevice()) {
    // CLR is one instruction, while MOV with a literal takes two and overwrites W.
    if (bank->OperandAddress() == 0) return sink.Line("  CLR FSR");
    return sink.Line("  MOV FSR,#" + bank->OperandText());
  }
  return sink.Line("  BANK " + bank->OperandText());
}

}  // namespace vortel
