// The water of the DFT_N4 build tests with its stored record, a second
// symmetric test density and the distance of two packed matrices.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/two_electron/record_scf.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv::test {

class N4Water : public testing::Test {
 protected:
  // The water's basis and its four-index record "V1" cut at `cut`.
  void open_water(double cut) {
    memm(nullptr, uint64_t{1} << 28, 0);
    char path[] = "";
    disk_open(path, -64);
    b_ = fit_bases(jk_water());
    n_ = b_.basis->nbf;
    np_ = n_ * (n_ + 1) / 2;
    write_record("V1", b_.basis, Writer::kShells, cut);
  }
  void TearDown() override { disk_close(); }
  std::vector<double> pack(const std::vector<double>& M) const {
    std::vector<double> P(np_);
    for (int64_t i = 0; i < n_; ++i)
      for (int64_t j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = M[i * n_ + j];
    return P;
  }
  FitBases b_{};
  int64_t n_ = 0, np_ = 0;
};

inline std::vector<double> other_density(int64_t n) {
  std::vector<double> D(n * n);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      D[i * n + j] = D[j * n + i] = 0.2 * std::sin(0.7 * i * j + 1.1 * i + 0.3) + (i == j ? 0.3 : 0.0);
  return D;
}

inline double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t i = 0; i < a.size(); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

}  // namespace qv::test
