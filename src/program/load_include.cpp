// LOAD compiles a further source file in place; INCLUDE copies a text file into the output.
#include <cstdint>
#include <string>

#include "core/handlers.hpp"
#include "core/line_loop.hpp"
#include "core/output.hpp"
#include "core/platform.hpp"

namespace vortel {

namespace {

// The file name is word 2 less its first and last character, whatever they are.
std::string FileNameWord(const CompilerState& st) {
  const std::string& word = st.ParamText[2];
  return word.size() < 2 ? std::string() : word.substr(1, word.size() - 2);
}

// The run's own assembler and error files are being written: reading them as input would
// copy or compile text that grows while it is read.
bool IsRunOutput(const CompilerState& st, const std::string& path) {
  return platform::SameFile(path, st.OutFile.Path()) || platform::SameFile(path, st.ErrFile.Path());
}

bool HasTwoWords(CompilerState& st) {
  if (st.ParamCount == 2) return true;
  ReportError(st, Err::kInvalidParameterCount, 0);
  return false;
}

}  // namespace

bool CompileLoadStatement(CompilerState& st) {
  if (!HasTwoWords(st)) return false;
  std::string name = FileNameWord(st);
  std::string fullName = platform::HasFolderPart(name) ? platform::NormalizePath(name)
                                                       : platform::JoinPath(platform::CurrentFolder(), name);
  // Only a regular file that is not the run's own output is compiled, and files that load each
  // other stop at the nesting limit (and at the run's total), so no input can exhaust the stack
  // or keep the compiler busy without end.
  if (!platform::IsReadableRegularFile(fullName) || IsRunOutput(st, fullName) || st.LoadDepth >= kMaxLoadDepth ||
      st.LoadCount >= kMaxLoadsPerRun) {
    ReportErrorText(st, Err::kCannotReadSourceFile, fullName);
    return false;
  }
  // The nested compilation reuses the word table.
  ReleaseLineOperands(st);
  EmitLine(st, "");

  std::string savedFile = st.CurrentSourceFile;
  std::int32_t savedLineNo = st.LineNo;
  // Line numbers of one file say nothing about the other: an error on line n here must not
  // hide "UNKNOWN COMMAND" on line n there, nor the other way round.
  std::int32_t savedErrorLine = st.ErrorLine;
  st.ErrorLine = -1;
  ++st.LoadDepth;
  ++st.LoadCount;
  st.CurrentSourceFile = fullName;
  CompileSourceFile(st, fullName);
  --st.LoadDepth;
  st.CurrentSourceFile = savedFile;
  st.LineNo = savedLineNo;
  st.ErrorLine = savedErrorLine;

  // The word table holds the nested file's last line, whose placeholder is gone: nothing of it
  // is owned by this line or may be pointed at any more.
  for (std::size_t i = 0; i <= kCommentSlot; ++i) {
    st.Operands[i] = st.Temp;
    st.OperandOwned[i] = 0;
  }
  st.LineBuf.clear();
  return true;
}

bool CompileIncludeStatement(CompilerState& st) {
  if (!HasTwoWords(st)) return false;
  EmitLine(st, "");
  std::string name = FileNameWord(st);
  platform::LineReader reader;
  if (IsRunOutput(st, name) || !reader.Open(name)) {
    ReportErrorText(st, Err::kCannotReadSourceFile, st.ParamText[2]);
    return false;
  }
  // Copied as read: not padded, no source comment, but counted as generated lines.
  for (std::string line; reader.ReadLine(line);) {
    WriteRawLine(st, line);
    ++st.LinesGenerated;
  }
  reader.Close();
  st.LineBuf.clear();
  return true;
}

}  // namespace vortel
