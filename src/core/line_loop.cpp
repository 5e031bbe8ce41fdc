/*
 * Turns BASIC source into assembler output one line at a time. CompileSourceFile and
 * CompileSourceText both feed CompileLines, which loads each line into SourceLine and LineBuf and
 * calls CompileLine. There the order is fixed: directives, the conditional test, the ASM block,
 * then labels, and last the tokenizer, operands and keyword dispatch. The steps share the state
 * and may shorten or empty LineBuf, which decides what later steps see.
 */
#include "core/line_loop.hpp"

#include <array>
#include <functional>
#include <string_view>

#include "core/directives.hpp"
#include "core/dispatch.hpp"
#include "core/handlers.hpp"
#include "core/operand_building.hpp"
#include "core/output.hpp"
#include "core/symbols.hpp"
#include "core/text.hpp"
#include "core/tokenizer.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

// Gives s.size() for an empty or all-blank line, a position that compare and substr still accept.
std::size_t FirstNonBlank(const std::string& s) {
  std::size_t p = 0;
  while (p < s.size() && (s[p] == ' ' || s[p] == '\t')) ++p;
  return p;
}

bool StartsWithUpper(const std::string& s, std::size_t p, std::string_view literal) {
  // p must not exceed s.size(), or the unsigned subtraction wraps; positions from FirstNonBlank
  // keep to that.
  if (s.size() - p < literal.size()) return false;
  return UpperCaseText(std::string_view(s).substr(p, literal.size())) == literal;
}

struct DirectiveRow {
  std::string_view literal;
  // False for the conditional directives: they must run in an inactive part too, or nothing could
  // make it active again.
  bool onlyWhileActive;
  std::function<bool(CompilerState&, const std::string&)> handler;  // whether it took the line
};

// No literal is a prefix of another, so a given text matches at most one row. Literals ending in a
// space are followed by an argument; those ending in "}" have none.
const std::array<DirectiveRow, 14>& DirectiveRows() {
  static const std::array<DirectiveRow, 14> rows{{
      {"'{$ELSE}", false, [](CompilerState& st, const std::string&) {
         HandleElseDirective(st);
         return false;
       }},
      {"'{$ENDIF}", false, [](CompilerState& st, const std::string&) {
         HandleEndIfDirective(st);
         return false;
       }},
      {"'{$AUTOPAGE}", true,
       [](CompilerState& st, const std::string&) {
         st.AutoPage = true;
         st.JumpPrefix.assign(1, '@');
         return false;
       }},
      {"'{$NOAUTOPAGE}", true,
       [](CompilerState& st, const std::string&) {
         st.AutoPage = false;
         st.JumpPrefix.clear();
         return false;
       }},
      {"'{$DEFINE ", true, HandleDefineDirective},
      {"'{$UNDEFINE ", true, HandleUndefineDirective},
      {"'{$WARNING ", true, HandleWarningDirective},
      {"'{$ERROR ", true, HandleErrorDirective},
      {"'{$USES ", true, HandleUsesDirective},
      {"'{$IFDEF ", false, HandleIfDefDirective},
      {"'{$IFNDEF ", false, HandleIfNDefDirective},
      {"'{$IFFREQ ", false, HandleIfFreqDirective},
      {"'{$IFUSED ", false, HandleIfUsedDirective},
      {"'{$IFNUSED ", false, HandleIfNUsedDirective},
  }};
  return rows;
}

// Step 4: a line that begins "'{$" is a directive. Returns whether a directive took the line.
bool DirectiveGate(CompilerState& st) {
  std::size_t p = FirstNonBlank(st.LineBuf);
  // With fewer than three characters left, compare reports a difference, so short lines leave
  // here.
  if (st.LineBuf.compare(p, 3, "'{$") != 0) return false;
  std::size_t close = st.LineBuf.find('}');
  if (close == std::string::npos) {
    ReportError(st, Err::kSyntaxError, 0);
    return false;
  }
  bool taken = false;
  // Text after the brace is dropped, but the brace stays because literals such as "'{$ELSE}"
  // include it.
  st.LineBuf.resize(close + 1);
  for (const DirectiveRow& row : DirectiveRows()) {
    if (!StartsWithUpper(st.LineBuf, p, row.literal)) continue;
    if (row.onlyWhileActive && !st.CondActive) {
      taken = true;
      continue;
    }
    // For "'{$DEFINE FOO}" the literal is 10 long and the brace is at 13, so the argument is the 3
    // characters "FOO". For "'{$ELSE}" argStart is 8 and close 7, which gives an empty argument.
    std::size_t argStart = p + row.literal.size();
    std::string argument = argStart < close ? st.LineBuf.substr(argStart, close - argStart) : std::string();
    if (row.handler(st, argument)) taken = true;
  }
  return taken;
}

