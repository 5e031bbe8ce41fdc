// The driver from the command line to the exit code: options, output names and folders, the
// failure exits, the console texts, the waits for ENTER, and the source never overwritten.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>

#include "core/driver.hpp"
#include "core/platform.hpp"
#include "core/state.hpp"
#include "support/run_vortel.hpp"

namespace fs = std::filesystem;

namespace vortel {
namespace {

using testing::ReadFile;
using testing::RunExeIn;
using testing::RunIn;
using testing::TempDir;
using testing::WriteFile;

const std::string kBanner = BannerLine();
const std::string kProgram = "FROB\n";  // one line, one error

std::string Summary(int read, int generated, int warnings, int errors) {
  return "Finished Compile. " + std::to_string(read) + " Lines Read, " + std::to_string(generated) +
         " Lines Generated,  " + std::to_string(warnings) + " Warnings, " + std::to_string(errors) + " Errors.";
}

// Runs the driver in this process with a capturing console; the current folder is restored.
struct InProcess {
  int code = -1;
  std::string console;
  int waits = 0;
};

InProcess RunHere(const fs::path& dir, const std::vector<std::string>& args, const std::string& programFolder,
                   const std::function<void(CompilerState&)>& prepare = nullptr) {
  fs::path saved = fs::current_path();
  fs::current_path(dir);
  InProcess r;
  {
    CompilerState st(true);
    if (prepare) prepare(st);
    r.code = RunCompiler(st, args, programFolder);
    r.console = st.Console.Captured();
    r.waits = st.Console.Waits();
  }
  fs::current_path(saved);
  return r;
}

// The names in a folder, sorted: what a run left there (temporary files included).
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a shell command line with bash and returns its exit status (-1 when it did not exit).
int Bash(const std::string& script) {
  std::string cmd = "bash -c '";
  for (char c : script) cmd += c == '\'' ? std::string("'\\''") : std::string(1, c);
  cmd += "'";
  int status = std::system(cmd.c_str());
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ProgramFolder() { return fs::path(testing::VortelExe()).parent_path().string(); }

TEST(Driver, NoArgumentShowsHowToCallAndWaits) {
  TempDir tmp;
  std::string console;
  EXPECT_EQ(RunIn(tmp.path(), {}, &console), 5);
  EXPECT_EQ(console, kBanner + "\nYou must specify the file to compile.\nPress ENTER to Quit:\n");
  InProcess r = RunHere(tmp.path(), {}, ProgramFolder());
  EXPECT_EQ(r.code, 5);
  EXPECT_EQ(r.waits, 1);
}

TEST(Driver, VersionOptionEndsAtOnce) {
  TempDir tmp;
  for (const char* v : {"/v", "/V"}) {
    std::string console;
    EXPECT_EQ(RunIn(tmp.path(), {v, "/p"}, &console), 20030 % 256) << v;
    EXPECT_EQ(console, "") << v;
    InProcess r = RunHere(tmp.path(), {v, "/p"}, ProgramFolder());
    EXPECT_EQ(r.code, 20030);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.waits, 0);
  }
  EXPECT_TRUE(fs::is_empty(tmp.path()));
  // As a later argument it is ignored.
  WriteFile(tmp.path() / "prog.bas", kProgram);
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q", "/v"}, nullptr), 2);
}

TEST(Driver, ConsoleModes) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  const std::string error = " ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB";
  const std::string missingProgram = " ERROR 31  NO \"PROGRAM\" COMMAND USED ; FROB";
  const std::string closing = "\n" + kBanner + "\n" + Summary(1, 0, 0, 2) + "\n";
  struct Case {
    std::vector<std::string> options;
    std::string console;
  };
  const Case cases[] = {
      {{}, "\n   1  FROB\n" + error + "\n" + missingProgram + "\n" + closing},
      {{"/b"}, "\n" + closing},
      {{"/B"}, "\n" + closing},
      {{"/q"}, ""},
      {{"/Q"}, ""},
      {{"/q", "/b"}, "\n" + closing},
      {{"/b", "/q"}, ""},
      // Only the all-lower and all-upper forms are options.
      {{"/b", "/qq", "/Q ", "/bq", "q", "-q"}, "\n" + closing},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"prog.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string console;
    EXPECT_EQ(RunIn(tmp.path(), args, &console), 2);
    EXPECT_EQ(console, c.console) << ::testing::PrintToString(c.options);
  }
}

TEST(Driver, PauseWaitsAfterEachShownReportAndAtTheEnd) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  const std::pair<std::vector<std::string>, int> cases[] = {
      {{"prog.bas", "/p"}, 3},       // two reports shown, then the end
      {{"prog.bas", "/P", "/b"}, 1}, // reports are not shown in the brief mode
      {{"prog.bas", "/q", "/p"}, 1}, // nothing printed, and still the wait at the end
      {{"prog.bas"}, 0},
  };
  for (const auto& [args, waits] : cases) {
    InProcess r = RunHere(tmp.path(), args, ProgramFolder());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.waits, waits) << ::testing::PrintToString(args);
  }
}

