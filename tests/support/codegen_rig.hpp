// A compiler state set up by hand for the tests of the shared code generators (loaders, delays,
// bank restore, call arguments): a chip's work registers and bank, test variables together with
// the EQU lines that define them for the assembler, the words of a line, and the emitted lines,
// kept in memory. The execution tests wrap those lines into a whole program (Program).
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/operands.hpp"
#include "core/state.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "support/chips.hpp"

namespace vortel::testing {

class CodeRig {
 public:
  // withBank false leaves CurrentBank unset, as before any DEVICE line.
  explicit CodeRig(const Chip& chip, bool withBank = true) : chip_(chip), st(true) {
    st.OutFile.CaptureToMemory();
    st.ErrFile.CaptureToMemory();
    st.ConsoleMode = 2;
    st.CurrentSourceFile = "test.bas";
    st.Symbols.Device = chip.kind;
    InitConstant(bank_, chip.bankText, chip.bankValue, 0);
    if (withBank) st.Symbols.CurrentBank = &bank_;
    for (int n = 1; n <= 5; ++n) AddByteVarSymbol(st, Param(n), chip.param1 + n - 1);
    for (int n = 1; n <= 4; ++n) {
      AddWordVarSymbol(st, "__WPARAM" + IntText(n) + IntText(n + 1), chip.param1 + n - 1);
    }
  }
  CodeRig(const CodeRig&) = delete;
  CodeRig& operator=(const CodeRig&) = delete;

  static std::string Param(int n) { return "__PARAM" + IntText(n); }

  // --- test variables: a symbol and its definition line -------------------------------------
  Operand* Byte(const std::string& name, std::int32_t address) {
    Equ(name, HexText(address));
    return AddByteVarSymbol(st, name, address);
  }
  Operand* Word(const std::string& name, std::int32_t address) {
    Equ(name, HexText(address));
    Equ(name + "_LSB", name);
    Equ(name + "_MSB", name + "+1");
    return AddWordVarSymbol(st, name, address);
  }
  Operand* Array(const std::string& name, std::int32_t address, std::int32_t size) {
    Equ(name, HexText(address));
    return AddArraySymbol(st, name, address, size);
  }
  Operand* Bit(const std::string& name, const std::string& byteName, std::int32_t address, int bit) {
    Equ(name, byteName + "." + IntText(bit));
    return AddBitVarSymbol(st, name, byteName, address, bit);
  }
  Operand* Constant(const std::string& name, std::int32_t value, bool wordConstant = false) {
    Equ(name, IntText(value));
    return wordConstant ? AddWordConstSymbol(st, name, value) : AddConstSymbol(st, name, value);
  }
  // The stack in RAM that locals live on.
  void Stack(std::int32_t address, std::int32_t stackPointer) {
    Equ("__STACK", HexText(address));
    Equ("__STACKPTR", HexText(stackPointer));
    AddByteVarSymbol(st, "__STACKPTR", stackPointer);
  }
  // A local of a body: its first byte lies `offset` bytes below __STACK (plus __STACKPTR).
  Operand* Local(const std::string& name, std::int32_t offset, std::int32_t size) {
    defs_ += PadRight(name, 12) + " = __STACK-" + HexText(offset) + "\n";
    return AddLocalSymbol(st, name, offset, size);
  }

  // --- operands made for the line --------------------------------------------------------
  // An element of `array` as the element fold makes it: one byte, named by its address text,
  // with the array's bank-spread and local flags.
  Operand* Element(const Operand& array, const std::string& name, std::int32_t address, const Operand* index) {
    Operand* op = Own(Operand{});
    InitArray(*op, st.IsSmallDevice(), name, address, 1, index, "", "", "", array.local);
    op->fromArrayWord = 1;
    op->bankSpread = array.bankSpread;
    return op;
  }
  Operand* NewConstant(const std::string& text, std::int32_t value) {
    Operand* op = Own(Operand{});
    InitConstant(*op, text, value, 0);
    return op;
  }
  Operand* NewOperand(const Operand& of) { return Own(of); }

  // Word i of the line: its operand, prefix and text (the operand's text when none is given).
  void SetWord(int i, Operand* op, const std::string& prefix = "", const std::string& text = "") {
    auto k = static_cast<std::size_t>(i);
    st.Operands[k] = op;
    st.ParamPrefix[k] = prefix;
    st.ParamText[k] = text.empty() && op != nullptr ? op->OperandText() : text;
    if (i > st.ParamCount) st.ParamCount = i;
  }

