// Shared pieces of the QM parameter tests: an arena and an in-memory record
// store, files in a scratch directory, and byte readers of a block.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"

namespace qv::test {

class QmParameters : public ::testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{64} << 20, 0);
    made = true;
    char store[] = "";
    disk_open(store, -16);
  }
  void TearDown() override { disk_close(); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = dir_.path() + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    return path;
  }

  ScratchDir dir_{"qv_qm"};
};

inline int32_t i32(const char* b, int64_t at) {
  int32_t v;
  std::memcpy(&v, b + at, 4);
  return v;
}
inline double f64(const char* b, int64_t at) {
  double v;
  std::memcpy(&v, b + at, 8);
  return v;
}
inline const char* ptr(const char* b, int64_t at) {
  const char* v;
  std::memcpy(&v, b + at, 8);
  return v;
}

}  // namespace qv::test
