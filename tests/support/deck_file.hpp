// An input deck in a temporary directory of its own, removed with the object.
// The input readers read standard input, so `use` reopens it on the deck.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/scratch_dir.hpp"

namespace qv::test {

class DeckFile {
 public:
  explicit DeckFile(const char* tag = "qv_deck") : dir_(tag), path_(dir_.path().empty() ? "" : dir_.file("deck.in")) {}
  DeckFile(const DeckFile&) = delete;
  DeckFile& operator=(const DeckFile&) = delete;

  const std::string& path() const { return path_; }

  // Writes the text as the whole deck and makes it standard input.
  ::testing::AssertionResult use(const std::string& text) const {
    if (path_.empty()) return ::testing::AssertionFailure() << "no temporary deck file";
    std::FILE* f = std::fopen(path_.c_str(), "w");
    if (f == nullptr) return ::testing::AssertionFailure() << "cannot write " << path_;
    const bool written = std::fputs(text.c_str(), f) >= 0;
    if (std::fclose(f) != 0 || !written) return ::testing::AssertionFailure() << "cannot write " << path_;
    if (std::freopen(path_.c_str(), "r", stdin) == nullptr)
      return ::testing::AssertionFailure() << "cannot read " << path_ << " as standard input";
    return ::testing::AssertionSuccess();
  }

 private:
  ScratchDir dir_;
  std::string path_;
};

}  // namespace qv::test
