#include "core/platform.hpp"

#include <climits>
#include <cstdlib>
#include <iostream>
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
  for (std::size_t i = path.size(); i > 0; --i) {
    if (IsPathSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

bool HasFolderPart(std::string_view path) { return LastSeparator(path) != std::string_view::npos; }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && (path[0] == '/' || path[0] == '\\'); }

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (!out.empty() && !IsPathSeparator(out.back())) out += '/';
  out += name;
  return out;
}

std::string CurrentFolder() {
  std::string buf(PATH_MAX, '\0');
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
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string exe;
  if (n > 0) {
    exe.assign(buf.data(), static_cast<std::size_t>(n));
  } else if (argv0 != nullptr) {
    char* real = realpath(argv0, nullptr);
    if (real != nullptr) {
      exe = real;
      std::free(real);
    }
  }
  std::size_t sep = exe.rfind('/');
  if (sep == std::string::npos) return CurrentFolder();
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
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

LineReader::~LineReader() { Close(); }

bool LineReader::Open(const std::string& path) {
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

bool LineReader::ReadLine(std::string& line) {
  line.clear();
  if (inMemory_) {
    if (textPos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', textPos_);
    if (end == std::string::npos) end = text_.size();
    line.assign(text_, textPos_, end - textPos_);
    textPos_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  if (file_ == nullptr) return false;
  int c = std::fgetc(file_);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line.push_back(static_cast<char>(c));
    c = std::fgetc(file_);
  }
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
}

TextWriter::~TextWriter() { Close(); }

bool TextWriter::Create(const std::string& path) {
  Close();
  path_ = NormalizePath(path);
  file_ = std::fopen(path_.c_str(), "wb");
  return file_ != nullptr;
}

void TextWriter::WriteLine(std::string_view line) {
  if (capture_) {
    captured_.append(line);
    captured_.push_back('\n');
    return;
  }
  if (file_ == nullptr) return;
  std::fwrite(line.data(), 1, line.size(), file_);
  std::fputc('\n', file_);
}

void TextWriter::Close() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

Console::~Console() { Flush(); }

void Console::Line(std::string_view line) {
  buffer_.append(line);
  buffer_.push_back('\n');
  if (!capture_ && buffer_.size() > (1u << 16)) Flush();
}

void Console::Flush() {
  if (capture_) return;
  if (!buffer_.empty()) {
    std::fwrite(buffer_.data(), 1, buffer_.size(), stdout);
    buffer_.clear();
  }
  std::fflush(stdout);
}

void Console::WaitForEnter() {
  ++waits_;
  Flush();
  if (capture_) return;
  std::string discard;
  std::getline(std::cin, discard);
}

}  // namespace vortel::platform
