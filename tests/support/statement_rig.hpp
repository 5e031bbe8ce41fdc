// The one rig of the statement and generator tests: a compiler state with its outputs kept in
// memory, into which lines are compiled (or generators run), and one shape for what they wrote.
//
// Three ways to set it up:
//   StatementRig rig;                                  a fresh state, no device yet
//   StatementRig rig(Listing::kCodeOnly, "DEVICE SX52", {"x VAR BYTE"});
//                                                      a device line and declarations compiled
//                                                      as lines (kWithSourceComments keeps the
//                                                      source comments as a real run does)
//   StatementRig rig(kSX28);                           a state built by hand for a chip (work
//                                                      registers, bank), for the generators;
//                                                      Byte, Word, ... declare test variables
//                                                      with their EQU lines, Program wraps code
//                                                      for the execution bench
// Line(text) compiles one line and returns its LineResult; Take() returns what was written
// since the last Take(), for generators run directly.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/line_loop.hpp"
#include "core/operand_building.hpp"
#include "core/operands.hpp"
#include "core/state.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/tokenizer.hpp"
#include "support/chips.hpp"
#include "support/run_vortel.hpp"

namespace vortel::testing {

// What a line (or a generator) wrote.
struct LineResult {
  bool taken = false;              // something took the line (it is no unknown command)
  std::vector<std::string> code;   // the lines written, trailing blanks and source comment removed,
                                   // without the error and warning lines
  std::vector<int> errors;         // the error numbers reported, in order
  std::vector<int> warnings;       // the warning numbers reported, in order
  std::vector<std::string> reports;  // each report as "8 word", "10" (no word) or "W6 word"
};

// How the lines of a compiled source appear in the listing.
enum class Listing : std::uint8_t {
  kWithSourceComments,  // as a real run writes them: each statement's first line carries the
                        // source line as its comment, and an empty line follows the statement
  kCodeOnly,            // as under /ns: only the generated lines
};

class StatementRig {
 public:
  // A fresh state: no device, source comments on.
  StatementRig() : st(true) { Init(); }

  // A state after the device line (none when empty) and the declarations.
  explicit StatementRig(Listing listing, const std::string& deviceLine = "DEVICE SX28",
                        const std::vector<std::string>& declarations = {})
      : st(true) {
    Init();
    st.NoSourceComments = listing == Listing::kCodeOnly;
    if (!deviceLine.empty()) Line(deviceLine);
    Lines(declarations);
  }

  // A state built by hand for a chip: its kind, its work registers and (unless withBank is
  // false, as before any DEVICE line) its bank; no placeholder operand.
  explicit StatementRig(const Chip& chip, bool withBank = true) : chip_(chip), st(true) {
    Capture();
    keepBlankLines_ = true;
    st.Symbols.Device = chip.kind;
    InitConstant(bank_, chip.bankText, chip.bankValue, 0);
    if (withBank) st.Symbols.CurrentBank = &bank_;
    for (int n = 1; n <= 5; ++n) AddByteVarSymbol(st, Param(n), chip.param1 + n - 1);
    for (int n = 1; n <= 4; ++n) {
      AddWordVarSymbol(st, "__WPARAM" + IntText(n) + IntText(n + 1), chip.param1 + n - 1);
    }
  }

  StatementRig(const StatementRig&) = delete;
  StatementRig& operator=(const StatementRig&) = delete;

  static std::string Param(int n) { return "__PARAM" + IntText(n); }

  // --- compiling lines ------------------------------------------------------------------------
  // Compiles one line as the line loop does (counters, source comment, dispatch).
  LineResult Line(const std::string& text) {
    const std::size_t src = Src().size();
    const std::size_t err = Err().size();
    ++st.LineNo;
    ++st.LinesRead;
    st.SourceLine = text;
    st.LineBuf = text;
    LineResult r;
    r.taken = CompileLine(st);
    Read(r, src, err, " ;" + text);
    return r;
  }

  void Lines(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) Line(l);
  }

  // Only splits the line, makes its operands and rewrites it, as the line loop does before the
  // dispatch; the operands stay until the next line.
  void Prepare(const std::string& text) {
    ReleaseLineOperands(st);
    ++st.LineNo;
    st.SourceLine = text;
    st.LineBuf = text;
    TokenizeFirstHalf(st);
    TokenizeSecondHalf(st);
    BuildOperands(st);
    RewriteLine(st);
  }

  // The words of the line joined by "|", each preceded by its unary prefix.
  std::string Words() const {
    std::string s;
    for (int i = 1; i <= st.ParamCount; ++i) {
      auto k = static_cast<std::size_t>(i);
      s += (i > 1 ? "|" : "") + st.ParamPrefix[k] + st.ParamText[k];
    }
    return s;
  }

  const Operand& Op(int i) const { return *st.Operands[static_cast<std::size_t>(i)]; }
  const Operand* Placeholder() const { return &temp_; }
  Operand* Find(const std::string& name) const { return FindSymbol(st, name); }