// Step 6: inside an ASM block lines pass through unless they end the block. Returns whether the
// block took the line.
bool AsmBlockLine(CompilerState& st) {
  std::size_t p = FirstNonBlank(st.LineBuf);
  // DirectiveGate has already dealt with a directive, so its text is not passed on as assembler.
  if (st.LineBuf.compare(p, 3, "'{$") == 0) {
    EmitLine(st, "  ");
    return true;
  }
  // Returning false with LineBuf untouched lets the ENDASM line go on to the tokenizer and the
  // dispatch.
  if (StartsWithUpper(st.LineBuf, p, "ENDASM")) {
    st.AsmBlock = false;
    return false;
  }
  return PassAsmLine(st);
}

// Makes one report however many loops are open. No source line is current by then, so the loop's
// control text is put into word 1, the word the report is given.
void ReportOpenFor(CompilerState& st) {
  if (st.ForDepth() > 0) {
    MarkWordUsed(st, 1);
    st.ParamText[1] = st.Flow.ForStack.front().ControlText;
    ReportError(st, Err::kForWithoutNext, 1);
  }
}

}  // namespace

void ReleaseLineOperands(CompilerState& st) {
  // Owned slots are pointed back at the placeholder before LineOperands is cleared, so none is
  // left on an operand of the finished line.
  auto release = [&st](std::size_t i) {
    if (st.OperandOwned[i] != 0) {
      st.Operands[i] = st.Temp;
      st.OperandOwned[i] = 0;
    }
  };
  const auto used = static_cast<std::size_t>(WordSlotsInUse(st));
  for (std::size_t i = 0; i <= used; ++i) release(i);
  release(kCommentSlot);
  st.LineOperands.clear();
}

// A label containing a space is reported but still emitted, colon included.
void EmitLabelLine(CompilerState& st, const std::string& trimmed) {
  if (trimmed.find(' ') != std::string::npos) ReportError(st, Err::kSyntaxError, 0);
  EmitLine(st, trimmed);
  st.Flow.Unreachable = false;  // a jump can land here
}

bool CompileLine(CompilerState& st) {
  // Whether something took the line: a directive, an inactive conditional part, the ASM block,
  // a label or a statement's handler. A line nothing took is an unknown command.
  bool taken = DirectiveGate(st);
  // Tested after the gate, so a directive that changes CondActive already counts for its own line.
  if (!st.CondActive) {
    EmitLine(st, "  ");
    taken = true;
    st.LineBuf.clear();
  }
  if (st.AsmBlock && AsmBlockLine(st)) taken = true;

  TokenizeFirstHalf(st);
  const std::string& trimmed = st.LineBuf;
  if (!trimmed.empty() && trimmed.back() == ':') {
    // A label line still runs through the second half below, but being taken it is not dispatched.
    EmitLabelLine(st, trimmed);
    taken = true;
  } else if (trimmed.empty()) {
    // A line holding just a comment goes through EmitLine; a blank one is mirrored as an empty
    // output line unless something took it.
    if (!st.ParamText[kCommentSlot].empty()) {
      EmitLine(st, "  ");
    } else if (!taken) {
      WriteRawLine(st, "");
    }
    ReleaseLineOperands(st);
    return taken;
  }
  TokenizeSecondHalf(st);
  BuildOperands(st);
  RewriteLine(st);
  if (!taken) taken = DispatchLine(st);
  // The ErrorLine test keeps a line that already has an error from being called unknown as well.
  if (!taken && st.ErrorLine != st.LineNo) ReportError(st, Err::kUnknownCommand, 1);
  if (!st.NoSourceComments) WriteRawLine(st, "");
  ReleaseLineOperands(st);
  return taken;
}

