// Small dense matrices for the kernel tests: an arena and a memory record
// store, records from vectors and back, packed and full helpers.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

inline int64_t pk(int i, int j) { return i >= j ? int64_t{i} * (i + 1) / 2 + j : int64_t{j} * (j + 1) / 2 + i; }

class Kernels : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v) {
    disk_write(name, 0, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t count, int64_t first = 0) {
    std::vector<double> v(count);
    disk_read(name, 8 * first, v.data(), 8 * count);
    return v;
  }
  // A symmetric matrix, packed, from a phase.
  static std::vector<double> sym(int n, double phase, double diagonal = 0.0) {
    std::vector<double> A(n * (n + 1) / 2);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) A[pk(i, j)] = std::sin(phase + 0.9 * i + 0.4 * j + 0.3 * i * j) + (i == j) * diagonal;
    return A;
  }
  // Full n x m (column by column) from a phase.
  static std::vector<double> full(int n, int m, double phase) {
    std::vector<double> C(n * m);
    for (int k = 0; k < n * m; ++k) C[k] = std::cos(phase + 0.61 * k + 0.05 * k * k);
    return C;
  }
  // Packed S times column j of C.
  static double sandwich(const std::vector<double>& C1, int a, const std::vector<double>& S,
                         const std::vector<double>& C2, int b, int n) {
    double x = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) x += C1[a * n + p] * S[pk(p, q)] * C2[b * n + q];
    return x;
  }
};

}  // namespace qv
