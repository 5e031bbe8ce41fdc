// The only code that touches the operating system: paths, folders, files, console, standard input.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vortel::platform {

// Both "\" and "/" separate folders in every path the compiler is given or reads.
bool IsPathSeparator(char c);
// The path with every "\" turned into the platform's separator "/".
std::string NormalizePath(std::string_view path);
// Position of the last folder separator (or drive colon on Windows), npos when there is none.
std::size_t LastSeparator(std::string_view path);
bool HasFolderPart(std::string_view path);
bool IsAbsolutePath(std::string_view path);
// Joins a folder and a name with exactly one separator between them.
std::string JoinPath(std::string_view folder, std::string_view name);

std::string CurrentFolder();
// An empty folder leaves the current folder as it is and succeeds.
bool ChangeFolder(const std::string& folder);
// The folder of the running executable (its real path), with no trailing separator.
// Call it once at start-up, before any change of folder.
std::string ExecutableFolder(const char* argv0);

// True for a regular file (after following links) that can be opened for reading.
bool IsReadableRegularFile(const std::string& path);
// True when both paths name the same existing file.
bool SameFile(const std::string& a, const std::string& b);

// Reads a text file line by line; a line ends at LF, and one CR before it is dropped.
// The last line need not end in LF. Bytes are passed through unchanged (NUL included).
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // Opens only regular files.
  bool Open(const std::string& path);
  // Reads the lines of a text held in memory instead of a file, by the same line-end rules.
  void OpenText(std::string text);
  bool ReadLine(std::string& line);
  void Close();
  bool IsOpen() const { return file_ != nullptr || inMemory_; }

 private:
  std::FILE* file_ = nullptr;
  bool inMemory_ = false;
  std::string text_;
  std::size_t textPos_ = 0;
  static constexpr std::size_t kBlockSize = 64 * 1024;
  std::vector<char> block_;  // allocated at the first read
  std::size_t blockPos_ = 0;
  std::size_t blockEnd_ = 0;
};

// A buffered output text file; every line written ends in LF.
// The text goes to a temporary file beside the target and replaces the target only at Close,
// when everything was written whole, so a failed or cut-short run leaves an earlier file as it
// was. A target that is a link is followed; one that is a device or a pipe is written directly.
// Every write and the close are checked: after the first failure nothing more is written and
// Failed() stays true.
class TextWriter {
 public:
  TextWriter() = default;
  // Drops an unfinished temporary file.
  ~TextWriter();
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  // Fails when the target cannot be replaced: a folder, a read-only file, a folder that does
  // not exist or cannot take the temporary file.
  bool Create(const std::string& path);
  // Keeps every line in memory instead of a file (for tests).
  void CaptureToMemory() { capture_ = true; }
  const std::string& Captured() const { return captured_; }
  // For tests: every write after the first `bytes` bytes fails as on a full disk; kept by Create.
  void FailWritesAfter(std::size_t bytes) { failAfter_ = bytes; }
  void WriteLine(std::string_view line);
  // A line built in place: LineBuffer gives the text the line is appended to (null when the
  // line would be dropped, as WriteLine drops it), EndLine closes the line appended there.
  std::string* LineBuffer() {
    if (capture_) return &captured_;
    return (failed_ || file_ == nullptr) ? nullptr : &pending_;
  }
  void EndLine() {
    if (capture_) {
      captured_.push_back('\n');
      return;
    }
    pending_.push_back('\n');
    if (pending_.size() >= kFlushSize) WritePending();
  }
  bool Failed() const { return failed_; }
  // Writes out what is buffered and closes the file; true when every byte reached it.
  bool Finish();
  // Puts the finished file in place of the target; true on success. Call after Finish.
  bool Commit();
  // Finish and Commit.
  bool Close();
  // Drops the temporary file (or closes a directly written target) without putting it in place.
  void Discard();
  bool IsOpen() const { return file_ != nullptr || capture_; }
  const std::string& Path() const { return path_; }

 private:
  bool Write(const char* data, std::size_t size);
  void WritePending();
  static constexpr std::size_t kFlushSize = 256 * 1024;
  std::FILE* file_ = nullptr;
  std::string pending_;  // lines not yet handed to the file
  std::string path_;      // the target as given
  std::string target_;    // the file that is replaced (a link followed)
  std::string temp_;      // the temporary file; empty when the target is written directly
  unsigned mode_ = 0;     // permissions the finished file gets
  bool failed_ = false;
  bool finished_ = false;
  bool capture_ = false;
  std::string captured_;
  std::size_t written_ = 0;
  std::size_t failAfter_ = static_cast<std::size_t>(-1);
};

// Makes a console that has been closed (a pipe whose reader ended) fail its writes instead of
// ending the process, so the run finishes without it; a standard stream closed before the start
// is opened on the null device. Call once at start-up.
void IgnoreClosedConsole();
// True when the path names anything at all (a file, a folder, a link).
bool PathExists(const std::string& path);

// Console output is buffered and reaches standard output when flushed: before waiting for
// ENTER and at the end of the run. A console made with capture keeps its text instead,
// for tests.
class Console {
 public:
  explicit Console(bool capture = false) : capture_(capture) {}
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;
  void Line(std::string_view line);
  void Flush();
  // Reads one line of standard input and discards it; end of input counts as ENTER. A
  // capturing console reads nothing and only counts the waits.
  void WaitForEnter();
  const std::string& Captured() const { return buffer_; }
  int Waits() const { return waits_; }

 private:
  bool capture_;
  std::string buffer_;
  int waits_ = 0;
  bool closed_ = false;  // standard output refused a write: nothing more is sent to it
};

}  // namespace vortel::platform
