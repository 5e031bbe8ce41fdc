/*
 * Wraps the POSIX calls for paths, files and the console. Paths are normalized before they reach
 * the system, so either separator works. Reading hands out lines from a memory text or from file
 * blocks. Writing gathers lines in memory, sends them to a temporary file and renames that over
 * the target once it is closed without error; any failure on the way is remembered and leads to
 * the temporary file being removed. Console text is buffered in the same spirit, and a refused
 * write silences the console without stopping the run.
 */
#include "core/platform.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <iostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace vortel::platform {

bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/' || c == ':';
#else
  return c == '\\' || c == '/';
#endif
}

std::string NormalizePath(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

std::size_t LastSeparator(std::string_view path) {
  // i stays one above the index tested, so the unsigned counter can stop at 0 without wrapping.
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

bool HasFolderPart(std::string_view path) { return LastSeparator(path) != std::string_view::npos; }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  // An empty folder gets no separator, otherwise "a.src" would become "/a.src" in the root.
  if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
  out += name;
  return out;
}

std::string CurrentFolder() {
  std::string buf(PATH_MAX, '\0');
  // "." still names the current folder when its full path cannot be had.
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

bool ChangeFolder(const std::string& folder) {
  if (folder.empty()) return true;
  return chdir(NormalizePath(folder).c_str()) == 0;
}

std::string ExecutableFolder(const char* argv0) {
  std::string buf(PATH_MAX, '\0');
  // readlink adds no terminating NUL, so the length it returns marks the end of the path.
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe;
  if (n > 0) {
    exe.assign(buf.data(), static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    // A relative argv0 is resolved against the current folder, which is why this has to run before
    // any change of folder.
    char* real = realpath(argv0, nullptr);
    if (real != nullptr) {
      exe = real;
      std::free(real);
    }
  }
  std::size_t sep = exe.rfind('/');
  if (sep == std::string::npos) return CurrentFolder();
  // For a program directly in the root, cutting at position 0 would give an empty string.
  if (sep == 0) return "/";
  return exe.substr(0, sep);
}

bool IsReadableRegularFile(const std::string& path) {
  struct stat st {};
  if (stat(NormalizePath(path).c_str(), &st) != 0) return false;
  if (!S_ISREG(st.st_mode)) return false;
  return access(NormalizePath(path).c_str(), R_OK) == 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (stat(NormalizePath(a).c_str(), &sa) != 0) return false;
  if (stat(NormalizePath(b).c_str(), &sb) != 0) return false;
  // Device and inode together identify a file, so links and different spellings of one path
  // compare equal. If either file is missing the answer is false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path) {
  // Whatever was open is closed first, so a failed Open leaves the reader closed.
  Close();
  if (!IsReadableRegularFile(path)) return false;
  file_ = std::fopen(NormalizePath(path).c_str(), "rb");
  return file_ != nullptr;
}

void LineReader::OpenText(std::string text) {
  Close();
  text_ = std::move(text);
  textPos_ = 0;
  inMemory_ = true;
}

// False means there are no more lines; an empty line returns true with `line` empty.
bool LineReader::ReadLine(std::string& line) {
  line.clear();
  if (inMemory_) {
    if (textPos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', textPos_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, textPos_, end - textPos_);
    // Without a final LF this lands one past the end, which the >= test above covers. "a\n" gives
    // one line, not a second empty one, because the position is then 2, equal to the size.
    textPos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  if (file_ == nullptr) return false;
  // Tells an empty line from the end of the file, since both leave `line` empty.
  bool any = false;
  for (;;) {
    if (blockPos_ == blockEnd_) {
      // The file is read in blocks; a line may run across several of them.
      if (block_.empty()) block_.resize(kBlockSize);
      blockPos_ = 0;
      blockEnd_ = std::fread(block_.data(), 1, block_.size(), file_);
      if (blockEnd_ == 0) break;
    }
    const char* start = block_.data() + blockPos_;
    std::size_t left = blockEnd_ - blockPos_;
    const void* nl = std::memchr(start, '\n', left);
    any = true;
    if (nl != nullptr) {
      std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      line.append(start, n);
      blockPos_ += n + 1;
      break;
    }
    // No LF in the rest of this block: keep the part and let the next turn read another block. If
    // none follows, the part is the last line.
    line.append(start, left);
    blockPos_ = blockEnd_;
  }
  if (!any) return false;
  // Checked on the joined line, so a CR ending one block is dropped even when its LF starts the
  // next.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void LineReader::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  inMemory_ = false;
  text_.clear();
  textPos_ = 0;
  // Equal positions make the next ReadLine fetch a fresh block instead of using bytes of the old
  // file. The block's memory is kept for reuse.
  blockPos_ = 0;
  blockEnd_ = 0;
}

TextWriter::~TextWriter() { Discard(); }

bool TextWriter::Create(const std::string& path) {
  // A temporary file left from an earlier Create is removed before its name is overwritten.
  Discard();
  path_ = NormalizePath(path);
  target_ = path_;
  failed_ = false;
  pending_.clear();
  finished_ = false;
  written_ = 0;
  struct stat ls {};
  if (lstat(target_.c_str(), &ls) == 0 && S_ISLNK(ls.st_mode)) {
    // Write through the link, so that the file it names is replaced and the link stays.
    char* real = realpath(target_.c_str(), nullptr);
    if (real != nullptr) {
      target_ = real;
      std::free(real);
    }
  }
  struct stat ts {};
  if (stat(target_.c_str(), &ts) == 0) {
    if (S_ISDIR(ts.st_mode)) return false;
    if (!S_ISREG(ts.st_mode)) {
      // A device or a pipe cannot be replaced: it takes the text as it comes. A pipe that
      // nobody reads fails here instead of waiting for a reader for ever.
      int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return false;
      int flags = fcntl(fd, F_GETFL);
      // Non-blocking mode served only the open. It is switched off again so that writes to a full
      // pipe wait instead of failing.
      if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1 || (file_ = fdopen(fd, "wb")) == nullptr) {
        close(fd);
        return false;
      }
      // temp_ stays empty here, which tells Commit that there is nothing to rename.
      return true;
    }
    // A file its owner made read-only stays as it is.
    if (access(target_.c_str(), W_OK) != 0) return false;
    mode_ = static_cast<unsigned>(ts.st_mode & 07777);
  } else {
    // The mask can be read only by setting it, so it is put back at once. With mask 022 a new file
    // gets 0644.
    mode_t mask = umask(0);
    umask(mask);
    mode_ = static_cast<unsigned>(0666 & ~mask);
  }
  std::size_t sep = target_.rfind('/');
  std::string folder = sep == std::string::npos ? std::string() : target_.substr(0, sep + 1);
  std::string name = sep == std::string::npos ? target_ : target_.substr(sep + 1);
  // The same folder keeps the rename within one file system. "out/a.src" gives
  // "out/.a.src.XXXXXX", whose X's mkstemp replaces.
  temp_ = folder + "." + name + ".XXXXXX";
  int fd = mkstemp(temp_.data());
  if (fd < 0) {
    temp_.clear();
    return false;
  }
  // mkstemp creates the file for its owner only, so the chosen permissions are set here.
  if (fchmod(fd, static_cast<mode_t>(mode_)) != 0 || (file_ = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  return true;
}

bool TextWriter::Write(const char* data, std::size_t size) {
  if (failed_ || file_ == nullptr) return false;
  std::size_t n = size;
  // Cuts the write at the test limit: with failAfter_ 10 and 8 bytes written, a write of 5 puts
  // out 2 and then counts as failed.
  if (written_ + size > failAfter_) n = failAfter_ > written_ ? failAfter_ - written_ : 0;
  if (n > 0 && std::fwrite(data, 1, n, file_) != n) failed_ = true;
  written_ += n;
  if (n < size) failed_ = true;
  return !failed_;
}

void TextWriter::WriteLine(std::string_view line) {
  if (capture_) {
    captured_.append(line);
    captured_.push_back('\n');
    return;
  }
  if (failed_ || file_ == nullptr) return;
  pending_.append(line);
  pending_.push_back('\n');
  if (pending_.size() >= kFlushSize) WritePending();
}

// The lines go out in large writes, each checked as it is made.
void TextWriter::WritePending() {
  if (!pending_.empty()) Write(pending_.data(), pending_.size());
  // Cleared even after a failed write; the failure itself is kept in failed_.
  pending_.clear();
}

bool TextWriter::Finish() {
  // A repeated call only reports the first result.
  if (finished_) return !failed_;
  finished_ = true;
  if (file_ != nullptr) {
    WritePending();
    if (std::fflush(file_) != 0 || std::ferror(file_) != 0) failed_ = true;
    // Closing can still report a write error, so its result counts too.
    if (std::fclose(file_) != 0) failed_ = true;
    file_ = nullptr;
  }
  return !failed_;
}

bool TextWriter::Commit() {
  if (failed_ || !finished_) {
    Discard();
    return false;
  }
  // Empty for a directly written target, and also after an earlier successful Commit.
  if (temp_.empty()) return true;
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    failed_ = true;
    Discard();
    return false;
  }
  temp_.clear();
  return true;
}

bool TextWriter::Close() {
  if (capture_ && file_ == nullptr && temp_.empty()) return true;
  // Commit is skipped when Finish fails, so the Discard below removes the temporary file and the
  // old target stays.
  bool ok = Finish() && Commit();
  if (!ok) Discard();
  return ok;
}

void TextWriter::Discard() {
  pending_.clear();
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    temp_.clear();
  }
}

void IgnoreClosedConsole() {
  // With the signal ignored, a write to a closed pipe returns an error, which Console::Flush notes
  // in closed_.
  std::signal(SIGPIPE, SIG_IGN);
  // A standard stream that was closed before the start would hand its number to the next file
  // opened, and the console would then write into an output file: park it on the null device.
  for (int fd = 0; fd <= 2; ++fd) {
    // open returns the lowest free number, so going upward from 0 fills each gap with its own
    // descriptor.
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      int nul = open("/dev/null", O_RDWR);
      if (nul >= 0 && nul != fd) close(nul);
    }
  }
}

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a link whose target is gone still counts.
  return lstat(NormalizePath(path).c_str(), &st) == 0;
}

Console::~Console() { Flush(); }

void Console::Line(std::string_view line) {
  buffer_.append(line);
  buffer_.push_back('\n');
  // Past 65536 bytes the text goes out early, which bounds the buffer; a capturing console keeps
  // everything.
  if (!capture_ && buffer_.size() > (1u << 16)) Flush();
}

void Console::Flush() {
  if (capture_) return;
  if (!closed_ && !buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stdout) != buffer_.size()) {
    closed_ = true;
  }
  // Emptied even when the write failed, so text for a closed console does not pile up.
  buffer_.clear();
  if (!closed_ && std::fflush(stdout) != 0) closed_ = true;
}

void Console::WaitForEnter() {
  ++waits_;
  // Flushed before reading, so the user sees the prompt before the program waits.
  Flush();
  if (capture_) return;
  std::string discard;
  std::getline(std::cin, discard);
}

}  // namespace vortel::platform
