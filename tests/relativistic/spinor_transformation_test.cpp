// The first-quarter transformation and the MP2 pair-energy kernel.
// rel4_Rnnno against the four-index sum R_i(x, y, z) = sum_w (xy|zw) C(w, i)
// over a dense array with the symmetries of spinor integrals, written into
// a record of the writer's layout (canonical shell quartets, V1, V2, 1/2 per
// coincidence), with a batch of every spinor and with a batch of one (the
// arena nearly full). rel4_E2nnnj on a generic slice: the pair energy
// against the direct sum over <ab||ij>, and three traces fixed by it
// (C_v^H Y_v and C_o^H Y_o are 4 e_pair, the amplitude slice against the
// original 2 e_pair), populations that sum to zero; a vanishing
// denominator stops with its indices.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "relativistic/mp2_energy.hpp"
#include "relativistic/spinor_transformation.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "spinor_record_fixture.hpp"
#include "support/stop_expect.hpp"

namespace qv::spinor_transformation_test {
namespace {

using cplx = std::complex<double>;

cplx entry(int k, int s) { return {std::sin(1.3 * k + 0.7 * s), std::cos(0.9 * k * k - 0.4 * s)}; }

class SpinorTransformation : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(SpinorTransformation, SlicesEqualTheFourIndexSum) {
  const std::vector<int32_t> off = {0, 2, 8, 10, 16};  // s, p, s, p spinor shells
  const int S = 4, N = off[S];
  auto at4 = [N](int p, int q, int r, int s) { return dense_at(N, p, q, r, s); };
  std::vector<cplx> R;
  write_spinor_record(off, R);
  std::vector<cplx> C(N * N);
  for (int k = 0; k < N * N; ++k) C[k] = entry(k, 1);
  disk_write("C", 0, C.data(), 16 * N * N);

  const int Nc = 1, No = 3;
  const int64_t N3 = int64_t{N} * N * N;
  for (const bool one_at_a_time : {false, true}) {
    // Leave the arena room for one slice and a little (the N x N part).
    void* hold = nullptr;
    if (one_at_a_time) {
      uint64_t free_bytes = 0;
      memm(&free_bytes, 0, 'm');
      hold = memm(nullptr, free_bytes - 16 * (N3 + 4 * N * N) - 4096, 1);
    }
    rel4_Rnnno("Rnnno", "Vnnnn", "C", Nc, No);
    std::vector<cplx> got(N3 * No);
    disk_read("Rnnno", 0, got.data(), 16 * N3 * No);
    double worst = 0.0;
    for (int i = 0; i < No; ++i)
      for (int z = 0; z < N; ++z)
        for (int y = 0; y < N; ++y)
          for (int x = 0; x < N; ++x) {
            cplx want{};
            for (int w = 0; w < N; ++w) want += R[at4(x, y, z, w)] * C[w + N * (Nc + i)];
            worst = std::max(worst, std::abs(got[N3 * i + x + N * (y + int64_t{N} * z)] - want));
          }
    EXPECT_LT(worst, 1e-11) << (one_at_a_time ? "batch of one" : "one batch");
    disk_free("Rnnno");
    if (hold) arena_free(hold);
  }
}

TEST_F(SpinorTransformation, PairEnergyAndItsTraces) {
  const int N = 7, No = 3, V = 4, i = 1;
  const int64_t N2 = N * N, N3 = N2 * N;
  std::vector<cplx> R(N3), C(N * (No + V)), Y(N * (No + V));
  for (int64_t k = 0; k < N3; ++k) R[k] = entry(static_cast<int>(k), 2);
  for (int k = 0; k < N * (No + V); ++k) C[k] = entry(k, 4);
  const std::vector<double> e = {-2.0, -1.1, -0.7, 0.3, 0.8, 1.7, 2.9};
  std::vector<double> po(No + V, 0.0);
  const std::vector<cplx> R0 = R;
  double pair = 0.0;
  rel4_E2nnnj(reinterpret_cast<double*>(R.data()), reinterpret_cast<const double*>(C.data()), e.data(),
              reinterpret_cast<double*>(Y.data()), po.data(), &pair, N, No, V, i);
  // (aj|bi) of slice i: sum_pqt conj(C(p, a)) R(p, q, t) C(q, j) conj(C(t, b)).
  auto aj_bi = [&](int a, int j, int b) {
    cplx s{};
    for (int t = 0; t < N; ++t)
      for (int q = 0; q < N; ++q)
        for (int p = 0; p < N; ++p)
          s += std::conj(C[p + N * a]) * R0[p + N * q + N2 * t] * C[q + N * j] * std::conj(C[t + N * b]);
    return s;
  };
  double want = 0.0;
  for (int j = 0; j < No; ++j)
    for (int a = No; a < No + V; ++a)
      for (int b = No; b < a; ++b) {
        const cplx d = aj_bi(b, j, a) - aj_bi(a, j, b);
        want += 0.5 * std::norm(d) / (e[i] + e[j] - e[a] - e[b]);
      }
  EXPECT_LT(want, 0.0);
  EXPECT_NEAR(pair, want, 1e-12 * std::abs(want));
  cplx yv{}, yo{}, ar{};
  for (int p = 0; p < N; ++p) {
    for (int a = No; a < No + V; ++a) yv += std::conj(C[p + N * a]) * Y[p + N * a];
    for (int j = 0; j < No; ++j) yo += std::conj(C[p + N * j]) * Y[p + N * j];
  }
  for (int64_t k = 0; k < N3; ++k) ar += R[k] * R0[k];
  EXPECT_LT(std::abs(yv - 4.0 * pair), 1e-12 * std::abs(pair));
  EXPECT_LT(std::abs(yo - 4.0 * pair), 1e-12 * std::abs(pair));
  EXPECT_LT(std::abs(ar - 2.0 * pair), 1e-12 * std::abs(pair));
  double total = 0.0;
  for (double v : po) total += v;
  EXPECT_NEAR(total, 0.0, 1e-14);
  EXPECT_LT(po[i], 0.0);
  EXPECT_GT(po[No], 0.0);

  // e_1 + e_2 = e_3 + e_4 after a shift: the denominator of (1, 2, 0, 1) vanishes.
  std::vector<double> flat = e;
  flat[No + 1] = e[1] + e[2] - e[No];
  QV_EXPECT_STOP(rel4_E2nnnj(reinterpret_cast<double*>(R.data()), reinterpret_cast<const double*>(C.data()),
                             flat.data(), reinterpret_cast<double*>(Y.data()), po.data(), &pair, N, No, V, 1),
                 "MP2 denominator .*: active occupied i=1 j=2, virtual a=1 b=0");
}

}  // namespace
}  // namespace qv::spinor_transformation_test