TEST(Driver, NoSourceCommentsDropsTheHeaderAndBlankLines) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", "' hello\nFROB ' x\n");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q", "/ns"}, nullptr), 2);
  std::string src = ReadFile(tmp.path() / "prog.SRC");
  EXPECT_EQ(src.substr(0, src.find(";*")),
            " ;  hello\n ERROR 16  UNKNOWN COMMAND \"FROB\"  ; FROB ' x\n"
            " ERROR 31  NO \"PROGRAM\" COMMAND USED ; FROB ' x\n");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q", "/Ns"}, nullptr), 2);
  EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC").rfind("  ;  *** COMPILED WITH VORTEL VERSION 2.00.30  07/31/2009 ***\n", 0),
            0u);
}

TEST(Driver, OutputNames) {
  const std::pair<std::string, std::string> cases[] = {
      {"my.test.bas", "my.test"}, {".bas", ".bas"}, {"noext", "noext"}, {"a.", "a"},
      {"..x", "..x"},             {"PROG.BAS", "PROG"}, {"x.y.z", "x.y"},
  };
  for (const auto& [source, base] : cases) {
    TempDir tmp;
    WriteFile(tmp.path() / source, kProgram);
    EXPECT_EQ(RunIn(tmp.path(), {source, "/q"}, nullptr), 2) << source;
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / (base + ".SRC"))) << source;
    EXPECT_TRUE(fs::is_regular_file(tmp.path() / (base + ".ERR"))) << source;
    EXPECT_EQ(ReadFile(tmp.path() / source), kProgram) << source;
  }
}

TEST(Driver, OutputFolders) {
  struct Case {
    std::vector<std::string> args;
    std::string outputs;  // where prog.SRC and prog.ERR must be, relative to the run folder
  };
  const Case cases[] = {
      {{"prog.bas", "/o", "out"}, "out"},
      {{"prog.bas", "/O", "out\\"}, "out"},
      {{"prog.bas", "/o", "out/"}, "out"},
      {{"prog.bas", "/o"}, "."},
      {{"sub/prog.bas", "/o", "out"}, "sub/out"},
      {{"sub\\prog.bas", "/o", "out"}, "sub/out"},
      {{"sub\\prog.bas"}, "sub"},
      {{"sub/prog.bas", "/o", "..\\out"}, "out"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    fs::create_directories(tmp.path() / "sub" / "out");
    fs::create_directories(tmp.path() / "out");
    WriteFile(tmp.path() / "prog.bas", kProgram);
    WriteFile(tmp.path() / "sub" / "prog.bas", kProgram);
    std::vector<std::string> args = c.args;
    args.insert(args.begin() + 1, "/q");  // before a final "/o", which would take it as its folder
    EXPECT_EQ(RunIn(tmp.path(), args, nullptr), 2) << ::testing::PrintToString(c.args);
    for (const char* ext : {".SRC", ".ERR"}) {
      EXPECT_TRUE(fs::is_regular_file(tmp.path() / c.outputs / (std::string("prog") + ext)))
          << ::testing::PrintToString(c.args) << ext;
    }
    int outputs = 0;
    for (const auto& e : fs::recursive_directory_iterator(tmp.path())) {
      std::string ext = e.path().extension().string();
      outputs += ext == ".SRC" || ext == ".ERR";
    }
    EXPECT_EQ(outputs, 2) << ::testing::PrintToString(c.args);
  }

  TempDir abs;
  fs::create_directories(abs.path() / "elsewhere");
  WriteFile(abs.path() / "prog.bas", kProgram);
  EXPECT_EQ(RunIn(abs.path(), {"prog.bas", "/q", "/o", (abs.path() / "elsewhere").string()}, nullptr), 2);
  EXPECT_TRUE(fs::is_regular_file(abs.path() / "elsewhere" / "prog.SRC"));
}

TEST(Driver, TheFolderAfterOIsStillReadAsAnOption) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  std::string console;
  // "/q" names the output folder (which does not exist) and also makes the run quiet: the
  // failure message comes without the empty line a normal run starts with.
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/o", "/q"}, &console), 4);
  EXPECT_EQ(console, "Could not create output file prog.bas.SRC\n");
}

