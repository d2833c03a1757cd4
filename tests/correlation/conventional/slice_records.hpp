// Distributed slice records for the doubles-term tests: smooth test tensors
// written slice by slice to the record store the way the terms read them,
// and compared or contracted back across every process.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/slices.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::slice_test {

using Vec = std::vector<double>;
// Element (p, q, r) of slice s of a [P, Q, R] record.
using Tensor = std::function<double(int, int, int, int)>;

struct Shape {
  int P, Q, R, ns;
  int64_t slice() const { return int64_t{P} * Q * R; }
};

inline Tensor smooth(double seed) {
  return [seed](int p, int q, int r, int s) { return std::sin(seed + 0.7 * p + 1.3 * q + 0.4 * r + 2.1 * s + 0.05 * p * r); };
}

inline void write_record(const char* name, const Shape& d, const Tensor& f) {
  const int64_t S = d.slice();
  disk_alloc(name, 8 * S * local_slices(d.ns));
  Vec x(S);
  for (int64_t g = Iproc, pos = 0; g < d.ns; g += Nproc, ++pos) {
    for (int r = 0; r < d.R; ++r)
      for (int q = 0; q < d.Q; ++q)
        for (int p = 0; p < d.P; ++p) x[p + d.P * (q + d.Q * r)] = f(p, q, r, static_cast<int>(g));
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

// Largest local difference from want; the sum over all processes of the record times w.
inline double worst(const char* name, const Shape& d, const Tensor& want) {
  const int64_t S = d.slice();
  Vec x(S);
  double e = 0.0;
  for (int64_t g = Iproc, pos = 0; g < d.ns; g += Nproc, ++pos) {
    disk_read(name, 8 * pos * S, x.data(), 8 * S);
    for (int r = 0; r < d.R; ++r)
      for (int q = 0; q < d.Q; ++q)
        for (int p = 0; p < d.P; ++p) e = std::max(e, std::abs(x[p + d.P * (q + d.Q * r)] - want(p, q, r, static_cast<int>(g))));
  }
  return e;
}
inline double dot_all(const char* name, const Shape& d, const Tensor& w) {
  const int64_t S = d.slice();
  Vec x(S);
  double s = 0.0;
  for (int64_t g = Iproc, pos = 0; g < d.ns; g += Nproc, ++pos) {
    disk_read(name, 8 * pos * S, x.data(), 8 * S);
    for (int r = 0; r < d.R; ++r)
      for (int q = 0; q < d.Q; ++q)
        for (int p = 0; p < d.P; ++p) s += x[p + d.P * (q + d.Q * r)] * w(p, q, r, static_cast<int>(g));
  }
  mpi_message(&s, 1, kMsgDouble, 0, '+');
  mpi_message(&s, 1, kMsgDouble, 0, 'b');
  return s;
}

// A fresh arena and an in-memory record store for each case.
class SliceRecords : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

}  // namespace qv::slice_test