namespace {

// Reads the lines of one source (a file or a text in memory) and compiles each of them, with
// the file's own placeholder for unknown words.
void CompileLines(CompilerState& st, const std::string& fullPath, platform::LineReader& reader,
                  bool opened) {
  // Sources can nest, so the outer placeholder is kept here and put back at the end. AsmBlock,
  // CurrentSourceFile and LineNo are not put back.
  Operand* outerTemp = st.Temp;
  auto temp = std::make_unique<Operand>();
  InitOperand(*temp, "TEMP", 0);
  st.Temp = temp.get();
  st.AsmBlock = false;
  st.CurrentSourceFile = fullPath;

  if (!opened) {
    ReportErrorText(st, Err::kCannotReadSourceFile, fullPath);
  } else {
    st.LineNo = 0;
    std::string line;
    while (reader.ReadLine(line)) {
      ++st.LineNo;
      // LineNo restarts with each source, while LinesRead runs on across them.
      ++st.LinesRead;
      st.SourceLine = line;
      st.LineBuf.assign(line);  // both buffers keep their capacity for the next line
      if (st.ConsoleMode == 0) {
        std::string number = std::to_string(st.LinesRead);
        // Pads to four columns: 7 becomes "   7", and 12345 stays as it is.
        if (number.size() < 4) number.insert(0, 4 - number.size(), ' ');
        st.Console.Line(number + "  " + st.SourceLine);
      }
      CompileLine(st);
    }
    ReportOpenFor(st);
    reader.Close();
  }
  ReleaseLineOperands(st);
  // This file's placeholder dies here: no word of the table may go on pointing at it.
  st.Temp = outerTemp;
  // The whole table is searched, since ReleaseLineOperands reaches only the slots in use and the
  // comment slot.
  for (Operand*& op : st.Operands) {
    if (op == temp.get()) op = outerTemp;
  }
}

}  // namespace

// A bare name is looked up in the current folder. A failed open is not returned to the caller;
// CompileLines reports it.
void CompileSourceFile(CompilerState& st, const std::string& path) {
  std::string fullPath = platform::HasFolderPart(path) ? platform::NormalizePath(path)
                                                       : platform::JoinPath(platform::CurrentFolder(), path);
  platform::LineReader reader;
  bool opened = reader.Open(fullPath);
  CompileLines(st, fullPath, reader, opened);
}

// The path only names the source and is not opened.
void CompileSourceText(CompilerState& st, const std::string& path, std::string text) {
  platform::LineReader reader;
  reader.OpenText(std::move(text));
  CompileLines(st, path, reader, true);
}

// ---------------------------------------------------------------------------------------------
// ASM blocks and assembler lines

bool BeginAsmBlock(CompilerState& st) {
  EmitLine(st, "  ; ASM");
  // CompileLine has passed its ASM test for this line, so pass-through starts with the next one.
  st.AsmBlock = true;
  st.Flow.Unreachable = false;  // assembler lines may hold labels
  return true;
}

bool EndAsmBlock(CompilerState& st) {
  EmitLine(st, "  ; ENDASM");
  st.AsmBlock = false;
  return true;
}

// Serves lines inside an ASM block and, when AsmBlock is off, single lines marked with a
// backslash. It works from SourceLine, the line as read.
bool PassAsmLine(CompilerState& st) {
  std::string work = st.SourceLine;
  work.erase(0, FirstNonBlank(work));
  std::size_t delim = std::string::npos;
  for (std::size_t i = 0; i + 1 < work.size(); ++i) {
    if (IsDelimiter(work[i])) {
      delim = i;
      break;
    }
  }
  std::string firstWord = delim == std::string::npos ? work : work.substr(0, delim);
  std::string rest = delim == std::string::npos ? std::string() : work.substr(delim);
  // Only the first word is substituted. If it changes, the line goes out without its indentation;
  // otherwise the original text is used.
  std::string substituted = LookupTextSubstitution(st, firstWord);
  if (substituted != firstWord) {
    work = substituted + rest;
  } else {
    work = st.SourceLine;
  }
  bool slashLine = !st.AsmBlock;
  if (slashLine) {
    std::size_t slash = work.find('\\');
    // Everything up to the first backslash gives way to two spaces, so "\NOP" becomes "  NOP".
    if (slash != std::string::npos) work = "  " + work.substr(slash + 1);
  } else {
    st.SourceLine.clear();
  }
  std::string result;
  result.reserve(work.size());
  bool inQuotes = false;
  for (std::size_t i = 0; i < work.size(); ++i) {
    char c = work[i];
    if (c == '"') {
      inQuotes = !inQuotes;
      result.push_back(c);
      if (i + 1 < work.size() && work[i + 1] == '"') result.push_back(work[++i]);
    } else if (c == '\'' && !inQuotes) {
      // Outside quotes an apostrophe begins a BASIC comment, which the assembler expects after
      // ";".
      result.push_back(';');
    } else {
      result.push_back(c);
    }
  }
  if (slashLine) {
    std::size_t semi = result.find(';');
    if (semi != std::string::npos) result.resize(semi);
  }
  std::size_t end = result.find_last_not_of(" \t");
  // An all-blank result has no last character to keep and becomes empty.
  result.resize(end == std::string::npos ? 0 : end + 1);
  EmitLine(st, result);
  st.Flow.Unreachable = false;  // an assembler line may be a label
  // Otherwise CompileLine would see an assembler label such as "loop:" in LineBuf and emit it a
  // second time.
  st.LineBuf.clear();
  return true;
}

}  // namespace vortel