TEST(Driver, SourcePathsWithFolders) {
  TempDir tmp;
  fs::create_directories(tmp.path() / "a" / "b");
  WriteFile(tmp.path() / "a" / "b" / "prog.bas", kProgram);
  const std::string dir = fs::canonical(tmp.path()).string();
  for (const std::string& arg : {std::string("a/b/prog.bas"), std::string("a\\b\\prog.bas"),
                                 dir + "/a/b/prog.bas"}) {
    EXPECT_EQ(RunIn(tmp.path(), {arg, "/q"}, nullptr), 2) << arg;
    std::string err = ReadFile(tmp.path() / "a" / "b" / "prog.ERR");
    EXPECT_EQ(err.substr(0, err.find('(')), dir + "/a/b/prog.bas") << arg;
  }
  // Run from inside the folder with a bare name: the error file names the current folder.
  EXPECT_EQ(RunIn(tmp.path() / "a" / "b", {"prog.bas", "/q"}, nullptr), 2);
  std::string err = ReadFile(tmp.path() / "a" / "b" / "prog.ERR");
  EXPECT_EQ(err.substr(0, err.find('(')), dir + "/a/b/prog.bas");
}

TEST(Driver, SourceFolderThatCannotBeMadeCurrentIsExit8) {
  TempDir tmp;
  WriteFile(tmp.path() / "file.txt", "x");
  for (const char* arg : {"nosuch/prog.bas", "file.txt/prog.bas"}) {
    std::string console;
    EXPECT_EQ(RunIn(tmp.path(), {arg}, &console), 8) << arg;
    EXPECT_EQ(console, "\n") << arg;
    InProcess r = RunHere(tmp.path(), {arg, "/p", "/q"}, ProgramFolder());
    EXPECT_EQ(r.code, 8);
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.waits, 0);
  }
}

TEST(Driver, MissingReservedWordFileIsExit6InEveryMode) {
  TempDir tmp;
  fs::path exe = tmp.path() / "vortel";
  fs::copy_file(testing::VortelExe(), exe);
  WriteFile(tmp.path() / "prog.bas", kProgram);
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"prog.bas"}, "\nCould not open file INVALID.TXT\n"},
      {{"prog.bas", "/b"}, "\nCould not open file INVALID.TXT\n"},
      {{"prog.bas", "/q"}, "Could not open file INVALID.TXT\n"},
  };
  for (const auto& [args, console] : cases) {
    std::string out;
    EXPECT_EQ(RunExeIn(exe.string(), tmp.path(), args, &out), 6);
    EXPECT_EQ(out, console);
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "prog.SRC"));
  EXPECT_EQ(RunHere(tmp.path(), {"prog.bas", "/q", "/p"}, tmp.path().string()).waits, 1);
  EXPECT_EQ(RunHere(tmp.path(), {"prog.bas", "/q"}, tmp.path().string()).waits, 0);
}