  // Opens a SUB-like body with a stack, as the body start and STACK would.
  void OpenBody(bool stackDeclared = true) {
    st.Body.InSub = true;
    st.Body.StackDeclared = stackDeclared;
    st.Body.LocalBytes = 0;
    st.Symbols.LocalBitIndex = 0;
  }

  // --- test variables built by hand: a symbol and its definition line -------------------------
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

  // --- operands made for the line by hand -----------------------------------------------------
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

  // --- what was written -----------------------------------------------------------------------
  // Everything written to the assembler file / error file so far.
  const std::string& Src() const { return st.OutFile.Captured(); }
  const std::string& Err() const { return st.ErrFile.Captured(); }

  // The assembler text written since the last TakeCode or Take.
  std::string TakeCode() {
    std::string code = Src().substr(takenSrc_);
    takenSrc_ = Src().size();
    takenErr_ = Err().size();
    return code;
  }
  // What was written since the last TakeCode or Take (taken stays false: no line was compiled).
  LineResult Take() {
    LineResult r;
    Read(r, takenSrc_, takenErr_, "");
    takenSrc_ = Src().size();
    takenErr_ = Err().size();
    return r;
  }

  // A whole program around the code, for a rig built for a chip: a device header of the
  // compiler's form, the variables, then from reset `prologue` (after the bank the generated
  // code assumes is selected), the label code_begin, the code, the label code_end and the END
  // loop.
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

  // An empty folder, the program folder of the lines compiled here: no reserved-word file is
  // found unless a test writes one there.
  TempDir folder;

 private:
  void Capture() {
    st.OutFile.CaptureToMemory();
    st.ErrFile.CaptureToMemory();
    st.ConsoleMode = 2;
    st.CurrentSourceFile = "test.bas";
  }

  void Init() {
    Capture();
    InitOperand(temp_, "TEMP", 0);
    st.Temp = &temp_;
    st.ProgramFolder = folder.path().string();
  }

  // Reads what was written from the given offsets. With source comments a statement's first
  // line carries `comment` (" ;" and the source line), which is removed, a line that carried
  // only the comment stays as an empty line, and the other empty lines (the one after each
  // statement) are left out; without source comments (or for a rig built by hand) every line
  // stays.
  void Read(LineResult& r, std::size_t srcFrom, std::size_t errFrom, const std::string& comment) const {
    const bool dropBlank = !keepBlankLines_ && !st.NoSourceComments;
    std::istringstream out(Src().substr(srcFrom));
    for (std::string text; std::getline(out, text);) {
      if (text.rfind(" ERROR", 0) == 0 || text.rfind("; WARNING", 0) == 0) continue;
      if (dropBlank && comment.size() > 2 && text.size() >= comment.size() &&
          text.compare(text.size() - comment.size(), comment.size(), comment) == 0) {
        text.resize(text.size() - comment.size());
        if (text.find_first_not_of(' ') == std::string::npos) {
          r.code.emplace_back();
          continue;
        }
      }
      text.erase(text.find_last_not_of(' ') + 1);
      if (text.empty() && dropBlank) continue;
      r.code.push_back(text);
    }
    std::istringstream errors(Err().substr(errFrom));
    for (std::string text; std::getline(errors, text);) {
      std::size_t kind = text.find(", Error ");
      const bool warning = kind == std::string::npos;
      if (warning) kind = text.find(", Warning ");
      if (kind == std::string::npos) continue;
      const std::size_t number = text.find(' ', kind + 2) + 1;
      const std::string digits = text.substr(number, text.find(',', number) - number);
      (warning ? r.warnings : r.errors).push_back(std::stoi(digits));
      std::string entry = (warning ? "W" : "") + digits;
      const std::size_t quote = text.find('"', text.find(", Pass 1: "));
      if (quote != std::string::npos) entry += " " + text.substr(quote + 1, text.rfind('"') - quote - 1);
      r.reports.push_back(entry);
    }
  }

  void Equ(const std::string& name, const std::string& value) {
    defs_ += PadRight(name, 15) + "  EQU  " + value + "\n";
  }
  Operand* Own(const Operand& of) {
    owned_.push_back(std::make_unique<Operand>(of));
    return owned_.back().get();
  }

  Chip chip_{"", DeviceKind{}, 0, "", 0};
  Operand bank_;
  Operand temp_;
  std::string defs_;
  std::size_t takenSrc_ = 0;
  std::size_t takenErr_ = 0;
  bool keepBlankLines_ = false;
  std::vector<std::unique_ptr<Operand>> owned_;

 public:
  CompilerState st;
};

// The variables of the text tests on an SX28: v, b bytes, wv word, f bit 3 of flags, arr (8
// bytes at $70), spread (32 bytes from $B8, bank-spread), pair, trio (2 and 3 bytes), edge (2
// bytes across two bank windows), idx index byte, and a stack with loc, buf (4 bytes), lw (word).
inline void SmallChipVariables(StatementRig& rig) {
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
