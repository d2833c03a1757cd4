// Small synthetic data for the density-fitted kernels: an arena, a memory
// record store, records from vectors and back, deterministic fillers, the
// metric record in its factor form.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_metric.hpp"

namespace qv {

inline int64_t pk(int64_t i, int64_t j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// A deterministic value in (-1, 1) from a seed and a position.
inline double wave(double seed, int64_t k) { return std::sin(seed + 0.7 * k + 0.013 * k * k); }

inline std::vector<double> waves(double seed, int64_t n) {
  std::vector<double> v(n);
  for (int64_t k = 0; k < n; ++k) v[k] = wave(seed, k);
  return v;
}

// The global functions of a compressed space: the listed blocks in order.
inline std::vector<int> functions(const std::vector<int32_t>& off, const int32_t* list, int n) {
  std::vector<int> f;
  for (int b = 0; b < n; ++b)
    for (int i = off[list[b]]; i < off[list[b] + 1]; ++i) f.push_back(i);
  return f;
}

class FittedKernel : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
  static void put(const char* name, const std::vector<double>& v, int64_t first = 0) {
    disk_write(name, 8 * first, v.data(), 8 * static_cast<int64_t>(v.size()));
  }
  static std::vector<double> get(const char* name, int64_t count, int64_t first = 0) {
    std::vector<double> v(count);
    if (count > 0) disk_read(name, 8 * first, v.data(), 8 * count);
    return v;
  }
  // Record `name` in the other form of the metric record, the L D L^T
  // factor whose inverse is the packed V of order n (riVinv of V, then the
  // factor of that inverse): the kernels read V^-1 = V from either record.
  static void put_factor_form(const char* name, const std::vector<double>& V, int n) {
    put(name, V);
    testing::internal::CaptureStdout();
    riVinv(name, name, 0, n, 0, 0.0);
    riVinv(name, name, 0, n, 0, 0.0, false, MetricForm::factor);
    testing::internal::GetCapturedStdout();
  }
};

}  // namespace qv