TEST(Driver, TheProgramFolderIsThatOfTheRealExecutable) {
  TempDir tmp;
  fs::create_symlink(testing::VortelExe(), tmp.path() / "linked");
  WriteFile(tmp.path() / "prog.bas", kProgram);
  EXPECT_EQ(RunExeIn((tmp.path() / "linked").string(), tmp.path(), {"prog.bas", "/q"}, nullptr), 2);
  // Started by a relative name from another folder, too.
  fs::create_directories(tmp.path() / "sub");
  EXPECT_EQ(RunExeIn("../linked", tmp.path() / "sub", {"../prog.bas", "/q"}, nullptr), 2);
}

TEST(Driver, UnwritableOutputsAreExits4And3) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  WriteFile(tmp.path() / "plain", "x");
  std::string console;
  // The output folder is a regular file.
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/o", "plain"}, &console), 4);
  EXPECT_EQ(console, "\nCould not create output file prog.bas.SRC\n");
  // A folder stands where the assembler file would go.
  fs::create_directory(tmp.path() / "prog.SRC");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, &console), 4);
  EXPECT_EQ(console, "Could not create output file prog.bas.SRC\n");
  EXPECT_EQ(RunHere(tmp.path(), {"prog.bas", "/q", "/p"}, ProgramFolder()).waits, 1);
  fs::remove(tmp.path() / "prog.SRC");
  // A folder stands where the error file would go: an earlier assembler file stays as it was.
  fs::create_directory(tmp.path() / "prog.ERR");
  WriteFile(tmp.path() / "prog.SRC", "earlier\n");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/b"}, &console), 3);
  EXPECT_EQ(console, "\nCould not create error file prog.bas.ERR\n");
  EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC"), "earlier\n");
  EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"plain", "prog.ERR", "prog.SRC", "prog.bas"}));
  EXPECT_EQ(RunHere(tmp.path(), {"prog.bas", "/q", "/p"}, ProgramFolder()).waits, 1);
}

TEST(Driver, TheSourceIsNeverOverwrittenByItsOwnOutput) {
  const std::string text = "FROB\n' precious\n";
  {
    TempDir tmp;
    WriteFile(tmp.path() / "prog.SRC", text);
    std::string console;
    EXPECT_EQ(RunIn(tmp.path(), {"prog.SRC"}, &console), 4);
    EXPECT_EQ(console, "\nCould not create output file prog.SRC.SRC\n");
    EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC"), text);
  }
  {
    TempDir tmp;
    WriteFile(tmp.path() / "prog.ERR", text);
    WriteFile(tmp.path() / "prog.SRC", "earlier\n");
    EXPECT_EQ(RunIn(tmp.path(), {"prog.ERR", "/q"}, nullptr), 3);
    EXPECT_EQ(ReadFile(tmp.path() / "prog.ERR"), text);
    // The failed run leaves the earlier assembler file as it was, and nothing else behind.
    EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC"), "earlier\n");
    EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"prog.ERR", "prog.SRC"}));
  }
  {
    // The same file under another name: a link, or a folder reached another way.
    TempDir tmp;
    fs::create_directory(tmp.path() / "src");
    WriteFile(tmp.path() / "src" / "prog.bas", text);
    fs::create_symlink("prog.bas", tmp.path() / "src" / "prog.SRC");
    EXPECT_EQ(RunIn(tmp.path(), {"src/prog.bas", "/q"}, nullptr), 4);
    EXPECT_EQ(ReadFile(tmp.path() / "src" / "prog.bas"), text);
    fs::remove(tmp.path() / "src" / "prog.SRC");
    fs::create_hard_link(tmp.path() / "src" / "prog.bas", tmp.path() / "src" / "prog.ERR");
    EXPECT_EQ(RunIn(tmp.path(), {"src/prog.bas", "/q"}, nullptr), 3);
    EXPECT_EQ(ReadFile(tmp.path() / "src" / "prog.bas"), text);
    fs::remove(tmp.path() / "src" / "prog.ERR");
    fs::create_directory(tmp.path() / "out");
    WriteFile(tmp.path() / "out" / "prog.SRC", "old output\n");
    fs::copy_file(tmp.path() / "src" / "prog.bas", tmp.path() / "out" / "prog.bas");
    EXPECT_EQ(RunIn(tmp.path(), {"out/prog.bas", "/q", "/o", "../out"}, nullptr), 2);
    EXPECT_EQ(ReadFile(tmp.path() / "out" / "prog.bas"), text);
    EXPECT_NE(ReadFile(tmp.path() / "out" / "prog.SRC"), "old output\n");
  }
}

