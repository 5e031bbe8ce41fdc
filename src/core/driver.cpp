#include "core/driver.hpp"

#include "core/end_of_run.hpp"
#include "core/line_loop.hpp"
#include "core/output.hpp"
#include "core/platform.hpp"

namespace vortel {

std::string BannerLine() {
  return std::string("VORTEL Version ") + kVersionText + " " + kDateText +
         "  BASIC compiler for the SX family of microcontrollers";
}

namespace {

void ReadOptions(CompilerState& st, const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "/q" || a == "/Q") {
      st.ConsoleMode = 2;
    } else if (a == "/b" || a == "/B") {
      st.ConsoleMode = 1;
    } else if (a == "/p" || a == "/P") {
      st.PauseAtEnd = true;
    } else if (a == "/o" || a == "/O") {
      // The next argument names the folder and is still examined as an option itself.
      st.OutputDir = i + 1 < args.size() ? args[i + 1] : std::string();
    } else if (a == "/ns" || a == "/NS") {
      st.NoSourceComments = true;
    }
  }
}

// The file name without folder, cut before its last "." unless its first "." is its first
// character or it has none.
std::string BaseNameOf(const std::string& arg) {
  std::size_t sep = platform::LastSeparator(arg);
  std::string name = sep == std::string::npos ? arg : arg.substr(sep + 1);
  std::size_t firstDot = name.find('.');
  if (firstDot != std::string::npos && firstDot >= 1) name.resize(name.rfind('.'));
  return name;
}

std::string FolderOf(const std::string& arg) {
  std::size_t sep = platform::LastSeparator(arg);
  return sep == std::string::npos ? std::string() : arg.substr(0, sep + 1);
}

// A first argument that is one of the options, in any case, names no file unless one of that
// name exists: taking it as the source would put the outputs in the root folder.
bool IsOptionWord(const std::string& arg) {
  std::string upper;
  for (char c : arg) upper.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  return upper == "/Q" || upper == "/B" || upper == "/P" || upper == "/O" || upper == "/NS";
}

int Finish(CompilerState& st, int code, bool wait) {
  if (wait) st.Console.WaitForEnter();
  st.Console.Flush();
  return code;
}

}  // namespace

void CompileToOutputs(CompilerState& st, const std::function<void(CompilerState&)>& compileMainFile) {
  if (!st.NoSourceComments) {
    WriteRawLine(st, std::string("  ;  *** COMPILED WITH VORTEL VERSION ") + kVersionText + "  " + kDateText +
                         " ***");
  }
  compileMainFile(st);
  for (EndOfRunWriter write : EndOfRunWriters()) write(st);
  if (!st.ProgramSeen) ReportError(st, Err::kNoProgramCommand, 0);
  WriteMemoryMap(st);
}

int RunCompiler(CompilerState& st, const std::vector<std::string>& args, const std::string& programFolder) {
  st.Freq = 50000000;
  st.FreqSet = false;
  st.ClockFreq = 0;
  st.InternalOscUsed = false;
  st.ProgramFolder = programFolder;
  if (args.empty()) {
    st.Console.Line(BannerLine());
    st.Console.Line("You must specify the file to compile.");
    st.Console.Line("Press ENTER to Quit:");
    return Finish(st, 5, true);
  }
  if (args[0] == "/v" || args[0] == "/V") return kVersionExitCode;
  if (IsOptionWord(args[0]) && !platform::PathExists(args[0])) {
    st.Console.Line(BannerLine());
    st.Console.Line("You must specify the file to compile.");
    return Finish(st, 5, false);
  }
  ReadOptions(st, args);
  if (st.ConsoleMode != 2) st.Console.Line("");

  const std::string& source = args[0];
  st.OutputDir = platform::NormalizePath(st.OutputDir);
  if (!st.OutputDir.empty() && st.OutputDir.back() != '/') st.OutputDir += '/';
  st.BaseName = BaseNameOf(source);
  st.SourceDir = platform::NormalizePath(FolderOf(source));
  // Without "/o" the output goes beside the source: into the current folder once the source
  // folder has been made current.

  // A relative path with a folder part is resolved once, against the starting folder, so the
  // change of folder below does not apply its folder part a second time.
  st.StartFolder = platform::CurrentFolder();
  std::string sourcePath = platform::NormalizePath(source);
  if (platform::HasFolderPart(source) && !platform::IsAbsolutePath(sourcePath)) {
    sourcePath = platform::JoinPath(st.StartFolder, sourcePath);
  }
  std::string sourceFolder = platform::NormalizePath(FolderOf(sourcePath));
  if (!platform::ChangeFolder(sourceFolder)) return Finish(st, 8, false);
  if (!platform::HasFolderPart(source)) sourcePath = source;

  if (!platform::IsReadableRegularFile(platform::JoinPath(st.ProgramFolder, "INVALID.TXT"))) {
    st.Console.Line("Could not open file INVALID.TXT");
    return Finish(st, 6, st.PauseAtEnd);
  }

  std::string srcName = st.OutputDir + st.BaseName + ".SRC";
  std::string errName = st.OutputDir + st.BaseName + ".ERR";
  const std::string srcFailure = "Could not create output file " + source + ".SRC";
  const std::string errFailure = "Could not create error file " + source + ".ERR";
  // Never overwrite the source being compiled with its own output.
  bool srcIsSource = platform::SameFile(srcName, sourcePath);
  if (srcIsSource || !st.OutFile.Create(srcName)) {
    st.Console.Line(srcFailure);
    return Finish(st, 4, st.PauseAtEnd);
  }
  if (platform::SameFile(errName, sourcePath) || !st.ErrFile.Create(errName)) {
    st.OutFile.Discard();
    st.Console.Line(errFailure);
    return Finish(st, 3, st.PauseAtEnd);
  }
  CompileToOutputs(st, [&sourcePath](CompilerState& s) { CompileSourceFile(s, sourcePath); });
  // Both files are written under temporary names; they replace the earlier ones only when both
  // were written whole, so a failed run leaves the earlier run's files as they were.
  const bool srcWritten = st.OutFile.Finish();
  const bool errWritten = st.ErrFile.Finish();
  if (!srcWritten || (errWritten && !st.OutFile.Commit())) {
    st.OutFile.Discard();
    st.ErrFile.Discard();
    st.Console.Line(srcFailure);
    return Finish(st, 4, st.PauseAtEnd);
  }
  if (!errWritten || !st.ErrFile.Commit()) {
    st.OutFile.Discard();
    st.ErrFile.Discard();
    st.Console.Line(errFailure);
    return Finish(st, 3, st.PauseAtEnd);
  }

  if (st.ConsoleMode != 2) {
    st.Console.Line("");
    st.Console.Line(BannerLine());
    st.Console.Line("Finished Compile. " + std::to_string(st.LinesRead) + " Lines Read, " +
                    std::to_string(st.LinesGenerated) + " Lines Generated,  " +
                    std::to_string(st.WarningCount) + " Warnings, " + std::to_string(st.ErrorCount) +
                    " Errors.");
  }
  return Finish(st, st.ErrorCount == 0 ? 0 : 2, st.PauseAtEnd);
}

}  // namespace vortel
