// The small program statements: REM, IRC_CAL, BREAK, WATCH, SLEEP, RESETWDT, ADDRESS, BANK and
// NOP. Each writes fixed lines or passes an assembler directive through.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/bank.hpp"
#include "core/handlers.hpp"
#include "core/output.hpp"
#include "core/text.hpp"

namespace vortel {

namespace {

// The kind of word i's operand; a word that has none counts as an undeclared word.
std::uint8_t WordKind(const CompilerState& st, int i) {
  const Operand* op = st.Operands[static_cast<std::size_t>(i)];
  return op != nullptr ? OperandKind(*op) : static_cast<std::uint8_t>(kOtherWord);
}

// Emits one fixed line and takes the statement, whatever words follow the keyword.
void EmitFixed(CompilerState& st, std::string_view line) {
  EmitLine(st, line);
}

// The source line up to its "'" comment (an apostrophe inside double quotes does not start
// one). The assembler does not know "'" comments, so a source line copied into the output as
// an assembler line must not carry one.
std::string SourceLineWithoutComment(const std::string& line) {
  bool inQuotes = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '"') {
      if (i + 1 < line.size() && line[i + 1] == '"') ++i;
      inQuotes = !inQuotes;
    } else if (c == '\'' && !inQuotes) {
      return line.substr(0, i);
    }
  }
  return line;
}

// The name under which the debugger shows an array or element. An element of a bank-spread
// array has a text such as "(buf+(3 & $F0) + 3) | $10": it is shown as "buf_3".
std::string WatchName(const Operand& x) {
  const std::string& text = x.OperandText();
  std::string w = Cut(text, 32);
  if (IsBankSpread(x) && text.size() > 1 && text[0] == '(') {
    std::size_t plus = text.find("+(");
    std::size_t indexEnd = text.find(" & $F0)");
    if (plus != std::string::npos && indexEnd != std::string::npos && indexEnd > plus + 2) {
      w = Cut(text.substr(1, plus - 1) + "_" + text.substr(plus + 2, indexEnd - plus - 2), 32);
    }
  }
  for (char& c : w) {
    if (c == '+') c = '_';
  }
  return w;
}

void EmitWatchOfArray(CompilerState& st, const Operand& x) {
  if (x.OperandIsLocal() != 0) {
    // A stack variable has no fixed address: show the stack pointer and the whole stack.
    EmitLine(st, "  WATCH __STACKPTR,8,UDEC");
    EmitLine(st, "  WATCH __STACK,128,UHEX");
    return;
  }
  std::string w = WatchName(x);
  if (w != x.OperandText()) EmitLine(st, w + "  EQU " + x.OperandText());
  std::int32_t size = x.OperandElementCount();
  if (size == 1) {
    EmitLine(st, "  WATCH " + w + ",8,UDEC");
  } else if (size == 2) {
    EmitLine(st, "  WATCH " + w + ",16,UDEC");
  } else {
    EmitLine(st, "  WATCH " + w + "," + IntText(size) + ",FSTR");
  }
}

// A copy of the operand that lives to the end of the run: the symbol table's storage owns it,
// but it is no symbol (no name finds it).
Operand* KeepInSymbolTable(CompilerState& st, const Operand& op) {
  st.Symbols.Storage.push_back(std::make_unique<Operand>(op));
  return st.Symbols.Storage.back().get();
}

// CurrentBank := a new constant. The one it replaces stays in storage, so nothing that read it
// before can dangle.
void SetBankConstant(CompilerState& st, const std::string& text, std::int32_t value) {
  Operand bank;
  InitConstant(bank, text, value, 0);
  st.Symbols.CurrentBank = KeepInSymbolTable(st, bank);
}

}  // namespace

bool CompileRemStatement(CompilerState& st) { EmitFixed(st, "  "); return true; }

