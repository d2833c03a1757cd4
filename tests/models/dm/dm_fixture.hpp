// The test parameter set of the DM model (H, C, N, O; test values, not
// physical), the file the decks use, and small helpers over it.
#pragma once
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "models/dm/drivers/dm_text.hpp"
#include "models/dm/electronic/dm_data.hpp"
#include "runtime/arena.hpp"

namespace qv::test {

inline constexpr const char* kDmLib = QV_DM_LIB;

// Appends a random dd1 pair vector over the pairs j < i of n atoms: an
// amplitude from u for each, and for two atoms with codes the block
// (q1, 0.3 sqrt(q1 q3), q3) with q1, q3 from u.
template <class Codes>
void add_random_pairs(std::vector<double>& d, const Codes& codes, int n, std::mt19937& g,
                      std::uniform_real_distribution<double>& u) {
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      d.push_back(u(g));
      if (codes[i] && codes[j]) {
        const double q1 = u(g), q3 = u(g);
        d.insert(d.end(), {q1, 0.3 * std::sqrt(q1 * q3), q3});
      }
    }
}

// Arena of the test process, made once.
inline void dm_arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{1} << 27, 0);
  made = true;
}

// A read-only stream over a text (fmemopen keeps rewind working).
inline FILE* dm_stream(const char* text) { return fmemopen(const_cast<char*>(text), std::strlen(text), "r"); }

// The block of a text (null when the reader refuses it); what the reader
// printed into *out.
inline DmData* dm_read_text(const char* text, std::string* out = nullptr, int echo = 0) {
  FILE* f = dm_stream(text);
  testing::internal::CaptureStdout();
  DmData* b = dm_input(f, "dmdata", echo);
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = printed;
  std::fclose(f);
  return b;
}

// The block of the test parameter file (or of another set, lib).
inline DmData* dm_fixture_block(const char* lib = kDmLib) {
  FILE* f = std::fopen(lib, "r");
  if (f == nullptr) return nullptr;
  testing::internal::CaptureStdout();
  DmData* b = dm_input(f, "dmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  return b;
}

// A fresh block of the test set of the dd1 variant (model code 1).
inline DmData* dm_dd1_fixture_block() {
  FILE* f = std::fopen(QV_DM_DD1_LIB, "r");
  if (f == nullptr) return nullptr;
  testing::internal::CaptureStdout();
  DmData* b = dm_input(f, "dmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  return b;
}

// The bytes of a block with its addresses cleared, which differ between copies.
inline std::vector<unsigned char> dm_bytes(const DmData* b) {
  std::vector<unsigned char> v(reinterpret_cast<const unsigned char*>(b),
                               reinterpret_cast<const unsigned char*>(b) + b->nd);
  std::memset(v.data(), 0, 152);
  const size_t at = reinterpret_cast<const unsigned char*>(b->k) - reinterpret_cast<const unsigned char*>(b);
  for (int k = 0; k < b->npat; ++k) std::memset(v.data() + at + 16 * static_cast<size_t>(k), 0, sizeof(int32_t*));
  return v;
}

}  // namespace qv::test