TEST(Driver, AnOptionInPlaceOfTheSourceIsNoSource) {
  const std::string console = kBanner + "\nYou must specify the file to compile.\n";
  const std::vector<std::vector<std::string>> cases = {
      {"/q", "prog.bas"}, {"/Q", "prog.bas"}, {"/b", "prog.bas"},  {"/p", "prog.bas"},
      {"/o", "out", "prog.bas"}, {"/ns", "prog.bas"}, {"/NS", "prog.bas"}, {"/Ns", "prog.bas", "/q"},
  };
  for (const auto& args : cases) {
    TempDir tmp;
    WriteFile(tmp.path() / "prog.bas", kProgram);
    // Taken as an absolute path, the option would put its outputs in the root folder.
    const fs::path rootOutput = "/" + args[0].substr(1) + ".SRC";
    const bool wasThere = fs::exists(rootOutput);
    std::string out;
    EXPECT_EQ(RunIn(tmp.path(), args, &out), 5) << args[0];
    EXPECT_EQ(out, console) << args[0];
    EXPECT_EQ(Entries(tmp.path()), std::vector<std::string>{"prog.bas"}) << args[0];
    EXPECT_EQ(fs::exists(rootOutput), wasThere) << args[0];
    // Not even "/p" makes it wait: there is no run whose options could be trusted.
    EXPECT_EQ(RunHere(tmp.path(), args, ProgramFolder()).waits, 0) << args[0];
  }
}

TEST(Driver, AFailedWriteKeepsTheEarlierFiles) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  WriteFile(tmp.path() / "prog.SRC", "earlier src\n");
  WriteFile(tmp.path() / "prog.ERR", "earlier err\n");
  const std::vector<std::string> files{"prog.ERR", "prog.SRC", "prog.bas"};
  struct Case {
    bool srcFails;
    std::size_t after;  // bytes written before the failure
    int code;
    std::vector<std::string> options;
    std::string console;
    int waits;
  };
  const Case cases[] = {
      {true, 0, 4, {"/q"}, "Could not create output file prog.bas.SRC\n", 0},
      {true, 100, 4, {"/b", "/p"}, "\nCould not create output file prog.bas.SRC\n", 1},
      {false, 0, 3, {"/q"}, "Could not create error file prog.bas.ERR\n", 0},
      {false, 60, 3, {"/q", "/p"}, "Could not create error file prog.bas.ERR\n", 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"prog.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    InProcess r = RunHere(tmp.path(), args, ProgramFolder(), [&c](CompilerState& st) {
      (c.srcFails ? st.OutFile : st.ErrFile).FailWritesAfter(c.after);
    });
    EXPECT_EQ(r.code, c.code) << c.after;
    EXPECT_EQ(r.console, c.console) << c.after;
    EXPECT_EQ(r.waits, c.waits) << c.after;
    EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC"), "earlier src\n") << c.after;
    EXPECT_EQ(ReadFile(tmp.path() / "prog.ERR"), "earlier err\n") << c.after;
    EXPECT_EQ(Entries(tmp.path()), files) << c.after;
  }
  // Without a failure the same run replaces both, and leaves nothing else behind.
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, nullptr), 2);
  EXPECT_EQ(ReadFile(tmp.path() / "prog.ERR").find("prog.bas(1) Line 1, Error 16"), fs::canonical(tmp.path()).string().size() + 1);
  EXPECT_EQ(Entries(tmp.path()), files);
}

