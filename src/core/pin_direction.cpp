/*
 * Writes the assembler lines that make port pins inputs or outputs and adds up the word counts the
 * sink returns for them. The port's address becomes its letter, and the chip size then decides the
 * route: small chips change a RAM copy through FSR and IND, big chips start from the register
 * itself. The direction setters carry a change through to the register. The select functions only
 * prepare FSR and the mode, so a bit write and a bank restore have to follow them, which is the
 * order the prologue keeps.
 */
#include "core/pin_direction.hpp"

#include <string>

#include "core/bank.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"

namespace vortel {

// The sum is a character code: address 6 gives 66, which is "B".
char PortLetter(std::int32_t address) { return static_cast<char>(address + 60); }

std::string PinMask(std::int32_t bit) {
  std::string digits = "00000000";
  // Bit 7 is the leftmost digit, hence the index 7 - bit. A bit outside 0 to 7 leaves all zeros, a
  // mask with which XOR changes nothing.
  if (bit >= 0 && bit <= 7) digits[static_cast<std::size_t>(7 - bit)] = '1';
  return "%" + digits;
}

namespace {

std::string PortWrite(char letter, const char* source) { return std::string("  MOV !R") + letter + "," + source; }

// Big chips use one shadow byte for whichever port is being handled, so its name has no letter.
std::string ShadowName(const CompilerState& st, char letter) {
  return st.IsBigDevice() ? std::string("__TRIS") : std::string("__TRIS") + letter;
}

// Small chips: the shadow changed by one line, written to the register, the bank restored.
int ShadowChange(CompilerState& st, CodeSink& sink, char letter, const std::string& change) {
  // FSR is set first because both the change and the register write go through IND, the byte FSR
  // points at.
  int words = sink.Line("  MOV FSR,#__TRIS" + std::string(1, letter));
  words += sink.Line(change);
  words += sink.Line("  MODE $0F");
  words += sink.Line(PortWrite(letter, "IND"));
  return words + RestoreBank(st, sink);
}

// Big chips: the register read into W (mode $0F), changed by `change` lines on W or __PARAM1,
// and written back from __PARAM1 (mode $1F).
int ReadChangeWrite(CodeSink& sink, char letter, const std::string& first, const std::string& second) {
  int words = sink.Line("  MOV W,#$0F");
  words += sink.Line("  MOV M,W");
  words += sink.Line(PortWrite(letter, "W"));
  words += sink.Line(first);
  words += sink.Line(second);
  // W is reused for the mode number, so `first` and `second` must have left the new value in
  // __PARAM1 by now.
  words += sink.Line("  MOV W,#$1F");
  words += sink.Line("  MOV M,W");
  return words + sink.Line(PortWrite(letter, "__PARAM1"));
}

}  // namespace

int SetPinDirection(CompilerState& st, CodeSink& sink, const Operand& pin, DirectionChange change) {
  char letter = PortLetter(pin.OperandAddress());
  const std::string bit = pin.OperandBitText();
  if (!st.IsBigDevice()) {
    switch (change) {
      case DirectionChange::kOutput: return ShadowChange(st, sink, letter, "  CLRB IND." + bit);
      case DirectionChange::kInput: return ShadowChange(st, sink, letter, "  SETB IND." + bit);
      // Bit 2 of the port at address 6 gives "XOR IND,#%00000100" on __TRISB.
      case DirectionChange::kInvert: return ShadowChange(st, sink, letter, "  XOR IND,#" + PinMask(pin.BitNumber()));
    }
  }
  switch (change) {
    case DirectionChange::kOutput: return ReadChangeWrite(sink, letter, "  MOV __PARAM1,W", "  CLRB __PARAM1." + bit);
    case DirectionChange::kInput: return ReadChangeWrite(sink, letter, "  MOV __PARAM1,W", "  SETB __PARAM1." + bit);
    case DirectionChange::kInvert:
      // The order differs from the two cases above: the XOR works on W, and only its result is
      // stored.
      return ReadChangeWrite(sink, letter, "  XOR W,#" + PinMask(pin.BitNumber()), "  MOV __PARAM1,W");
  }
  return 0;
}

int SetPortDirection(CompilerState& st, CodeSink& sink, const Operand& port, DirectionChange change) {
  char letter = PortLetter(port.OperandAddress());
  if (!st.IsBigDevice()) {
    switch (change) {
      case DirectionChange::kOutput: return ShadowChange(st, sink, letter, "  CLR IND");
      case DirectionChange::kInput: return ShadowChange(st, sink, letter, "  MOV IND,#$FF");
      case DirectionChange::kInvert: return ShadowChange(st, sink, letter, "  XOR IND,#$FF");
    }
  }
  // Inverting needs the old directions. The other two changes overwrite all eight bits, so they
  // skip the read and go straight to the write mode.
  if (change == DirectionChange::kInvert) return ReadChangeWrite(sink, letter, "  XOR W,#$FF", "  MOV __PARAM1,W");
  int words = sink.Line("  MOV W,#$1F");
  words += sink.Line("  MOV M,W");
  return words + sink.Line(PortWrite(letter, change == DirectionChange::kOutput ? "#0" : "#$FF"));
}

// Leaves FSR on the shadow, so the caller must restore the bank when done. On big chips W is
// overwritten too.
int SelectDirectionShadow(CompilerState& st, CodeSink& sink, std::int32_t portAddress) {
  char letter = PortLetter(portAddress);
  if (!st.IsBigDevice()) {
    int words = sink.Line("  MOV FSR,#" + ShadowName(st, letter));
    return words + sink.Line("  MODE $0F");
  }
  int words = sink.Line("  MOV FSR,#__TRIS");
  words += sink.Line("  MOV W,#$0F");
  words += sink.Line("  MOV M,W");
  words += sink.Line(PortWrite(letter, "W"));
  words += sink.Line("  MOV IND,W");
  words += sink.Line("  MOV W,#$1F");
  return words + sink.Line("  MOV M,W");
}

int SelectDirectionShadowModeFirst(CompilerState& st, CodeSink& sink, std::int32_t portAddress) {
  char letter = PortLetter(portAddress);
  if (!st.IsBigDevice()) {
    int words = sink.Line("  MODE $0F");
    return words + sink.Line("  MOV FSR,#" + ShadowName(st, letter));
  }
  int words = sink.Line("  MOV W,#$0F");
  words += sink.Line("  MOV M,W");
  // This must stay ahead of the register read: on the SX, moving a literal into a register passes
  // through W and would destroy the value read.
  words += sink.Line("  MOV FSR,#__TRIS");
  words += sink.Line(PortWrite(letter, "W"));
  words += sink.Line("  MOV IND,W");
  words += sink.Line("  MOV W,#$1F");
  return words + sink.Line("  MOV M,W");
}

int WriteDirectionBit(CodeSink& sink, const Operand& pin, bool input) {
  int words = sink.Line((input ? "  SETB IND." : "  CLRB IND.") + pin.OperandBitText());
  return words + sink.Line(PortWrite(PortLetter(pin.OperandAddress()), "IND"));
}

int PinDirectionPrologue(CompilerState& st, CodeSink& sink, const Operand& pin, bool input) {
  int words = SelectDirectionShadow(st, sink, pin.OperandAddress());
  words += WriteDirectionBit(sink, pin, input);
  // The restore comes last, since the bit write still needs FSR on the shadow.
  return words + RestoreBank(st, sink);
}

}  // namespace vortel