  // --- what was written --------------------------------------------------------------------
  // The text emitted since the last call.
  std::string TakeCode() {
    std::string code = st.OutFile.Captured().substr(taken_);
    taken_ = st.OutFile.Captured().size();
    return code;
  }
  // The same as lines without the padding.
  std::vector<std::string> TakeLines() {
    std::vector<std::string> lines;
    std::istringstream in(TakeCode());
    for (std::string l; std::getline(in, l);) {
      l.erase(l.find_last_not_of(' ') + 1);
      lines.push_back(l);
    }
    return lines;
  }
  // The error file's lines.
  std::string Errors() const { return st.ErrFile.Captured(); }

  // A whole program around the code: a device header of the compiler's form, the variables,
  // then from reset `prologue` (after the bank the generated code assumes is selected), the
  // label code_begin, the code, the label code_end and the END loop.
  std::string Program(const std::string& code, const std::string& prologue = "") const {
    std::string s = std::string("DEVICE ") + chip_.name + ", OSC4MHZ\n";
    if (!IsBig(chip_)) s += "DEVICE TURBO, OPTIONX, STACKX\n";
    s += "\n  ; DEFINE SYSTEM VARIABLES\n";
    s += PadRight("__RAM", 17) + "EQU  $00\n";
    for (int n = 1; n <= 5; ++n) s += PadRight(Param(n), 17) + "EQU  " + HexText(chip_.param1 + n - 1) + "\n";
    s += PadRight("__PARAMCNT", 17) + "EQU  " + HexText(chip_.param1 + 4) + "\n";
    for (int n = 1; n <= 4; ++n) {
      std::string w = "__WPARAM" + IntText(n) + IntText(n + 1);
      s += PadRight(w, 17) + "EQU  " + HexText(chip_.param1 + n - 1) + "\n";
      s += PadRight(w + "_LSB", 17) + "EQU  " + HexText(chip_.param1 + n - 1) + "\n";
      s += PadRight(w + "_MSB", 17) + "EQU  " + HexText(chip_.param1 + n) + "\n";
    }
    s += PadRight("__DEFAULT", 17) + "EQU  " + chip_.bankText + "        ; Default Bank Value\n";
    s += "\n" + defs_ + "\n  RESET start\nstart:\n";
    s += IsBig(chip_) ? "  MOV FSR,#$10\n" : "  CLR FSR\n";
    s += prologue;
    s += "code_begin:\n" + code + "code_end:\n  JMP $\n";
    return s;
  }

  const Chip& chip() const { return chip_; }

 private:
  void Equ(const std::string& name, const std::string& value) {
    defs_ += PadRight(name, 15) + "  EQU  " + value + "\n";
  }
  Operand* Own(const Operand& of) {
    owned_.push_back(std::make_unique<Operand>(of));
    return owned_.back().get();
  }

  Chip chip_;
  Operand bank_;
  std::string defs_;
  std::size_t taken_ = 0;
  std::vector<std::unique_ptr<Operand>> owned_;

 public:
  CompilerState st;
};

// The variables of the text tests on an SX28: v, b bytes, wv word, f bit 3 of flags, arr (8
// bytes at $70), spread (32 bytes from $B8, bank-spread), pair, trio (2 and 3 bytes), edge (2
// bytes across two bank windows), idx index byte, and a stack with loc, buf (4 bytes), lw (word).
inline void SmallChipVariables(CodeRig& rig) {
  rig.Byte("v", 0x0E);
  rig.Byte("b", 0x13);
  rig.Word("wv", 0x10);
  rig.Byte("flags", 0x12);
  rig.Bit("f", "flags", 0x12, 3);
  rig.Array("arr", 0x70, 8);
  rig.Array("spread", 0xB8, 32);
  rig.Array("pair", 0x54, 2);
  rig.Array("trio", 0x58, 3);
  rig.Array("edge", 0x3F, 2);
  rig.Byte("idx", 0x0D);
  rig.Stack(0x90, 0x0F);
  rig.Local("loc", 1, 1);
  rig.Local("buf", 6, 4);
  rig.Local("lw", 3, 2);
}

}  // namespace vortel::testing