// A small file system of its own, in a private mount namespace; the script runs inside it with
// the tmpfs mounted on `full` and must copy out what it wants to be seen.
bool TmpfsAvailable() { return Bash("unshare -rm true 2>/dev/null") == 0; }

TEST(Driver, AFullFileSystemIsExit4AndKeepsTheEarlierFiles) {
  if (!TmpfsAvailable()) GTEST_SKIP() << "no private mount namespace for a small tmpfs";
  TempDir tmp;
  fs::create_directories(tmp.path() / "full");
  fs::create_directories(tmp.path() / "seen");
  fs::create_directories(tmp.path() / "free");
  const std::string small = "DEVICE SX28\nFREQ 4_000_000\nx VAR BYTE\nPROGRAM Start\nStart:\n  x = 5\n  END\n";
  std::string big = "DEVICE SX28\nFREQ 4_000_000\nx VAR BYTE\nPROGRAM Start\nStart:\n";
  for (int i = 0; i < 4000; ++i) big += "  x = 5\n";
  big += "  END\n";
  WriteFile(tmp.path() / "small.bas", small);
  WriteFile(tmp.path() / "big.bas", big);
  WriteFile(tmp.path() / "free" / "prog.bas", small);
  ASSERT_EQ(RunIn(tmp.path() / "free", {"prog.bas", "/q"}, nullptr), 0);
  const std::string exe = testing::VortelExe();
  const std::string d = tmp.path().string();
  // 64 KB: the small program's files fit, the big one's assembler file (over 150 KB) does not.
  int status = Bash("unshare -rm sh -c '"
                    "mount -t tmpfs -o size=64k tmpfs " + d + "/full && cd " + d + " && "
                    "cp small.bas full/prog.bas && cd full && " + exe + " prog.bas /q > ../first.txt; echo $? >> ../first.txt; "
                    "cp ../big.bas prog.bas && " + exe + " prog.bas /q > ../second.txt; echo $? >> ../second.txt; "
                    "cp -a . ../seen/'");
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadFile(tmp.path() / "first.txt"), "0\n");
  EXPECT_EQ(ReadFile(tmp.path() / "second.txt"), "Could not create output file prog.bas.SRC\n4\n");
  EXPECT_EQ(Entries(tmp.path() / "seen"), (std::vector<std::string>{"prog.ERR", "prog.SRC", "prog.bas"}));
  // The error file names the source by its folder; the rest must be what the first run wrote.
  EXPECT_EQ(ReadFile(tmp.path() / "seen" / "prog.SRC"), ReadFile(tmp.path() / "free" / "prog.SRC"));
  EXPECT_EQ(ReadFile(tmp.path() / "seen" / "prog.ERR"), "");
}

