// A directory of a test's own for the files it writes, removed with all it
// holds when the object goes, so that a test run leaves the temporary
// directory as it found it. Made under $TMPDIR (else /tmp). Only the process
// that made it removes it: a death test's child, which shares the object,
// leaves it to its parent.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

class ScratchDir {
 public:
  explicit ScratchDir(const char* tag = "qv_test") : owner_(getpid()) {
    const char* base = std::getenv("TMPDIR");
    std::string name = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + tag + "_XXXXXX";
    std::vector<char> text(name.begin(), name.end());
    text.push_back('\0');
    if (mkdtemp(text.data()) != nullptr) path_ = text.data();
  }
  ~ScratchDir() {
    if (path_.empty() || getpid() != owner_) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // The directory ("" when it could not be made).
  const std::string& path() const { return path_; }
  // The path of a file in the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Writes the text as file name of the directory; returns its path, or ""
  // when it could not be written.
  std::string write(const std::string& name, const std::string& text) const {
    if (path_.empty()) return "";
    const std::string p = file(name);
    std::FILE* f = std::fopen(p.c_str(), "w");
    if (f == nullptr) return "";
    const bool written = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && written ? p : "";
  }

 private:
  std::string path_;
  pid_t owner_;
};

// The scratch directory of this test process, removed when it ends normally
// (each test runs as a process of its own under ctest). Ask for it first in
// a fixture's SetUp, so that a death test's child uses its parent's.
inline ScratchDir& process_scratch() {
  static ScratchDir dir;
  return dir;
}
// Writes the text as file name of the process's scratch directory; returns
// its path ("" when it could not be written).
inline std::string write_scratch(const std::string& name, const std::string& text) {
  return process_scratch().write(name, text);
}

}  // namespace qv::test