bool CompileIrcCalStatement(CompilerState& st) {
  // The directive itself, as the user wrote it, on a line of its own between the two lines
  // that keep the assembler quiet about it. Taken first: the first line consumes SourceLine.
  std::string directive = SourceLineWithoutComment(st.SourceLine);
  EmitLine(st, " LIST Q=2");
  EmitLine(st, directive);
  EmitFixed(st, " LIST Q=-2");
  return true;
}

bool CompileBreakStatement(CompilerState& st) { EmitFixed(st, "  BREAK"); return true; }
bool CompileSleepStatement(CompilerState& st) { EmitFixed(st, "  SLEEP"); return true; }
bool CompileResetWdtStatement(CompilerState& st) { EmitFixed(st, "  CLR !WDT"); return true; }
bool CompileNopStatement(CompilerState& st) { EmitFixed(st, "  NOP"); return true; }

bool CompileAddressStatement(CompilerState& st) {
  if (st.ParamCount != 2) {
    ReportError(st, Err::kInvalidParameterCount, 0);
    return false;
  }
  if (WordKind(st, 2) != kConstant) {
    ReportError(st, Err::kConstantExpected, 2);
    return false;
  }
  if (!st.ParamPrefix[2].empty()) {
    // "-" or "~" before the address would be lost in the ORG line.
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  EmitFixed(st, "ORG " + st.Operands[2]->OperandText());
  return true;
}

bool CompileWatchStatement(CompilerState& st) {
  if (st.ParamCount == 1) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  const std::uint8_t kind = WordKind(st, 2);
  if (st.ParamCount >= 3) {
    // The user wrote the whole directive.
    if (kind == kOtherWord) {
      ReportError(st, Err::kInvalidParameter, 1);
      return false;
    }
    EmitFixed(st, SourceLineWithoutComment(st.SourceLine));
    return true;
  }
  if (kind == kOtherWord) {
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  const Operand& x = *st.Operands[2];
  switch (kind) {
    case kWordVar:
      EmitFixed(st, "  WATCH " + x.OperandText() + ",16,UDEC");
      return true;
    case kByteVar:
      EmitFixed(st, "  WATCH " + x.OperandText() + ",8,UDEC");
      return true;
    case kBitVar:
    case kArrayBit:
      EmitFixed(st, "  WATCH " + x.OperandText() + ",1,UDEC");
      return true;
    case kArray:
      EmitWatchOfArray(st, x);
      return true;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  return false;
}

bool CompileBankStatement(CompilerState& st) {
  if (st.ParamCount == 1) {
    if (st.IsBigDevice()) {
      SetBankConstant(st, "$10", 16);
    } else {
      SetBankConstant(st, "$00", 0);
    }
    Written(st, RestoreBank);
    return true;
  }
  if (st.ParamCount > 3) {
    ReportError(st, Err::kInvalidParameter, 0);
    return false;
  }
  const bool noCode = st.ParamCount == 3;
  if (noCode && !EqualsUpper(st.ParamText[3], "NOCODE")) {
    ReportError(st, Err::kInvalidParameter, 3);
    return false;
  }
  const std::uint8_t kind = WordKind(st, 2);
  if (kind == kOtherWord || !st.ParamPrefix[2].empty()) {
    // A prefix: the bank select writes the operand's text alone; "-" or "~" would be lost.
    ReportError(st, Err::kInvalidParameter, 2);
    return false;
  }
  Operand& x = *st.Operands[2];
  switch (kind) {
    case kConstant:
      SetBankConstant(st, x.OperandText(), x.OperandValue());
      break;
    case kWordVar:
    case kByteVar:
      if (st.OperandOwned[2] != 0) {
        // Never keep an operand that is released with the line.
        st.Symbols.CurrentBank = KeepInSymbolTable(st, x);
      } else {
        st.Symbols.CurrentBank = &x;
      }
      break;
    default:
      ReportError(st, Err::kInvalidParameter, 2);
      return false;
  }
  if (noCode) {
    EmitLine(st, "");
  } else {
    Written(st, RestoreBank);
  }
  return true;
}

}  // namespace vortel