TEST(Driver, OutputThroughLinks) {
  TempDir tmp;
  WriteFile(tmp.path() / "prog.bas", kProgram);
  WriteFile(tmp.path() / "prog.ERR", "earlier err\n");
  // A link to a device that refuses every write: exit 4, the link and the earlier error file stay.
  fs::create_symlink("/dev/full", tmp.path() / "prog.SRC");
  std::string console;
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, &console), 4);
  EXPECT_EQ(console, "Could not create output file prog.bas.SRC\n");
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "prog.SRC"));
  EXPECT_EQ(ReadFile(tmp.path() / "prog.ERR"), "earlier err\n");
  EXPECT_EQ(Entries(tmp.path()), (std::vector<std::string>{"prog.ERR", "prog.SRC", "prog.bas"}));
  // A link to a device that takes everything: the run succeeds through it.
  fs::remove(tmp.path() / "prog.SRC");
  fs::create_symlink("/dev/null", tmp.path() / "prog.SRC");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, nullptr), 2);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "prog.SRC"));
  EXPECT_NE(ReadFile(tmp.path() / "prog.ERR"), "earlier err\n");
  // A pipe that nobody reads: refused at once rather than waited on.
  fs::remove(tmp.path() / "prog.SRC");
  ASSERT_EQ(mkfifo((tmp.path() / "prog.SRC").c_str(), 0600), 0);
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, nullptr), 4);
  EXPECT_TRUE(fs::is_fifo(tmp.path() / "prog.SRC"));
  // A link to a file elsewhere: the file it names is replaced and the link stays a link.
  fs::remove(tmp.path() / "prog.SRC");
  fs::create_directory(tmp.path() / "kept");
  WriteFile(tmp.path() / "kept" / "out.SRC", "earlier\n");
  fs::create_symlink("kept/out.SRC", tmp.path() / "prog.SRC");
  EXPECT_EQ(RunIn(tmp.path(), {"prog.bas", "/q"}, nullptr), 2);
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "prog.SRC"));
  EXPECT_NE(ReadFile(tmp.path() / "kept" / "out.SRC").find("UNKNOWN COMMAND"), std::string::npos);
  EXPECT_EQ(Entries(tmp.path() / "kept"), std::vector<std::string>{"out.SRC"});
}

TEST(Driver, AClosedConsoleDoesNotCutTheRunShort) {
  TempDir tmp;
  std::string garbage;
  for (int i = 0; i < 10000; ++i) garbage += "FROB " + std::to_string(i) + "\n";
  WriteFile(tmp.path() / "prog.bas", garbage);
  fs::create_directories(tmp.path() / "whole");
  WriteFile(tmp.path() / "whole" / "prog.bas", garbage);
  std::string console;
  ASSERT_EQ(RunIn(tmp.path() / "whole", {"prog.bas"}, &console), 2);
  ASSERT_GT(console.size(), 500000u);  // far more than a pipe holds
  const std::string exe = testing::VortelExe();
  const std::string cd = "cd " + tmp.path().string() + " && ";
  // The reader goes away after ten bytes; then the console is simply closed.
  for (const std::string& run : {exe + " prog.bas < /dev/null | head -c 10 > /dev/null; exit ${PIPESTATUS[0]}",
                                 exe + " prog.bas < /dev/null >&-", exe + " prog.bas <&- >&- 2>&-"}) {
    fs::remove(tmp.path() / "prog.SRC");
    fs::remove(tmp.path() / "prog.ERR");
    EXPECT_EQ(Bash(cd + run), 2) << run;
    EXPECT_EQ(ReadFile(tmp.path() / "prog.SRC"), ReadFile(tmp.path() / "whole" / "prog.SRC")) << run;
    std::string whole = ReadFile(tmp.path() / "whole" / "prog.ERR");
    const std::string folder = "/whole/prog.bas(";
    for (std::size_t at = whole.find(folder); at != std::string::npos; at = whole.find(folder, at)) {
      whole.erase(at, 6);
    }
    EXPECT_EQ(ReadFile(tmp.path() / "prog.ERR"), whole) << run;
  }
}

TEST(Driver, CompileToOutputsWritesTheWholeFrame) {
  CompilerState st(true);
  st.OutFile.CaptureToMemory();
  st.ErrFile.CaptureToMemory();
  st.ConsoleMode = 2;
  CompileToOutputs(st, [](CompilerState& s) { s.LineNo = 3; });
  const std::string& src = st.OutFile.Captured();
  EXPECT_EQ(src.substr(0, src.find(";*")),
            "  ;  *** COMPILED WITH VORTEL VERSION 2.00.30  07/31/2009 ***\n"
            " ERROR 31  NO \"PROGRAM\" COMMAND USED ; \n");
  EXPECT_EQ(st.ErrFile.Captured().find("(3) Line 3, Error 31, Pass 1: NO \"PROGRAM\" COMMAND USED\n"),
            st.ErrFile.Captured().find('('));
}

}  // namespace
}  // namespace vortel
