// Checks of the shell-quadruple Fock and density kernels, run alone and on
// a group of processes: FK22I against F_t(mu, la) = sum (mu nu|la si)
// X_t(nu, si) over the whole four-index array of all processes' records;
// DK22I against the eight-image products at every stored value of the own
// record, its increment applied twice, and m = 0 leaving the record alone.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv::test {

// m test matrices of n functions, no symmetry, matrix t at t n^2.
inline std::vector<double> test_matrices(int64_t n, int m, double phase) {
  std::vector<double> X(n * n * m);
  for (int64_t x = 0; x < n * n * m; ++x) X[x] = 0.3 * std::sin(0.71 * x + phase) + 0.05 * std::cos(1.3 * x * x);
  return X;
}

inline void check_fock(const char* V, const BasisBlock* b, int m) {
  const int64_t N = b->nbf, nn = N * N;
  const Tensor I = gathered_integrals(V, b);
  const std::vector<double> X = test_matrices(N, m, 0.2);
  if (master) disk_write("X22", 0, X.data(), 8 * nn * m);
  int nb = -1;
  FK22I("F22", "X22", V, &nb, m);
  EXPECT_GE(nb, 1);
  FK22I("F22", "X22", V, nullptr, m);
  if (!master) return;
  std::vector<double> F(nn * m);
  disk_read("F22", 0, F.data(), 8 * nn * m);
  double worst = 0.0;
  for (int t = 0; t < m; ++t)
    for (int64_t mu = 0; mu < N; ++mu)
      for (int64_t la = 0; la < N; ++la) {
        double s = 0.0;
        for (int64_t nu = 0; nu < N; ++nu)
          for (int64_t si = 0; si < N; ++si) s += I[((mu * N + nu) * N + la) * N + si] * X[t * nn + nu + N * si];
        worst = std::max(worst, std::abs(F[t * nn + mu + N * la] - s));
      }
  EXPECT_LT(worst, 1e-8);
  disk_free("F22");
}

inline void check_density(const char* V, const BasisBlock* b, int m) {
  const int64_t N = b->nbf, nn = N * N;
  const std::vector<double> AB = test_matrices(N, 2 * m, 1.1);
  if (master) disk_write("AB22", 0, AB.data(), 8 * nn * 2 * m);
  auto A = [&](int t, int64_t p, int64_t q) { return AB[2 * t * nn + p + N * q]; };
  auto B = [&](int t, int64_t p, int64_t q) { return AB[(2 * t + 1) * nn + p + N * q]; };
  const std::vector<Entry> before = read_record(V, b);
  DK22I("AB22", V, nullptr, 0);
  const std::vector<Entry> same = read_record(V, b);
  DK22I("AB22", V, nullptr, m);
  const std::vector<Entry> once = read_record(V, b);
  DK22I("AB22", V, nullptr, m);
  const std::vector<Entry> twice = read_record(V, b);
  ASSERT_EQ(once.size(), before.size());
  const int32_t* f = b->fshell;
  double worst = 0.0, unchanged = 0.0, again = 0.0;
  for (size_t e = 0; e < before.size(); ++e) {
    const Entry& E = before[e];
    const int ni = f[E.i + 1] - f[E.i], nj = f[E.j + 1] - f[E.j], nk = f[E.k + 1] - f[E.k], nl = f[E.l + 1] - f[E.l];
    for (int a = 0; a < ni; ++a)
      for (int c = 0; c < nj; ++c)
        for (int d = 0; d < nk; ++d)
          for (int g = 0; g < nl; ++g) {
            const int64_t x = block_record::block_value_index(a, c, d, g, nj, nk, nl);
            const int64_t p = f[E.i] + a, q = f[E.j] + c, r = f[E.k] + d, s = f[E.l] + g;
            const int64_t img[8][4] = {{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                                       {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}};
            double want = 0.0;
            for (int t = 0; t < m; ++t)
              for (const auto& u : img) want += B(t, u[0], u[2]) * A(t, u[1], u[3]);
            worst = std::max(worst, std::abs(once[e].v[x] - E.v[x] - want));
            unchanged = std::max(unchanged, std::abs(same[e].v[x] - E.v[x]));
            again = std::max(again, std::abs(twice[e].v[x] - E.v[x] - 2.0 * want));
          }
  }
  EXPECT_LT(worst, 1e-12);
  EXPECT_EQ(unchanged, 0.0);
  EXPECT_LT(again, 1e-12);
}

}  // namespace qv::test
